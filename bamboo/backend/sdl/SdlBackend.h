#pragma once
// The desktop backend: a resizable SDL window with its renderer. Mouse (left button) is touch 0,
// real touches keep their own ids, Escape and the Android back key are Back, and leaving or
// regaining the window is background / foreground.
#include <map>
#include <memory>
#include <string>

#include "bamboo/backend/Backend.h"
#include "bamboo/backend/Letterbox.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace bamboo {

class SdlRenderDevice;

class SdlBackend : public Backend {
public:
    // Opens the window (width/height 0: a phone-shaped default that fits the screen). With an
    // aspect the game's frame keeps it inside the window; without one it fills the window. Null
    // with a one-line reason when there is no display.
    static std::unique_ptr<SdlBackend> create(int width, int height, const std::string& title,
                                              bool keepFrames, std::string* error, float aspectW = 0,
                                              float aspectH = 0);
    ~SdlBackend() override;

    const char* name() const override { return "sdl"; }
    bool isHeadless() const override { return false; }
    // The game's frame in drawable pixels (the drawable differs from the window size on
    // high-density screens): all of it, or the letterbox of the frame's aspect inside it.
    Size getFrameSize() const override;
    PixelRect getFrameRect() const;
    RenderDevice* renderDevice() override;
    SDL_Window* window() const { return m_window; }
    void pollEvents(std::vector<InputEvent>& out) override;
    void present() override;

    void endWorkerThread() override;
    bool decodeImage(const std::vector<uint8_t>& bytes, Image& out) override;
    bool imageSize(const std::vector<uint8_t>& bytes, int* width, int* height) override;
    bool decodeImageInto(const std::vector<uint8_t>& bytes, const PixelTarget& target) override;
    bool savePng(const Image& image, const std::string& path) override;

    void setTextInputActive(bool active) override;
    void setClipboardText(const std::string& text) override;
    void setSurround(const Image& scenery) override;
    void setSurroundPicture(std::vector<uint8_t> picture) override;

    // Turns one SDL event into engine events (exposed so input mapping can be tested with
    // synthetic events).
    void translate(const SDL_Event& e, std::vector<InputEvent>& out);

private:
    SdlBackend() = default;
    // Window coordinates to frame pixels; false when the point is outside the frame (px, py
    // are then clamped to its edge).
    bool toPixels(float wx, float wy, float& px, float& py) const;
    void setBackground(bool background, std::vector<InputEvent>& out);

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::unique_ptr<SdlRenderDevice> m_device;
    bool m_mouseDown = false;
    bool m_background = false;
    bool m_textInput = false;
    std::map<long long, int> m_fingerIds;  // SDL finger id -> our touch id (1 and up)
    int m_nextFingerId = 1;
};

}  // namespace bamboo
