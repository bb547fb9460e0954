#pragma once
// Image decoding (PNG and JPEG through SDL_image) to straight-alpha RGBA, and PNG writing.
#include <cstdint>
#include <string>
#include <vector>

#include "bamboo/backend/Backend.h"

namespace bamboo {

class SdlImageCodec {
public:
    // Sets up every image format once. Backends call it on the main thread at start: done first
    // on a decoding thread, SDL keeps that thread's error text allocated for good.
    static void init();
    // False (out untouched) when the bytes are not a PNG or JPEG picture of at most
    // MAX_IMAGE_SIDE on a side.
    static bool decode(const std::vector<uint8_t>& bytes, Image& out);
    // False when the image is empty or the file cannot be written.
    static bool savePng(const Image& image, const std::string& path);
};

}  // namespace bamboo
