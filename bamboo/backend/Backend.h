#pragma once
// The one seam between the engine and the platform. The core and services talk only to these
// interfaces; backend/sdl and backend/headless implement them (both on SDL, the headless one
// without a window).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bamboo/base/Color.h"
#include "bamboo/base/DeviceData.h"
#include "bamboo/base/Geometry.h"

namespace bamboo {

using TextureHandle = uintptr_t;  // 0 = none (untextured geometry)

// Where a decoder writes a picture in place: RGBA8 straight alpha, rows top-down, `pitch` bytes
// apart. Made by RenderDevice::beginTexture; the rest belongs to the device.
struct PixelTarget {
    uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    uintptr_t texture = 0;
    void* buffer = nullptr;
    // The device keeps B, G, R, A in memory: whoever wrote the RGBA pixels calls
    // toDeviceOrder() once, on its own thread, before finishTexture.
    bool bgra = false;
    void toDeviceOrder() {
        if (!bgra || !pixels) return;
        for (int y = 0; y < height; ++y) {
            uint8_t* p = pixels + static_cast<size_t>(y) * pitch;
            for (int x = 0; x < width; ++x, p += 4) {
                const uint8_t r = p[0];
                p[0] = p[2];
                p[2] = r;
            }
        }
    }
};

// Rasterises textured triangles into the frame (a window or an off-screen surface).
class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    // Uploads an image; returns 0 on failure.
    virtual TextureHandle createTexture(const Image& image) = 0;
    virtual void destroyTexture(TextureHandle texture) = 0;
    // A new texture whose pixels are written in place, from any one thread, until finishTexture,
    // so a picture can be decoded straight into it: false when the device cannot (callers then
    // use createTexture). finishTexture and abandonTexture run on the device's thread.
    virtual bool beginTexture(int width, int height, PixelTarget& target) { return false; }
    // The begun texture with its pixels written; 0 on failure.
    virtual TextureHandle finishTexture(PixelTarget& target) { return 0; }
    // Drops a begun texture whose pixels could not be written.
    virtual void abandonTexture(PixelTarget& target) {}
    virtual void beginFrame(const Color4B& clear) = 0;
    // Starts a frame that draws only inside the rectangle (x, y, w, h) of frame pixels, cleared
    // first, and keeps the frame last drawn round it. False, with nothing started, when the
    // device cannot (then beginFrame is used).
    virtual bool beginFrameRegion(const Color4B& clear, int x, int y, int w, int h) { return false; }
    // One draw call: indexed triangles, all with the same texture (0 for flat colour).
    virtual void drawGeometry(TextureHandle texture, const Vertex* vertices, int vertexCount,
                              const int* indices, int indexCount) = 0;
    virtual void endFrame() = 0;
    // Whether the frame last drawn (beginFrame to endFrame) is still what the target holds and
    // shows, so an identical frame need not be drawn again. A device that cannot tell says no
    // and is drawn every frame.
    virtual bool holdsLastFrame() const { return false; }
    // Copies the last drawn frame; false when nothing can be read back.
    virtual bool readPixels(Image& out) = 0;
};

class FontRasterizer;
class AudioDevice;

class Backend {
public:
    virtual ~Backend();
    virtual const char* name() const = 0;
    virtual bool isHeadless() const = 0;
    // Frame (window or off-screen) size in pixels.
    virtual Size getFrameSize() const = 0;
    // Null when frames are not rasterised (headless without off-screen drawing).
    virtual RenderDevice* renderDevice() = 0;
    // Appends what happened since the last call.
    virtual void pollEvents(std::vector<InputEvent>& out) = 0;
    // Shows the finished frame (a no-op off-screen).
    virtual void present() {}

    // Image codec (PNG and the other formats SDL_image reads).
    virtual bool decodeImage(const std::vector<uint8_t>& bytes, Image& out) = 0;
    // The picture's size from its header, without decoding it; false when the bytes are not a
    // picture the codec reads.
    virtual bool imageSize(const std::vector<uint8_t>& bytes, int* width, int* height);
    // Decodes into a target of exactly the picture's size; false when the bytes do not decode.
    virtual bool decodeImageInto(const std::vector<uint8_t>& bytes, const PixelTarget& target);
    virtual bool savePng(const Image& image, const std::string& path) = 0;
    // False for a backend that keeps only each picture's size (it never draws): the texture
    // cache then reads a file's header alone and nothing is decoded.
    virtual bool decodesPixels() const { return true; }

    // A thread of our own that called into the backend (decodeImage) calls this before it
    // ends, so the platform can free what it keeps per thread.
    virtual void endWorkerThread() {}

    // The picture shown round the game's frame where a window is not of the frame's aspect
    // (windows only; scaled to cover the window).
    virtual void setSurround(const Image& scenery) {}
    // The same from a picture file's bytes, decoded only once a window shows some of it.
    // By value: a backend that shows it keeps the bytes.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void setSurroundPicture(std::vector<uint8_t> picture) {}

    // Text input (soft keyboard / IME) on or off.
    virtual void setTextInputActive(bool active) {}
    virtual void setClipboardText(const std::string& text) {}

    FontRasterizer* fontRasterizer() { return m_fonts.get(); }
    void setFontRasterizer(std::unique_ptr<FontRasterizer> f);
    AudioDevice* audioDevice() { return m_audio.get(); }
    void setAudioDevice(std::unique_ptr<AudioDevice> a);

protected:
    Backend();

private:
    std::unique_ptr<FontRasterizer> m_fonts;
    std::unique_ptr<AudioDevice> m_audio;
};

}  // namespace bamboo
