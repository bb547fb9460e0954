#pragma once
// The backend without a window: a fixed frame size, no input of its own (scripted input goes
// through Director::queueEvent) and, on request, software rendering into an RGBA surface so
// every frame can be read back and saved.
#include <memory>

#include "bamboo/backend/Backend.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace bamboo {

class SdlRenderDevice;

class HeadlessBackend : public Backend {
public:
    // offscreenDrawing: rasterise frames (renderDevice() is non-null); otherwise nothing is drawn
    // and the director only counts batches. A surface that cannot be made leaves drawing off.
    HeadlessBackend(int width, int height, bool offscreenDrawing);
    ~HeadlessBackend() override;

    const char* name() const override { return "headless"; }
    bool isHeadless() const override { return true; }
    Size getFrameSize() const override;
    RenderDevice* renderDevice() override;
    void pollEvents(std::vector<InputEvent>& out) override {}

    void endWorkerThread() override;
    bool decodeImage(const std::vector<uint8_t>& bytes, Image& out) override;
    bool imageSize(const std::vector<uint8_t>& bytes, int* width, int* height) override;
    bool decodeImageInto(const std::vector<uint8_t>& bytes, const PixelTarget& target) override;
    bool savePng(const Image& image, const std::string& path) override;

    bool isTextInputActive() const { return m_textInput; }
    void setTextInputActive(bool active) override { m_textInput = active; }
    const std::string& getClipboardText() const { return m_clipboard; }
    void setClipboardText(const std::string& text) override { m_clipboard = text; }

private:
    int m_width, m_height;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::unique_ptr<SdlRenderDevice> m_device;
    bool m_textInput = false;
    std::string m_clipboard;
};

}  // namespace bamboo
