#pragma once
// The size an image file claims, read from its header before anything is decoded, so that a
// file claiming a huge picture is refused before the decoder allocates for it.
#include <cstddef>
#include <cstdint>

namespace bamboo {

// No sheet or picture the game uses is larger on either side (the largest sheet is 2048).
constexpr int MAX_IMAGE_SIDE = 4096;

// The width and height a PNG, JPEG, GIF or BMP header declares; false for other formats and
// for headers too short or malformed to tell.
bool readImageSize(const uint8_t* data, size_t size, long* width, long* height);

}  // namespace bamboo
