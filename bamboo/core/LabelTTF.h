#pragma once
// A sprite showing text set in a TTF font: one texture of white text, tinted by the node's
// colour. Font sizes are in points; the text is rasterised at size x content scale factor pixels
// so it stays sharp at any scale. Dimensions (0, 0) fit the text ('\n' starts a line); a fixed
// width wraps words, a fixed height aligns and clips the lines. Without a font or a rasterizer
// the label is empty (logged once), never an error.
#include <string>
#include <vector>

#include "bamboo/backend/Backend.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/TextLayout.h"

namespace bamboo {

class FontRasterizer;

class LabelTTF : public Sprite {
public:
    static LabelTTF* create();
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize);
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                        const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);

    // UTF-8; ill-formed bytes show as the replacement character.
    void setString(const std::string& text);
    const std::string& getString() const { return m_text; }
    // A registered font name ("DroidSans", "Arial") or a font file name.
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return m_fontName; }
    // Points; values below 1 are drawn at 1.
    void setFontSize(float size);
    float getFontSize() const { return m_fontSize; }
    // Text box in points; a zero width fits the longest line, a zero height fits all lines.
    void setDimensions(const Size& dim);
    const Size& getDimensions() const { return m_dimensions; }
    void setHorizontalAlignment(TextHAlignment a);
    TextHAlignment getHorizontalAlignment() const { return m_hAlignment; }
    void setVerticalAlignment(TextVAlignment a);
    TextVAlignment getVerticalAlignment() const { return m_vAlignment; }
    // Lines in the last layout (0 for an empty label).
    int getLineCount() const { return m_lineCount; }

    // Lays out and rasterises utf8 as white text with alpha coverage. boxPixels: 0 in a
    // direction fits the text. The image may have zero width (only empty lines); false when
    // the font cannot be used. *lineCount receives the number of lines.
    static bool renderText(FontRasterizer& fonts, const std::string& fontPath, int pixelSize,
                           const std::string& utf8, const Size& boxPixels, TextHAlignment hAlignment,
                           TextVAlignment vAlignment, Image& out, int* lineCount = nullptr);
    // The same in a list of faces: each character in the first face that has it.
    static bool renderText(FontRasterizer& fonts, const std::vector<std::string>& faces, int pixelSize,
                           const std::string& utf8, const Size& boxPixels, TextHAlignment hAlignment,
                           TextVAlignment vAlignment, Image& out, int* lineCount = nullptr);

    // Largest texture side the label makes; longer text is clipped (and logged once).
    static constexpr int MAX_TEXTURE_SIDE = 8192;

protected:
    LabelTTF() = default;
    // Re-renders the texture and sets the content size.
    void updateTexture();
    void showEmpty(const Size& pointSize);

    std::string m_text;
    std::string m_fontName = "DroidSans";
    float m_fontSize = 12;
    Size m_dimensions;
    TextHAlignment m_hAlignment = TextHAlignment::LEFT;
    TextVAlignment m_vAlignment = TextVAlignment::TOP;
    int m_lineCount = 0;
};

}  // namespace bamboo
