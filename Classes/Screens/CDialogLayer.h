#pragma once
// A panel of a background image with a centred, wrapped text and none, one or two buttons: the
// toasts, tips and prompts of every screen. The caller positions the dialog (its bottom-left
// corner), adds it to a parent, which then owns it, and switches its own menu off meanwhile;
// the dialog takes no touches itself beyond its buttons.
#include "Screens/IOverlay.h"
#include "bamboo/base/Color.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Ref.h"
#include "bamboo/core/TextLayout.h"

namespace bamboo {
class LabelTTF;
class Menu;
class MenuItem;
class Sprite;
}  // namespace bamboo

class CDialogLayer : public bamboo::Layer, public IOverlay {
public:
    // A dialog without buttons at the dialog font size; autoreleased, null when it cannot be built.
    static CDialogLayer* newDialog(const char* bg, const char* text, const bamboo::Color3B& colour);
    // The same at the given font size.
    static CDialogLayer* newDialog(const char* bg, const char* text, const bamboo::Color3B& colour,
                                   float fontSize);
    // One OK button at design point (148, 10) of the panel; okCallback is called on target.
    static CDialogLayer* newDialog(const char* bg, const char* text, const bamboo::Color3B& colour,
                                   float fontSize, bamboo::Ref* target, const char* okNormal,
                                   const char* okSelected, bamboo::SEL_MenuHandler okCallback);
    // Two buttons on the panel's bottom edge, a quarter of its width left and right of its middle;
    // both callbacks are called on target. The text is centred whatever alignment says.
    static CDialogLayer* newDialog(const char* bg, const char* text, const bamboo::Color3B& colour,
                                   float fontSize, bamboo::TextHAlignment alignment, bamboo::Ref* target,
                                   const char* normal1, const char* selected1,
                                   bamboo::SEL_MenuHandler callback1, const char* normal2,
                                   const char* selected2, bamboo::SEL_MenuHandler callback2);

    // Background (anchored bottom-left at the origin) and the text box over it, text centred
    // both ways whatever alignment says; a null text shows nothing.
    bool initRes(const char* bg, const char* text, const bamboo::Color3B& colour, float fontSize,
                 bamboo::TextHAlignment alignment);
    // The same with the OK button (the text box gives up 60 design units of height, not 40).
    bool initRes(const char* bg, const char* text, const bamboo::Color3B& colour, float fontSize,
                 bamboo::Ref* target, const char* okNormal, const char* okSelected,
                 bamboo::SEL_MenuHandler okCallback);
    // The same with the two buttons (see the factory).
    bool initRes(const char* bg, const char* text, const bamboo::Color3B& colour, float fontSize,
                 bamboo::TextHAlignment alignment, bamboo::Ref* target, const char* normal1,
                 const char* selected1, bamboo::SEL_MenuHandler callback1, const char* normal2,
                 const char* selected2, bamboo::SEL_MenuHandler callback2);
    // One button of the two-button dialog: anchored at the middle of its bottom edge, scaled to
    // the screen, at design point (x, y) of the button menu, calling callback on the target.
    bamboo::MenuItem* createButton(const char* normal, const char* selected, bamboo::SEL_MenuHandler callback,
                                   float x, float y);
    // Replaces the text when it differs byte for byte; box, font and colour stay.
    void setText(const char* text);

    const char* overlayName() const override { return "dialog"; }
    // Back presses the only button, or the second of two (so that one should be the choice that
    // closes without doing anything), or calls the handler given here on the target instead: for
    // a dialog whose button leads on rather than closing. A dialog without buttons leaves Back
    // to its screen.
    void keyBackClicked() override;
    void setBackHandler(bamboo::SEL_MenuHandler handler) { m_backHandler = handler; }
    // A dialog that asks (one with buttons) dims the whole window like every overlay; a toast
    // leaves the screen as it is.
    void draw(bamboo::Renderer& renderer, const bamboo::AffineTransform& world, uint8_t opacity,
              const bamboo::Color3B& color) override;

    bamboo::Sprite* getBackground() const { return m_pBg; }
    bamboo::LabelTTF* getTextLabel() const { return m_pText; }
    // The menu of the buttons; null without buttons.
    bamboo::Menu* getMenu() const { return m_pMenu; }

protected:
    CDialogLayer() = default;
    // Background and text with a text box `margin` design units lower than the panel.
    bool initPanel(const char* bg, const char* text, const bamboo::Color3B& colour, float fontSize,
                   float margin);

    bamboo::Sprite* m_pBg = nullptr;
    bamboo::LabelTTF* m_pText = nullptr;
    bamboo::Menu* m_pMenu = nullptr;
    bamboo::Ref* m_pTarget = nullptr;  // not retained: the screen that owns the dialog
    bamboo::SEL_MenuHandler m_backHandler = nullptr;
};
