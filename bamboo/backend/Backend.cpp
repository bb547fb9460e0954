/*
 * Holds what the platforms share: ownership of the font and audio devices, and fallback image
 * routines built on the platform's own decodeImage.
 */
#include "bamboo/backend/Backend.h"

#include <cstring>

#include "bamboo/backend/AudioDevice.h"
#include "bamboo/backend/FontRasterizer.h"

namespace bamboo {

// Defined here because deleting the two unique_ptr members needs their complete types, which the
// header only forward-declares.
Backend::Backend() = default;
Backend::~Backend() = default;

void Backend::setFontRasterizer(std::unique_ptr<FontRasterizer> f) { m_fonts = std::move(f); }
void Backend::setAudioDevice(std::unique_ptr<AudioDevice> a) { m_audio = std::move(a); }

// Codecs that cannot do better decode the whole picture to learn its size or to copy it.
bool Backend::imageSize(const std::vector<uint8_t>& bytes, int* width, int* height) {
    Image image;
    if (!decodeImage(bytes, image)) return false;
    *width = image.width;
    *height = image.height;
    return true;
}

bool Backend::decodeImageInto(const std::vector<uint8_t>& bytes, const PixelTarget& target) {
    Image image;
    if (!target.pixels || !decodeImage(bytes, image) || image.width != target.width ||
        image.height != target.height)
        return false;
    // Copied row by row since the pitch may exceed the row's bytes: with a width of 100 and a
    // pitch of 512, each row copies 400 bytes and row 2 starts at byte 1024.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(target.pixels + static_cast<size_t>(y) * target.pitch, image.pixel(0, y),
                    static_cast<size_t>(image.width) * 4);
    return true;
}

}  // namespace bamboo
