#pragma once
// A single-line text box on a stretchable background. Touching it starts editing: the director
// routes typed text here and the platform shows its keyboard / input method. Return or a touch
// anywhere else ends editing. The IME's unfinished composition is shown after the text.
// Length limits count characters, not bytes, and text is always cut at a character boundary.
#include <string>

#include "bamboo/core/Director.h"
#include "bamboo/core/Node.h"
#include "bamboo/core/TouchDispatcher.h"

namespace bamboo {

class EditBox;
class LabelTTF;
class Scale9Sprite;

enum class EditBoxInputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };

// Keyboard hints. SENSITIVE asks for no prediction or learning; the desktop keyboard has none to
// switch off, so the flag is only stored there. PASSWORD also hides the text on screen.
enum class EditBoxInputFlag {
    PASSWORD,
    SENSITIVE,
    INITIAL_CAPS_WORD,
    INITIAL_CAPS_SENTENCE,
    INITIAL_CAPS_ALL_CHARACTERS
};

enum class EditBoxReturnType { DEFAULT, DONE, SEND, SEARCH, GO };

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* box) {}
    virtual void editBoxEditingDidEnd(EditBox* box) {}
    // After typed or deleted text changed the box's text (not after setText).
    virtual void editBoxTextChanged(EditBox* box, const std::string& text) {}
    // Return was pressed; editing has already ended.
    virtual void editBoxReturn(EditBox* box) {}
    // Typed text went past the maximum length and only its first characters were taken.
    virtual void editBoxTextCut(EditBox* box) {}
};

class EditBox : public Node, public TouchDelegate, public TextInputDelegate {
public:
    // background may be null (a bare box); it is stretched to size.
    static EditBox* create(const Size& size, Scale9Sprite* background);
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* background);
    ~EditBox() override;

    // Text is cleaned (invalid UTF-8 and control characters dropped) and cut to the maximum.
    void setText(const std::string& utf8);
    const std::string& getText() const { return m_text; }
    void setFont(const std::string& name, float size);
    void setFontName(const std::string& name);
    void setFontSize(float size);
    void setFontColor(const Color3B& color);
    void setPlaceHolder(const std::string& utf8);
    const std::string& getPlaceHolder() const { return m_placeholder; }
    void setPlaceholderFont(const std::string& name, float size);
    void setPlaceholderFontColor(const Color3B& color);
    // At most this many characters (0 or less: no limit); longer text is cut now.
    void setMaxLength(int characters);
    int getMaxLength() const { return m_maxLength; }
    void setInputMode(EditBoxInputMode mode) { m_inputMode = mode; }
    EditBoxInputMode getInputMode() const { return m_inputMode; }
    void setInputFlag(EditBoxInputFlag flag);
    EditBoxInputFlag getInputFlag() const { return m_inputFlag; }
    void setReturnType(EditBoxReturnType type) { m_returnType = type; }
    EditBoxReturnType getReturnType() const { return m_returnType; }
    // What the keyboard's return key reads for a return type ("done", "send", ...).
    static const char* returnKeyLabel(EditBoxReturnType type);
    void setDelegate(EditBoxDelegate* d) { m_delegate = d; }
    EditBoxDelegate* getDelegate() const { return m_delegate; }
    // A disabled box ignores touches (and stops editing).
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // Editing as if touched / as if Return or an outside touch ended it.
    void beginEditing();
    void endEditing();
    bool isEditing() const { return m_editing; }
    const std::string& getComposition() const { return m_composition; }
    // What the box shows: the text (masked for passwords) with the composition, and whether the
    // placeholder is up instead.
    std::string getDisplayedText() const;
    bool isPlaceholderShown() const;
    LabelTTF* getTextLabel() const { return m_textLabel; }
    LabelTTF* getPlaceholderLabel() const { return m_placeholderLabel; }

    void setContentSize(const Size& size) override;
    bool containsWorldPoint(const Vec2& world) const;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    Node* touchDelegateNode() override { return this; }
    void onTextInput(const std::string& utf8) override;
    void onTextEditing(const std::string& composition) override;
    void onTextKey(InputEvent::Type key) override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity,
               const Color3B& parentColor) override;
    void draw(Renderer& renderer, const AffineTransform& world, uint8_t opacity,
              const Color3B& color) override;

protected:
    EditBox() = default;
    // Sees every touch first while editing, to end editing on touches elsewhere; never claims.
    struct OutsideWatcher : TouchDelegate {
        EditBox* owner = nullptr;
        bool onTouchBegan(Touch* touch, Event* event) override;
    };
    void refresh();
    // Whether a touch at this world point can reach the box (visible, not clipped away).
    bool reachableAt(const Vec2& world) const;
    void stopEditing(bool notify);

    Scale9Sprite* m_background = nullptr;
    LabelTTF* m_textLabel = nullptr;
    LabelTTF* m_placeholderLabel = nullptr;
    std::string m_text, m_composition, m_placeholder;
    Color3B m_fontColor = Color3B::white();
    int m_maxLength = 0;
    EditBoxInputMode m_inputMode = EditBoxInputMode::SINGLE_LINE;
    EditBoxInputFlag m_inputFlag = EditBoxInputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    EditBoxReturnType m_returnType = EditBoxReturnType::DEFAULT;
    EditBoxDelegate* m_delegate = nullptr;
    bool m_enabled = true;
    bool m_editing = false;
    bool m_touchInside = false;
    float m_caretClock = 0;
    OutsideWatcher m_watcher;
};

}  // namespace bamboo
