#pragma once
// A label drawn from a bitmap font (.fnt text format with its page images): one quad per
// character, all from the page texture, so a label is one batch. Colour and opacity apply to
// every character. Anchor (0.5, 0.5); the content size is the text box. Characters the font
// lacks are skipped (logged once per character and font); a missing or malformed font or page
// leaves the label empty (logged once).
#include <memory>
#include <string>
#include <vector>

#include "bamboo/core/Node.h"
#include "bamboo/core/TextLayout.h"

namespace bamboo {

class BMFontConfiguration;
class Texture2D;

class LabelBMFont : public Node {
public:
    // One character's quad in node coordinates (points).
    struct Glyph {
        char32_t code = 0;
        Rect rect;   // origin bottom-left
        Vec2 uv[4];  // bottom-left, bottom-right, top-left, top-right
        int page = 0;
    };

    static LabelBMFont* create();
    static LabelBMFont* create(const std::string& text, const std::string& fntFile);
    // width in points: 0 fits the text, otherwise lines wrap at that width. imageOffset moves
    // every character (points).
    static LabelBMFont* create(const std::string& text, const std::string& fntFile, float width,
                               TextHAlignment alignment = TextHAlignment::LEFT,
                               const Vec2& imageOffset = Vec2());
    bool initWithString(const std::string& text, const std::string& fntFile, float width,
                        TextHAlignment alignment, const Vec2& imageOffset);
    ~LabelBMFont() override;

    // UTF-8; ill-formed bytes become the replacement character (drawn if the font has it).
    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    void setFntFile(const std::string& fntFile);
    const std::string& getFntFile() const { return m_fntFile; }
    void setWidth(float width);
    float getWidth() const { return m_width; }
    // Places each line inside the text box.
    void setAlignment(TextHAlignment alignment);
    TextHAlignment getAlignment() const { return m_alignment; }

    const std::vector<Glyph>& getGlyphs() const { return m_glyphs; }
    int getLineCount() const { return m_lineCount; }
    // False when the font or one of its pages could not be loaded.
    bool hasFont() const { return m_config != nullptr; }

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t opacity,
              const Color3B& color) override;

protected:
    LabelBMFont();
    void loadFont();
    void releasePages();
    void layout();

    std::string m_text;
    std::string m_fntFile;
    float m_width = 0;
    TextHAlignment m_alignment = TextHAlignment::LEFT;
    Vec2 m_imageOffset;
    std::shared_ptr<const BMFontConfiguration> m_config;
    std::vector<Texture2D*> m_pages;  // retained, one per font page
    std::vector<Glyph> m_glyphs;
    int m_lineCount = 0;
};

}  // namespace bamboo
