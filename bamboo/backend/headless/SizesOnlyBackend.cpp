/*
 * Gives the game a frame size and picture sizes while turning down all pixel work. Sizes come from
 * readPictureSize, which reads just the header. The constructor sets no fonts or audio;
 * createSizesOnlyBackend adds both.
 */
#include "bamboo/backend/headless/SizesOnlyBackend.h"

#include "bamboo/backend/ImageHeader.h"
#include "bamboo/backend/headless/SilentAudioDevice.h"
#include "bamboo/backend/sdl/SdlFontRasterizer.h"

namespace bamboo {

SizesOnlyBackend::SizesOnlyBackend(int width, int height)
    : m_width(width > 0 ? width : 640), m_height(height > 0 ? height : 1136) {}

Size SizesOnlyBackend::getFrameSize() const {
    return Size(static_cast<float>(m_width), static_cast<float>(m_height));
}

bool SizesOnlyBackend::decodeImage(const std::vector<uint8_t>&, Image& out) {
    // Resets the caller's image, so one that is reused does not keep its earlier contents after
    // the failure.
    out = Image();
    return false;
}

bool SizesOnlyBackend::imageSize(const std::vector<uint8_t>& bytes, int* width, int* height) {
    return readPictureSize(bytes, width, height);
}

bool SizesOnlyBackend::savePng(const Image&, const std::string&) { return false; }

std::unique_ptr<Backend> createSizesOnlyBackend(int width, int height) {
    auto backend = std::make_unique<SizesOnlyBackend>(width, height);
    backend->setAudioDevice(createSilentAudioDevice());
    // Measured as on screen, so labels keep their sizes; no glyph is rasterised.
    backend->setFontRasterizer(createSdlFontRasterizer(false));
    return backend;
}

}  // namespace bamboo
