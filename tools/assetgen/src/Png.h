#pragma once
#include <cairo.h>

#include <string>

namespace assetgen {

// Writes a cairo ARGB32 surface (premultiplied) as an 8-bit RGBA PNG with straight alpha.
// The file carries no time stamp or text chunks, so equal pixels give equal bytes.
// Returns false with a message in `error` when the file cannot be written.
bool writePng(cairo_surface_t* surface, const std::string& path, std::string& error);

}  // namespace assetgen
