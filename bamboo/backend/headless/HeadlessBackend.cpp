/*
 * Serves a frame of fixed size with no window, drawn by SDL's software renderer into a memory
 * surface when asked. The constructor makes surface, renderer and device in that order, each on
 * the one before, and the destructor undoes them in reverse. renderDevice() is null when that
 * chain was not built. Picture work goes to SdlImageCodec, which is initialised whether or not
 * frames are drawn.
 */
#include "bamboo/backend/headless/HeadlessBackend.h"

#include <SDL.h>

#include "bamboo/backend/sdl/SdlImageCodec.h"
#include "bamboo/backend/sdl/SdlRenderDevice.h"
#include "bamboo/base/Log.h"

namespace bamboo {

HeadlessBackend::HeadlessBackend(int width, int height, bool offscreenDrawing)
    : m_width(width > 0 ? width : 640), m_height(height > 0 ? height : 1136) {
    SdlImageCodec::init();
    if (!offscreenDrawing) return;
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, m_width, m_height, 32, SDL_PIXELFORMAT_RGBA32);
    if (m_surface) m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    // Also reached when the surface itself failed, since m_renderer is then still null. Clearing
    // m_surface keeps the destructor from freeing it again.
    if (!m_renderer) {
        BBLOG("headless: cannot make a %dx%d off-screen surface (%s); frames will not be drawn", m_width,
              m_height, SDL_GetError());
        if (m_surface) SDL_FreeSurface(m_surface);
        m_surface = nullptr;
        return;
    }
    m_device = std::make_unique<SdlRenderDevice>(m_renderer);
}

HeadlessBackend::~HeadlessBackend() {
    // Reset by hand because members are destroyed only after this body, when the renderer the
    // device was made on would already be gone.
    m_device.reset();
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_surface) SDL_FreeSurface(m_surface);
}

Size HeadlessBackend::getFrameSize() const {
    return Size(static_cast<float>(m_width), static_cast<float>(m_height));
}

RenderDevice* HeadlessBackend::renderDevice() { return m_device.get(); }

// SDL keeps per-thread data (its error text) for every thread that set an error; only threads
// SDL itself made free it on their own.
void HeadlessBackend::endWorkerThread() { SDL_TLSCleanup(); }

bool HeadlessBackend::decodeImage(const std::vector<uint8_t>& bytes, Image& out) {
    return SdlImageCodec::decode(bytes, out);
}

bool HeadlessBackend::imageSize(const std::vector<uint8_t>& bytes, int* width, int* height) {
    return SdlImageCodec::readSize(bytes, width, height);
}

bool HeadlessBackend::decodeImageInto(const std::vector<uint8_t>& bytes, const PixelTarget& target) {
    return SdlImageCodec::decodeInto(bytes, target);
}

bool HeadlessBackend::savePng(const Image& image, const std::string& path) {
    return SdlImageCodec::savePng(image, path);
}

}  // namespace bamboo
