/*
 * Finds a picture's width and height in the first bytes of PNG or JPEG data without decoding
 * pixels. readImageSize picks the format by its signature and takes the size from the PNG header
 * or, through jpegSize, from the JPEG markers. readPictureSize puts limits on that claim before
 * narrowing it to int.
 */
#include "bamboo/backend/ImageHeader.h"

#include <cstring>

#include "bamboo/base/Log.h"

namespace bamboo {

namespace {
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }

// Walks the JPEG markers to the first start-of-frame, which holds the size.
bool jpegSize(const uint8_t* d, size_t n, long* w, long* h) {
    size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF) return false;
        const uint8_t marker = d[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            i += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // is followed by one at 20.
        const size_t len = be16(d + i + 2);
        if (len < 2) return false;
        // C4, C8 and CC lie in the same range but are not frame headers, so they are skipped like
        // other segments.
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (i + 9 > n) return false;
            *h = be16(d + i + 5);
            *w = be16(d + i + 7);
            return true;
        }
        i += 2 + len;
    }
    return false;
}
}  // namespace

ImageFormat readImageSize(const uint8_t* d, size_t n, long* width, long* height) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes cover the signature (8), the chunk length and type (4 + 4) and the two sizes (4 +
    // 4).
    if (n >= 24 && std::memcmp(d, kPng, 8) == 0 && std::memcmp(d + 12, "IHDR", 4) == 0) {
        *width = be32(d + 16);
        *height = be32(d + 20);
        return ImageFormat::Png;
    }
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8)
        return jpegSize(d, n, width, height) ? ImageFormat::Jpeg : ImageFormat::Unknown;
    return ImageFormat::Unknown;
}

bool readPictureSize(const std::vector<uint8_t>& bytes, int* width, int* height) {
    long claimedW = 0, claimedH = 0;
    const ImageFormat format = readImageSize(bytes.data(), bytes.size(), &claimedW, &claimedH);
    // Where long has 32 bits, a PNG side of 2^31 or more turns negative and is refused here.
    if (format == ImageFormat::Unknown || claimedW <= 0 || claimedH <= 0) return false;
    if (claimedW > MAX_IMAGE_SIDE || claimedH > MAX_IMAGE_SIDE) {
        BBLOG("image refused: it claims %ldx%ld pixels, more than %d on a side", claimedW, claimedH,
              MAX_IMAGE_SIDE);
        return false;
    }
    *width = static_cast<int>(claimedW);
    *height = static_cast<int>(claimedH);
    return true;
}

}  // namespace bamboo
