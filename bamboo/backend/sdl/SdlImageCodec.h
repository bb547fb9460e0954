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
    // The size from the header, with decode's refusals (formats, size) but without decoding.
    static bool readSize(const std::vector<uint8_t>& bytes, int* width, int* height);
    // Decodes straight into a target of exactly the picture's size, without a copy of its own
    // (PNG through libpng; other formats through decode and one copy).
    static bool decodeInto(const std::vector<uint8_t>& bytes, const PixelTarget& target);
    // False when the image is empty or the file cannot be written.
    static bool savePng(const Image& image, const std::string& path);
};

}  // namespace bamboo
