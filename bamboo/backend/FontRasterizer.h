#pragma once
// Turns one line of UTF-8 text into an image with a TTF font; labels lay out lines themselves.
#include <string>

#include "bamboo/backend/Backend.h"

namespace bamboo {

class FontRasterizer {
public:
    virtual ~FontRasterizer() = default;
    // Width in pixels of `utf8` set in the font at `pixelSize`; -1 if the font cannot be opened.
    virtual int measure(const std::string& fontPath, int pixelSize, const std::string& utf8) = 0;
    // Distance between baselines of two lines, in pixels; -1 if the font cannot be opened.
    virtual int lineHeight(const std::string& fontPath, int pixelSize) = 0;
    // Renders white text with alpha coverage into out (height = lineHeight, the baseline
    // `ascent` rows from the top); false on failure.
    virtual bool render(const std::string& fontPath, int pixelSize, const std::string& utf8, Image& out) = 0;
    // Pixels from the top of a rendered line to its baseline; -1 if the font cannot be opened.
    virtual int ascent(const std::string& fontPath, int pixelSize) = 0;
    // Whether the font draws `c` itself (not as its missing-glyph box).
    virtual bool hasGlyph(const std::string& fontPath, int pixelSize, char32_t c) = 0;
};

}  // namespace bamboo
