#pragma once
// The font rasterizer on SDL_ttf. Opened fonts are kept per (file, pixel size), a font that
// cannot be opened is remembered as such (and logged once), so labels re-rendering every frame
// never touch the disk again.
#include <memory>

#include "bamboo/backend/FontRasterizer.h"

namespace bamboo {

// A rasterizer for the backends; SDL_ttf is initialised for as long as one exists. Without
// glyphs it only measures: rendered lines have their real size and blank pixels.
std::unique_ptr<FontRasterizer> createSdlFontRasterizer(bool glyphs = true);

}  // namespace bamboo
