#pragma once
// The size an image file claims, read from its header before anything is decoded, so that a
// file claiming a huge picture is refused before the decoder allocates for it.
#include <cstddef>
#include <cstdint>

namespace bamboo {

// No sheet or picture the game uses is larger on either side (the largest sheet is 2048).
constexpr int MAX_IMAGE_SIDE = 4096;

enum class ImageFormat { Unknown, Png, Jpeg };

// The format and the size a PNG or JPEG header declares; Unknown for other formats (the game
// ships no others) and for headers too short or malformed to tell.
ImageFormat readImageSize(const uint8_t* data, size_t size, long* width, long* height);

}  // namespace bamboo
