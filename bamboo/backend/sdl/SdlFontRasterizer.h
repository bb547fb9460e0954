#pragma once
// The font rasterizer on SDL_ttf. Opened fonts are kept per (file, pixel size), a font that
// cannot be opened is remembered as such (and logged once), so labels re-rendering every frame
// never touch the disk again.
#include <memory>

#include "bamboo/backend/FontRasterizer.h"

namespace bamboo {

// A rasterizer for the backends; SDL_ttf is initialised for as long as one exists.
std::unique_ptr<FontRasterizer> createSdlFontRasterizer();

}  // namespace bamboo
