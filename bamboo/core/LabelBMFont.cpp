/*
 * Turns a string into a list of textured quads, one for each visible character, and draws them
 * from the font's page textures. Changing an input reruns layout(); a new font file goes through
 * loadFont() first, because layout() reads m_config and m_pages. Those two are filled together or
 * left empty together, so a set m_config means the page textures are held as well. draw() only
 * replays the stored glyphs, so a frame costs no text measuring.
 */
#include "bamboo/core/LabelBMFont.h"

#include <algorithm>
#include <cstdio>

#include "bamboo/base/Log.h"
#include "bamboo/core/BMFontConfiguration.h"
#include "bamboo/core/Renderer.h"
#include "bamboo/core/Texture2D.h"
#include "bamboo/core/TextureCache.h"

namespace bamboo {

LabelBMFont::LabelBMFont() {
    m_anchorPoint = Vec2(0.5f, 0.5f);
    m_cascadeOpacity = true;
    m_cascadeColor = true;
}

LabelBMFont::~LabelBMFont() { releasePages(); }

LabelBMFont* LabelBMFont::create() { return create("", "", 0); }

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile) {
    return create(text, fntFile, 0);
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    auto* l = new LabelBMFont();
    // Fails only when Node::init() does. A bad font still gives a label, just one without glyphs.
    if (l->initWithString(text, fntFile, width, alignment, imageOffset)) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

bool LabelBMFont::initWithString(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    if (!Node::init()) return false;
    m_text = text;
    m_fntFile = fntFile;
    // A negative width becomes 0, which means fit the text. setWidth() clamps the same way, so its
    // equality test compares like with like.
    m_width = std::max(0.0f, width);
    m_alignment = alignment;
    m_imageOffset = imageOffset;
    loadFont();
    layout();
    return true;
}

void LabelBMFont::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    layout();
}

void LabelBMFont::setFntFile(const std::string& fntFile) {
    if (fntFile == m_fntFile) return;
    m_fntFile = fntFile;
    loadFont();
    layout();
}

void LabelBMFont::setWidth(float width) {
    // Clamped before the comparison: with 0 stored, setWidth(-5) becomes 0 and returns without a
    // new layout.
    width = std::max(0.0f, width);
    if (width == m_width) return;
    m_width = width;
    layout();
}

void LabelBMFont::setAlignment(TextHAlignment alignment) {
    if (alignment == m_alignment) return;
    m_alignment = alignment;
    layout();
}

// Empties the list after releasing, so a later call, such as the destructor's, cannot release a
// page twice.
void LabelBMFont::releasePages() {
    for (Texture2D* t : m_pages) t->release();
    m_pages.clear();
}

// Drops the old font before trying the new one, so each early return leaves the label without a
// font and the layout() that follows clears its glyphs.
void LabelBMFont::loadFont() {
    releasePages();
    m_config.reset();
    if (m_fntFile.empty()) return;  // an empty label made with create()
    auto config = BMFontConfiguration::getOrLoad(m_fntFile);
    if (!config) return;  // logged by the loader
    // Pages gather in a local list and reach the members only once all have loaded. If the third
    // of three fails, the first two are released and the label holds no half-loaded font.
    std::vector<Texture2D*> pages;
    for (const std::string& path : config->pagePaths()) {
        Texture2D* t = TextureCache::getInstance()->addImage(path);  // logs a missing page once
        if (!t) {
            logOnce(("bmfont-page:" + m_fntFile).c_str(), "LabelBMFont: '%s' has an unusable page '%s'",
                    m_fntFile.c_str(), path.c_str());
            for (Texture2D* p : pages) p->release();
            return;
        }
        // The label keeps its own reference, because draw() uses the raw pointer for as long as
        // this font is set.
        t->retain();
        pages.push_back(t);
    }
    m_pages = std::move(pages);
    m_config = std::move(config);
}

