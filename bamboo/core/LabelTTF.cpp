/*
 * Renders a label's text into one texture and shows it as a sprite. A setter that changes a value
 * ends in updateTexture(), which finds the rasterizer and the font path, turns points into pixels
 * with the content scale factor and has renderText() make the image. renderText() uses no label
 * state and works in pixels throughout. When there is nothing to show, showEmpty() keeps the box
 * without a texture.
 */
#include "bamboo/core/LabelTTF.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bamboo/backend/FontRasterizer.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FontRegistry.h"
#include "bamboo/core/Texture2D.h"

namespace bamboo {

LabelTTF* LabelTTF::create() { return create("", "DroidSans", 12); }

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize) {
    return create(text, fontName, fontSize, Size(), TextHAlignment::LEFT, TextVAlignment::TOP);
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* l = new LabelTTF();
    if (l->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment)) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (!Sprite::init()) return false;
    m_text = text;
    m_fontName = fontName;
    m_fontSize = fontSize;
    // Negative sides become 0, meaning fit the text. setDimensions() clamps the same way before it
    // compares.
    m_dimensions = Size(std::max(0.0f, dimensions.width), std::max(0.0f, dimensions.height));
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    // The outcome is not checked: a label whose font cannot be used is still a valid, empty label.
    updateTexture();
    return true;
}

void LabelTTF::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    updateTexture();
}

void LabelTTF::setFontName(const std::string& fontName) {
    if (fontName == m_fontName) return;
    m_fontName = fontName;
    updateTexture();
}

void LabelTTF::setFontSize(float size) {
    if (size == m_fontSize) return;
    m_fontSize = size;
    updateTexture();
}

void LabelTTF::setDimensions(const Size& dim) {
    Size d(std::max(0.0f, dim.width), std::max(0.0f, dim.height));
    if (d == m_dimensions) return;
    m_dimensions = d;
    updateTexture();
}

void LabelTTF::setHorizontalAlignment(TextHAlignment a) {
    if (a == m_hAlignment) return;
    m_hAlignment = a;
    updateTexture();
}

void LabelTTF::setVerticalAlignment(TextVAlignment a) {
    if (a == m_vAlignment) return;
    m_vAlignment = a;
    updateTexture();
}

// Wraps the text by the rasterizer's own measurements, renders each line into an image of its own,
// then copies the lines into the final one. The lines are rendered first because the widest may
// decide the width of the result, which alignment needs.
bool LabelTTF::renderText(FontRasterizer& fonts, const std::string& fontPath, int pixelSize,
                          const std::string& utf8, const Size& boxPixels, TextHAlignment hAlignment,
                          TextVAlignment vAlignment, Image& out, int* lineCount) {
    // Cleared first and filled only after all lines have rendered, so out is empty whenever this
    // returns false.
    out = Image();
    if (lineCount) *lineCount = 0;
    const int lineHeight = fonts.lineHeight(fontPath, pixelSize);
    if (lineHeight <= 0) return false;

    auto lines =
        TextLayout::breakLines(TextLayout::decodeUtf8(utf8), boxPixels.width, [&](const std::u32string& s) {
            int w = fonts.measure(fontPath, pixelSize, TextLayout::encodeUtf8(s));
            // A failed measurement counts as zero width, so a negative number never reaches the
            // line breaking.
            return w < 0 ? 0.0f : static_cast<float>(w);
        });
    // An empty text has no lines, whatever breakLines() returns for it.
    if (utf8.empty()) lines.clear();
    if (lineCount) *lineCount = static_cast<int>(lines.size());

    std::vector<Image> rendered(lines.size());
    int widest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!fonts.render(fontPath, pixelSize, TextLayout::encodeUtf8(lines[i]), rendered[i])) return false;
        widest = std::max(widest, rendered[i].width);
    }
    const int blockHeight = static_cast<int>(lines.size()) * lineHeight;
    // A fixed side wins over the size of the text. With no box, three lines of height 20, the
    // widest 90, make an image of 90 x 60.
    int width = boxPixels.width > 0 ? static_cast<int>(std::lround(boxPixels.width)) : widest;
    int height = boxPixels.height > 0 ? static_cast<int>(std::lround(boxPixels.height)) : blockHeight;
    if (width > MAX_TEXTURE_SIDE || height > MAX_TEXTURE_SIDE) {
        logOnce("label-ttf-too-big", "LabelTTF: text of %d x %d pixels clipped to %d", width, height,
                MAX_TEXTURE_SIDE);
        width = std::min(width, MAX_TEXTURE_SIDE);
        height = std::min(height, MAX_TEXTURE_SIDE);
    }
    out.width = width;
    out.height = height;
    // The size is already set here, so a text of only empty lines still reports its height and the
    // caller can make the label that tall.
    if (width <= 0 || height <= 0) return true;
    // Starts fully transparent, and stays so wherever no line is copied.
    out.rgba.assign(static_cast<size_t>(width) * height * 4, 0);

    const int top = static_cast<int>(std::floor(TextLayout::blockOffsetY(blockHeight, height, vAlignment)));
    for (size_t i = 0; i < rendered.size(); ++i) {
        const Image& line = rendered[i];
        if (line.empty()) continue;
        int x0 = static_cast<int>(std::floor(TextLayout::lineOffsetX(line.width, width, hAlignment)));
        int y0 = top + static_cast<int>(i) * lineHeight;
        // Lines reaching past the box are cut at its edges.
        int sx = std::max(0, -x0), dx = std::max(0, x0);
        int cols = std::min(line.width - sx, width - dx);
        if (cols <= 0) continue;
        for (int y = 0; y < line.height; ++y) {
            int dy = y0 + y;
            // Clipping from top to bottom goes row by row, so a line crossing the edge keeps the
            // rows that fit.
            if (dy < 0 || dy >= height) continue;
            // A plain copy without blending: where two line images share pixels, the later line
            // replaces the earlier, transparent pixels included.
            std::memcpy(out.pixel(dx, dy), line.pixel(sx, y), static_cast<size_t>(cols) * 4);
        }
    }
    return true;
}

