#pragma once
// The size an image file claims, read from its header before anything is decoded, so that a
// file claiming a huge picture is refused before the decoder allocates for it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bamboo {

// No sheet or picture the game uses is larger on either side (the largest sheet is 2048).
constexpr int MAX_IMAGE_SIDE = 4096;

enum class ImageFormat { Unknown, Png, Jpeg };

// The format and the size a PNG or JPEG header declares; Unknown for other formats (the game
// ships no others) and for headers too short or malformed to tell.
ImageFormat readImageSize(const uint8_t* data, size_t size, long* width, long* height);

// The size of a picture the game may load: a PNG or JPEG of at most MAX_IMAGE_SIDE on a side
// (a larger claim is logged and refused). False for anything else.
bool readPictureSize(const std::vector<uint8_t>& bytes, int* width, int* height);

}  // namespace bamboo
