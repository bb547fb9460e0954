#pragma once
#include <string>

namespace assetgen {

// Paths of the fonts the images are drawn with and that are shipped to the game.
struct FontPaths {
    std::string latin;         // DejaVu Sans: titles and buttons; shipped as "Arial"
    std::string cjk;           // WenQuanYi Micro Hei: all Chinese text
    std::string latinLicence;  // copyright files copied beside them
    std::string cjkLicence;
    std::string rounded;  // Quicksand Bold: body text; with the CJK face behind it, "DroidSans"
    std::string roundedLicence;
};

// Writes every resource (sheets, bitmap fonts, TTF fonts, sounds, strings) into outDir.
// Returns false with a message in `error` on the first failure.
bool generateAll(const std::string& outDir, const FontPaths& fonts, std::string& error);

// Writes one contact-sheet PNG per sprite sheet into dir.
bool generatePreviews(const std::string& dir, const FontPaths& fonts, std::string& error);

}  // namespace assetgen
