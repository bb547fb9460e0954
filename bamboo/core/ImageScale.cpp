/*
 * Shrinks an RGBA picture to half its size by averaging blocks of two by two pixels. halve()
 * allocates the result and passes its buffer to halveInto(), which does the work and can also
 * write straight into a buffer the caller owns.
 */
#include "bamboo/core/ImageScale.h"

#include <algorithm>

namespace bamboo {

Image ImageScale::halve(const Image& in) {
    Image out;
    // A picture with fewer bytes than its size calls for gives an empty Image, so the loops never
    // read past its end.
    if (in.empty() || in.rgba.size() < static_cast<size_t>(in.width) * in.height * 4) return out;
    out.width = (in.width + 1) / 2;
    out.height = (in.height + 1) / 2;
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    PixelTarget target;
    target.pixels = out.rgba.data();
    target.pitch = out.width * 4;
    target.width = out.width;
    target.height = out.height;
    halveInto(in, target);
    return out;
}

bool ImageScale::halveInto(const Image& in, const PixelTarget& out) {
    // The pitch may exceed width * 4 but not fall below it, or rows would overlap.
    if (in.empty() || in.rgba.size() < static_cast<size_t>(in.width) * in.height * 4 || !out.pixels ||
        out.width != (in.width + 1) / 2 || out.height != (in.height + 1) / 2 || out.pitch < out.width * 4)
        return false;
    for (int y = 0; y < out.height; ++y) {
        // An odd size repeats its last row or column: with height 5, output row 2 reads row 4
        // twice.
        const int y0 = 2 * y, y1 = std::min(2 * y + 1, in.height - 1);
        uint8_t* dst = out.pixels + static_cast<size_t>(y) * out.pitch;
        for (int x = 0; x < out.width; ++x, dst += 4) {
            const int x0 = 2 * x, x1 = std::min(2 * x + 1, in.width - 1);
            const uint8_t* src[4] = {in.pixel(x0, y0), in.pixel(x1, y0), in.pixel(x0, y1), in.pixel(x1, y1)};
            // Pixels counted twice at a right or bottom edge weigh the same as the others.
            unsigned alpha = 0, r = 0, g = 0, b = 0;
            for (const uint8_t* p : src) {
                alpha += p[3];
                r += p[0] * p[3];
                g += p[1] * p[3];
                b += p[2] * p[3];
            }
            if (alpha == 0) {
                dst[0] = dst[1] = dst[2] = dst[3] = 0;
                continue;
            }
            // Adding half the divisor rounds to nearest. One opaque red pixel among three clear
            // ones gives red 255 and alpha (255 + 2) / 4 = 64.
            dst[0] = static_cast<uint8_t>((r + alpha / 2) / alpha);
            dst[1] = static_cast<uint8_t>((g + alpha / 2) / alpha);
            dst[2] = static_cast<uint8_t>((b + alpha / 2) / alpha);
            dst[3] = static_cast<uint8_t>((alpha + 2) / 4);
        }
    }
    return true;
}

}  // namespace bamboo
