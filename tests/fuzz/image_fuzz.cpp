// Arbitrary bytes through the image decoder the sheets go through: a picture it accepts is
// within the size limit and has all its pixels; nothing claims more memory than that.
#include <cstdint>
#include <vector>

#include "bamboo/backend/ImageHeader.h"
#include "bamboo/backend/sdl/SdlImageCodec.h"
#include "bamboo/base/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bamboo::setLogEnabled(false);
    long w = 0, h = 0;
    const bamboo::ImageFormat format = bamboo::readImageSize(data, size, &w, &h);
    bamboo::Image image;
    if (!bamboo::SdlImageCodec::decode(std::vector<uint8_t>(data, data + size), image)) return 0;
    // Only what the header told is decoded, and never larger than it claimed.
    if (format == bamboo::ImageFormat::Unknown || image.width > w || image.height > h) __builtin_trap();
    if (image.width <= 0 || image.height <= 0 || image.width > bamboo::MAX_IMAGE_SIDE ||
        image.height > bamboo::MAX_IMAGE_SIDE)
        __builtin_trap();
    if (image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) __builtin_trap();
    return 0;
}