// The rectangle still carries the box size, so the label keeps its space while showing no text.
void LabelTTF::showEmpty(const Size& pointSize) {
    setTexture(nullptr);
    setTextureRect(Rect(0, 0, pointSize.width, pointSize.height));
}

void LabelTTF::updateTexture() {
    Director* director = Director::getInstance();
    Backend* backend = director ? director->getBackend() : nullptr;
    FontRasterizer* fonts = backend ? backend->fontRasterizer() : nullptr;
    // Without a director, one point counts as one pixel.
    const float scale = director ? director->getContentScaleFactor() : 1.0f;
    if (!fonts) {
        logOnce("label-ttf-no-rasterizer", "LabelTTF: no font rasterizer, labels stay empty");
        m_lineCount = 0;
        showEmpty(m_dimensions);
        return;
    }
    std::string path = FontRegistry::getInstance()->resolve(m_fontName);
    // 12 points at scale 1.5 give 18 pixels; a size that rounds to 0 or less is drawn at 1.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(m_fontSize * scale)));
    Image image;
    // An empty path skips the rendering and is not logged here; only a path that was tried and
    // failed is.
    if (path.empty() || !renderText(*fonts, path, pixelSize, m_text,
                                    Size(m_dimensions.width * scale, m_dimensions.height * scale),
                                    m_hAlignment, m_vAlignment, image, &m_lineCount)) {
        if (!path.empty())
            logOnce(("label-ttf-font:" + path).c_str(), "LabelTTF: font '%s' cannot be used", path.c_str());
        // renderText() may have stored a count before one of its lines failed, so it is set back
        // to 0.
        m_lineCount = 0;
        showEmpty(m_dimensions);
        return;
    }
    // A fixed side is taken from m_dimensions, not from the image, because rounding and the
    // texture limit can change it. At scale 1.5, 33.3 points become 50 pixels, which would come
    // back as about 33.33.
    Size pointSize(image.width / scale, image.height / scale);
    if (m_dimensions.width > 0) pointSize.width = m_dimensions.width;
    if (m_dimensions.height > 0) pointSize.height = m_dimensions.height;
    // An empty text needs no texture, only its box.
    Texture2D* texture = image.empty() || m_lineCount == 0 ? nullptr : Texture2D::createWithImage(image);
    if (!texture) {
        showEmpty(pointSize);
        return;
    }
    setTexture(texture);
    showWholeTexture();
    // Pixel rounding may leave the texture a hair off the box; the box is what layout sees.
    if (getContentSize() != pointSize) {
        // This calls Node's version directly, so the quad is updated afterwards to match the new
        // size.
        Node::setContentSize(pointSize);
        updateQuad();
    }
}

}  // namespace bamboo
