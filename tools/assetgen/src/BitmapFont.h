#pragma once
#include <string>
#include <vector>

#include "Color.h"

namespace assetgen {

// The look of one bitmap font: size and paint of its glyphs.
struct BitmapFontSpec {
    std::string name;  // file base: "coin_number" gives coin_number.fnt and coin_number.png
    double size = 32;
    Color top, bottom, outline;
    double outlineWidth = 4;
    double weight = 1.5;
    double shadow = 0;
    // The line box's height and the baseline's height above its bottom; 0 gives the glyphs'
    // own. A box shorter than the glyphs lets them rise above its top.
    int lineHeight = 0;
    int baselineAbove = 0;
};

// The characters every number font carries: digits and the signs the screens print with them.
const std::string& bitmapFontChars();

// All bitmap fonts of the game.
std::vector<BitmapFontSpec> allBitmapFonts();

// A font's line box: `base` is the baseline's distance from the top of a line, so a label of
// one line has its baseline lineHeight - base above its bottom edge.
struct BitmapFontMetrics {
    int base = 0, lineHeight = 0;
};
BitmapFontMetrics bitmapFontMetrics(const BitmapFontSpec& spec);
// The named font of allBitmapFonts() (an empty spec when there is none).
BitmapFontSpec bitmapFont(const std::string& name);

// Renders `spec` into outDir as <name>.png plus a BMFont text file <name>.fnt.
bool writeBitmapFont(const BitmapFontSpec& spec, const std::string& outDir, std::string& error);

}  // namespace assetgen
