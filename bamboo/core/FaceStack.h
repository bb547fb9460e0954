#pragma once
// Several font files set as one: each character in the first face that draws it, the runs of
// one face side by side on a common baseline. A rounded Latin face thus shows Chinese names
// and full-width signs through a CJK face instead of as boxes.
#include <string>
#include <unordered_map>
#include <vector>

#include "bamboo/backend/Backend.h"

namespace bamboo {

class FontRasterizer;

class FaceStack {
public:
    // Faces in order of preference; the first is the text's own face.
    FaceStack(FontRasterizer& fonts, std::vector<std::string> faces, int pixelSize);

    // Index of the face that sets `c`: the first that has it, else the first (its box).
    size_t faceFor(char32_t c);
    // Splits a line into runs of one face each, in order.
    struct Run {
        size_t face;
        std::u32string text;
    };
    std::vector<Run> runs(const std::u32string& line);

    // Fixes the line box from the faces `text` uses (the same for every line of it, so lines
    // keep one pitch); false when the first face cannot be opened.
    bool prepare(const std::u32string& text);
    int lineHeight() const { return m_lineHeight; }
    // Advance width of a line in pixels; -1 when a face cannot be used.
    int measure(const std::u32string& line);
    // White text with alpha coverage, lineHeight() tall; false when a face cannot be used.
    bool render(const std::u32string& line, Image& out);

private:
    FontRasterizer& m_fonts;
    std::vector<std::string> m_faces;
    int m_pixelSize;
    int m_ascent = 0;      // of the line box: the tallest used face's
    int m_lineHeight = 0;  // m_ascent plus the deepest used face's room below the baseline
    std::vector<int> m_faceAscent;
    std::unordered_map<char32_t, size_t> m_faceOf;
};

}  // namespace bamboo
