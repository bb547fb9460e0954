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
};

}  // namespace bamboo
