#pragma once
// Shrinking pictures for textures that are drawn from fewer pixels than their files hold.
#include "bamboo/backend/Backend.h"

namespace bamboo {

class ImageScale {
public:
    // Half the width and height (odd sizes round up): each pixel is the average of the up to four
    // it covers, colours weighted by their alpha so transparent pixels lend no colour to edges.
    static Image halve(const Image& image);
    // The same into a target of the halved size; false when the sizes do not match.
    static bool halveInto(const Image& image, const PixelTarget& target);

    // A length of `length` pixels at `scale` (0 < scale <= 1): whole pixels, the last one perhaps
    // covering less than 1 / scale of the picture.
    static int scaledLength(int length, float scale);
    // The picture at `scale` times its size (scaledLength of each side): pixel i covers the
    // picture from i / scale to (i + 1) / scale exactly, so a rectangle of the picture maps to
    // scale times its coordinates. Each pixel is the area average of what it covers, colours
    // weighted by their alpha. Empty when the scale is not in (0, 1].
    static Image scale(const Image& image, float scale);
    // The same into a target of the scaled size; false when the sizes do not match.
    static bool scaleInto(const Image& image, float scale, const PixelTarget& target);
};

}  // namespace bamboo
