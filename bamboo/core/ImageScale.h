#pragma once
// Shrinking pictures for textures that are drawn from fewer pixels than their files hold.
#include "bamboo/backend/Backend.h"

namespace bamboo {

class ImageScale {
public:
    // Half the width and height (odd sizes round up): each pixel is the average of the up to four
    // it covers, colours weighted by their alpha so transparent pixels lend no colour to edges.
    static Image halve(const Image& image);
};

}  // namespace bamboo