// Rebuilds the glyphs from nothing: breaks the text into lines, measures them to find the box,
// then walks each line with a pen. Positions are worked out in page pixels and divided by the
// scale only when stored.
void LabelBMFont::layout() {
    m_glyphs.clear();
    m_lineCount = 0;
    // With no font or no text the box keeps its fixed width and has no height.
    if (!m_config || m_text.empty()) {
        setContentSize(Size(m_width, 0));
        return;
    }
    const BMFontConfiguration& font = *m_config;
    // The font is in page pixels; the page texture knows how many of them make a point.
    const float scale = m_pages[0]->getContentScale() > 0 ? m_pages[0]->getContentScale() : 1.0f;

    // Width of a run in page pixels. A missing character adds nothing and leaves prev alone, so
    // its neighbours are kerned as if they touched: advances 10 and 10 with kerning -2 give 18.
    // The pen loop below must follow the same rules, or aligned lines would be misplaced.
    auto advanceOf = [&](const std::u32string& s) {
        int w = 0;
        char32_t prev = 0;
        for (char32_t c : s) {
            const BMFontChar* ch = font.getChar(c);
            if (!ch) continue;
            if (prev) w += font.kerning(prev, c);
            w += ch->xadvance;
            prev = c;
        }
        return w;
    };
    // The wrap width is converted to page pixels to match advanceOf(): 100 points at scale 2 wrap
    // at 200.
    auto lines =
        TextLayout::breakLines(TextLayout::decodeUtf8(m_text), m_width * scale,
                               [&](const std::u32string& s) { return static_cast<float>(advanceOf(s)); });
    m_lineCount = static_cast<int>(lines.size());

    float widest = 0;
    for (const auto& line : lines) widest = std::max(widest, static_cast<float>(advanceOf(line)));
    // A fixed width is the box even when the lines are shorter; otherwise the widest line sets it.
    const float boxWidthPx = m_width > 0 ? m_width * scale : widest;
    const float boxHeightPx = static_cast<float>(lines.size()) * font.lineHeight();

    for (size_t li = 0; li < lines.size(); ++li) {
        const std::u32string& line = lines[li];
        float penX = TextLayout::lineOffsetX(static_cast<float>(advanceOf(line)), boxWidthPx, m_alignment);
        const float lineTop = static_cast<float>(li) * font.lineHeight();
        char32_t prev = 0;
        for (char32_t c : line) {
            const BMFontChar* ch = font.getChar(c);
            if (!ch) {
                char key[600];
                // Cutting the file name to 500 bytes leaves room in the buffer for the character
                // code. If the code were cut off, different missing characters would share one key
                // and only the first would be logged.
                snprintf(key, sizeof key, "bmfont-char:%s:%x", m_fntFile.substr(0, 500).c_str(),
                         static_cast<unsigned>(c));
                logOnce(key, "LabelBMFont: '%s' has no character U+%04X", m_fntFile.c_str(),
                        static_cast<unsigned>(c));
                continue;
            }
            // Kerning moves this character, so it is added before the quad is placed.
            if (prev) penX += font.kerning(prev, c);
            prev = c;
            // A character without an area, as a space may be, moves the pen but makes no quad.
            if (ch->width > 0 && ch->height > 0) {
                Glyph g;
                g.code = c;
                g.page = ch->page;
                // Rows go down in the font, y goes up in the node.
                float left = penX + ch->xoffset;
                // Two lines of height 20 make a box of 40. On the second line, a character with
                // yoffset 3 and height 12 ends at row 35, so its bottom is at 5.
                float bottom = boxHeightPx - (lineTop + ch->yoffset + ch->height);
                g.rect = Rect(left / scale + m_imageOffset.x, bottom / scale + m_imageOffset.y,
                              ch->width / scale, ch->height / scale);
                const Texture2D* tex = m_pages[ch->page];
                // Held as floats so the divisions below keep their fractions: x 32 and width 16 on
                // a page 256 wide give u from 0.125 to 0.1875. The minimum of 1 avoids dividing by
                // zero.
                float tw = std::max(1, tex->getPixelsWide()), th = std::max(1, tex->getPixelsHigh());
                float u0 = ch->x / tw, u1 = (ch->x + ch->width) / tw;
                float v0 = ch->y / th, v1 = (ch->y + ch->height) / th;  // v grows downwards
                g.uv[0] = Vec2(u0, v1);
                g.uv[1] = Vec2(u1, v1);
                g.uv[2] = Vec2(u0, v0);
                g.uv[3] = Vec2(u1, v0);
                m_glyphs.push_back(g);
            }
            penX += ch->xadvance;
        }
    }
    // The image offset moves the quads but is not part of the content size.
    setContentSize(Size(boxWidthPx / scale, boxHeightPx / scale));
}

void LabelBMFont::draw(Renderer& renderer, const AffineTransform& world, uint8_t opacity,
                       const Color3B& color) {
    if (m_glyphs.empty()) return;
    const Color4B tint(color, opacity);
    // Grouped by page so a multi-page font still costs one batch per page.
    for (size_t page = 0; page < m_pages.size(); ++page) {
        for (const Glyph& g : m_glyphs) {
            if (g.page != static_cast<int>(page)) continue;
            const Rect& r = g.rect;
            // The corner order must match Glyph::uv, or the characters would come out flipped or
            // twisted.
            Vec2 corners[4] = {
                world.apply(Vec2(r.origin.x, r.origin.y)),
                world.apply(Vec2(r.origin.x + r.size.width, r.origin.y)),
                world.apply(Vec2(r.origin.x, r.origin.y + r.size.height)),
                world.apply(Vec2(r.origin.x + r.size.width, r.origin.y + r.size.height)),
            };
            renderer.drawQuad(m_pages[page], corners, g.uv, tint);
        }
    }
}

}  // namespace bamboo
