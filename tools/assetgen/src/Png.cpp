/*
 * Converts a cairo image surface from premultiplied pixels to straight-alpha RGBA bytes in memory,
 * then hands the rows to libpng. The file is opened only after the conversion, and failures in
 * libpng lead to one shared clean-up branch.
 */
#include "Png.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace assetgen {

bool writePng(cairo_surface_t* surface, const std::string& path, std::string& error) {
    // Cairo must finish pending drawing before its pixels are read directly.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);

    std::vector<unsigned char> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        // Rows are found by stride, which may be larger than w * 4. Pixels are read as whole
        // 32-bit values, so the shifts below hold for either byte order.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        unsigned char* out = rgba.data() + size_t(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            unsigned a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (a == 0) {
                // Fully transparent texels carry no colour; zero keeps the bytes canonical.
                r = g = b = 0;
            } else if (a < 255) {
                // Divides the alpha back out, with a / 2 added to round to nearest: red 64 at
                // alpha 128 gives (16320 + 64) / 128 = 128.
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            // A channel larger than its alpha would come out above 255 and wrap in the cast, so it
            // is capped.
            out[x * 4 + 0] = static_cast<unsigned char>(r > 255 ? 255 : r);
            out[x * 4 + 1] = static_cast<unsigned char>(g > 255 ? 255 : g);
            out[x * 4 + 2] = static_cast<unsigned char>(b > 255 ? 255 : b);
            out[x * 4 + 3] = static_cast<unsigned char>(a);
        }
    }

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot open " + path + " for writing";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error in the calls below jumps back to this setjmp with a nonzero value and enters
    // the clean-up. The null tests come first because png_jmpbuf needs a valid struct.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "libpng failed writing " + path;
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, rgba.data() + size_t(y) * w * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only on close, so a full disk can show up here.
    if (std::fclose(f) != 0) {
        error = "cannot finish writing " + path;
        return false;
    }
    return true;
}

}  // namespace assetgen
