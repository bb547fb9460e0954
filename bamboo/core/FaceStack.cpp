/*
 * Draws text with several font faces in order of preference: each character goes to the first face
 * that has a glyph for it, a line is cut into runs of one face, and the runs are painted side by
 * side on a common baseline. prepare() has to see the whole text first, because it sets the ascent
 * and line height that render() builds each image from.
 */
#include "bamboo/core/FaceStack.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "bamboo/backend/FontRasterizer.h"
#include "bamboo/core/TextLayout.h"

namespace bamboo {

FaceStack::FaceStack(FontRasterizer& fonts, std::vector<std::string> faces, int pixelSize)
    : m_fonts(fonts), m_faces(std::move(faces)), m_pixelSize(pixelSize), m_faceAscent(m_faces.size(), -1) {}

size_t FaceStack::faceFor(char32_t c) {
    if (m_faces.size() < 2) return 0;
    auto it = m_faceOf.find(c);
    if (it != m_faceOf.end()) return it->second;
    // Stays 0 when no face has the glyph, so such characters go to the first face.
    size_t face = 0;
    for (size_t i = 0; i < m_faces.size(); ++i)
        if (m_fonts.hasGlyph(m_faces[i], m_pixelSize, c)) {
            face = i;
            break;
        }
    // Spaces and other blanks have no ink to match: they stay in the first face.
    if (TextLayout::isSpace(c)) face = 0;
    m_faceOf.emplace(c, face);
    return face;
}

std::vector<FaceStack::Run> FaceStack::runs(const std::u32string& line) {
    std::vector<Run> out;
    for (char32_t c : line) {
        size_t face = faceFor(c);
        // Neighbours of the same face share a run: faces 0, 0, 1, 0 make three runs.
        if (out.empty() || out.back().face != face) out.push_back(Run{face, std::u32string()});
        out.back().text += c;
    }
    return out;
}

bool FaceStack::prepare(const std::u32string& text) {
    if (m_faces.empty()) return false;
    std::vector<bool> used(m_faces.size(), false);
    used[0] = true;  // an empty or all-blank text still has the first face's line
    for (char32_t c : text)
        if (c != '\n') used[faceFor(c)] = true;
    int ascent = 0, below = 0;
    for (size_t i = 0; i < m_faces.size(); ++i) {
        if (!used[i]) continue;
        const int a = m_fonts.ascent(m_faces[i], m_pixelSize);
        const int h = m_fonts.lineHeight(m_faces[i], m_pixelSize);
        if (a < 0 || h <= 0) return false;
        m_faceAscent[i] = a;
        ascent = std::max(ascent, a);
        // Ascent and depth are maximised apart, so the box can be taller than either face: ascent
        // 20 of height 26 and ascent 24 of height 28 give 24 + 6 = 30.
        below = std::max(below, h - a);
    }
    m_ascent = ascent;
    m_lineHeight = ascent + below;
    return m_lineHeight > 0;
}

int FaceStack::measure(const std::u32string& line) {
    int width = 0;
    for (const Run& r : runs(line)) {
        const int w = m_fonts.measure(m_faces[r.face], m_pixelSize, TextLayout::encodeUtf8(r.text));
        if (w < 0) return -1;
        width += w;
    }
    return width;
}

bool FaceStack::render(const std::u32string& line, Image& out) {
    out = Image();
    out.height = m_lineHeight;
    std::vector<Run> parts = runs(line);
    const size_t only = parts.empty() ? 0 : parts[0].face;
    // The shortcut needs a face as tall above the baseline as the box; a lower one must be shifted
    // down by the general path. An empty line counts as the first face.
    if (parts.size() <= 1 && m_faceAscent[only] == m_ascent) {
        // One face on the box's baseline: its line as it comes, rows added below for the box.
        if (!m_fonts.render(m_faces[only], m_pixelSize, TextLayout::encodeUtf8(line), out)) return false;
        out.height = m_lineHeight;
        out.rgba.resize(static_cast<size_t>(std::max(0, out.width)) * m_lineHeight * 4, 0);
        return true;
    }
    std::vector<Image> images(parts.size());
    std::vector<int> advance(parts.size());
    int width = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string utf8 = TextLayout::encodeUtf8(parts[i].text);
        const std::string& face = m_faces[parts[i].face];
        if (!m_fonts.render(face, m_pixelSize, utf8, images[i])) return false;
        advance[i] = m_fonts.measure(face, m_pixelSize, utf8);
        if (advance[i] < 0) return false;
        width += advance[i];
    }
    // The last run's ink may reach past its advance (an italic or a wide final glyph).
    if (!parts.empty()) width += std::max(0, images.back().width - advance.back());
    out.width = width;
    if (width <= 0) return true;
    out.rgba.assign(static_cast<size_t>(width) * m_lineHeight * 4, 0);
    int x = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Image& img = images[i];
        // Lowers a face to the shared baseline: with ascent 20 in a box of ascent 24 its image
        // starts 4 rows down.
        const int top = m_ascent - m_faceAscent[parts[i].face];
        // An earlier run's ink may also pass its advance, and only the last run's overhang widened
        // the image, so columns are clipped at the right edge.
        const int cols = std::min(img.width, width - x);
        for (int y = 0; y < img.height && cols > 0; ++y) {
            const int dy = top + y;
            if (dy < 0 || dy >= m_lineHeight) continue;
            // Runs meet at their advances; where ink of two overlaps the stronger wins.
            uint8_t* dst = out.pixel(x, dy);
            const uint8_t* src = img.pixel(0, y);
            for (int c = 0; c < cols; ++c, dst += 4, src += 4)
                if (src[3] > dst[3]) std::memcpy(dst, src, 4);
        }
        x += advance[i];
    }
    return true;
}

}  // namespace bamboo
