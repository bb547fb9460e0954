#pragma once
#include <string>

namespace assetgen {

// Paths of the fonts the images are drawn with and that are shipped to the game.
struct FontPaths {
    std::string latin;         // DejaVu Sans: shipped as "Arial"
    std::string cjk;           // WenQuanYi Micro Hei: shipped as "DroidSans"
    std::string latinLicence;  // copyright files copied beside them
    std::string cjkLicence;
};

// Writes every resource (sheets, bitmap fonts, TTF fonts, sounds, strings) into outDir.
// Returns false with a message in `error` on the first failure.
bool generateAll(const std::string& outDir, const FontPaths& fonts, std::string& error);

// Writes one contact-sheet PNG per sprite sheet into dir.
bool generatePreviews(const std::string& dir, const FontPaths& fonts, std::string& error);

}  // namespace assetgen
