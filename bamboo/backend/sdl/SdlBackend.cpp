/*
 * Opens the window, draws through it and turns SDL's event queue into engine input. Creation
 * brings up SDL video, then the window, the renderer and the render device, each resting on the
 * one before, and destruction undoes them in reverse. pollEvents feeds each queued event to
 * translate, which appends at most one engine event for it and keeps the button, finger,
 * text-input and background state that later events depend on. Pointer positions go through the
 * device's frame rectangle, so input lands where the picture is drawn. Image work is handed on to
 * SdlImageCodec.
 */
#include "bamboo/backend/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>

#include "bamboo/backend/sdl/SdlImageCodec.h"
#include "bamboo/backend/sdl/SdlRenderDevice.h"
#include "bamboo/backend/sdl/SdlRendererChoice.h"
#include "bamboo/base/Log.h"

namespace bamboo {

namespace {

// A phone-shaped window that leaves some room on the screen.
void defaultWindowSize(int& w, int& h) {
    // With 720 usable rows the limit is 648, so the window becomes 364 by 648 (450 * 648 / 800,
    // rounded down). The width has to be worked out before h is overwritten, or the ratio would be
    // lost. If the display's bounds cannot be read, 450 by 800 stands.
    w = 450;
    h = 800;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
        int maxH = usable.h * 9 / 10;
        if (h > maxH) {
            w = std::max(1, w * maxH / h);
            h = maxH;
        }
    }
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::create(int width, int height, const std::string& title,
                                               bool keepFrames, std::string* error, float aspectW,
                                               float aspectH) {
    // Returns a null pointer so that each failing step can report and leave in one statement. The
    // reason is built before the locals are destroyed, so SDL's error text is read before any
    // teardown could replace it.
    auto fail = [&](const std::string& why) {
        if (error) *error = why + "; run with --headless to play without a window";
        return nullptr;
    };
    SdlRendererChoice::prepare();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("cannot open a display (") + SDL_GetError() + ")");
    SdlImageCodec::init();
    // Without a display SDL quietly falls back to its invisible "offscreen" driver; a window
    // nobody can see only counts when that driver was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && SDL_strcmp(driver, "offscreen") == 0 && !(wanted && SDL_strcmp(wanted, "offscreen") == 0)) {
        // No SdlBackend exists yet whose destructor would release the subsystems, so this path
        // does it by hand.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return fail("cannot open a display (none found)");
    }
    // One missing dimension discards the other too: 600 by 0 opens at the default size, not 600
    // wide.
    if (width <= 0 || height <= 0) defaultWindowSize(width, height);
    // From here on the object owns the subsystems. A later failure returns through its destructor,
    // which copes with a window or renderer that was never made.
    std::unique_ptr<SdlBackend> b(new SdlBackend());
    b->m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!b->m_window) return fail(std::string("cannot open a window (") + SDL_GetError() + ")");
    b->m_renderer = SdlRendererChoice::create(b->m_window);
    if (!b->m_renderer) return fail(std::string("cannot draw in the window (") + SDL_GetError() + ")");
    b->m_device = std::make_unique<SdlRenderDevice>(b->m_renderer);
    b->m_device->setKeepLastFrame(keepFrames);
    b->m_device->setFrameAspect(aspectW, aspectH);
    // Text input stays off until an edit field asks for it (SDL starts it on by default).
    SDL_StopTextInput();
    return b;
}

SdlBackend::~SdlBackend() {
    // The device was built on the renderer, so it is dropped explicitly first; left to the
    // member's own destruction it would go only after this body, when the renderer is already
    // gone.
    m_device.reset();
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Without a device the rectangle is a default one, and getFrameSize derives its result from that
// same value.
PixelRect SdlBackend::getFrameRect() const { return m_device ? m_device->frameRect() : PixelRect{}; }

Size SdlBackend::getFrameSize() const {
    PixelRect r = getFrameRect();
    return Size(static_cast<float>(r.w), static_cast<float>(r.h));
}

void SdlBackend::setSurround(const Image& scenery) {
    if (m_device) m_device->setSurround(scenery);
}

void SdlBackend::setSurroundPicture(std::vector<uint8_t> picture) {
    if (m_device) m_device->setSurroundPicture(std::move(picture));
}

// The backend keeps ownership; the pointer is good only while the backend lives.
RenderDevice* SdlBackend::renderDevice() { return m_device.get(); }

void SdlBackend::present() { SDL_RenderPresent(m_renderer); }

// SDL keeps per-thread data (its error text) for every thread that set an error; only threads
// SDL itself made free it on their own.
void SdlBackend::endWorkerThread() { SDL_TLSCleanup(); }

bool SdlBackend::decodeImage(const std::vector<uint8_t>& bytes, Image& out) {
    return SdlImageCodec::decode(bytes, out);
}

bool SdlBackend::imageSize(const std::vector<uint8_t>& bytes, int* width, int* height) {
    return SdlImageCodec::readSize(bytes, width, height);
}

bool SdlBackend::decodeImageInto(const std::vector<uint8_t>& bytes, const PixelTarget& target) {
    return SdlImageCodec::decodeInto(bytes, target);
}

bool SdlBackend::savePng(const Image& image, const std::string& path) {
    return SdlImageCodec::savePng(image, path);
}

// The flag is kept besides SDL's own state because translate consults it: text still queued after
// input was switched off is dropped, and Return, Backspace and paste count only while it is set.
void SdlBackend::setTextInputActive(bool active) {
    m_textInput = active;
    if (active)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void SdlBackend::setClipboardText(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

// A window of 450 by 800 points with a 900 by 1600 drawable maps the point (100, 200) to drawable
// pixel (200, 400), which windowToFrame then places in the frame. A window side reported as zero
// uses a factor of 1 instead of dividing by zero.
bool SdlBackend::toPixels(float wx, float wy, float& px, float& py) const {
    int ww = 1, wh = 1, dw = 0, dh = 0;
    SDL_GetWindowSize(m_window, &ww, &wh);
    if (m_renderer) SDL_GetRendererOutputSize(m_renderer, &dw, &dh);
    // Window points to drawable pixels (high-density screens), then into the letterbox.
    float dx = wx * (ww > 0 ? float(dw) / ww : 1.0f);
    float dy = wy * (wh > 0 ? float(dh) / wh : 1.0f);
    return windowToFrame(getFrameRect(), dx, dy, px, py);
}

// Several SDL events can describe one change, such as focus lost followed by minimized. Only an
// actual change of state is passed on, so background and foreground events strictly alternate,
// beginning with background.
void SdlBackend::setBackground(bool background, std::vector<InputEvent>& out) {
    if (background == m_background) return;
    m_background = background;
    InputEvent e{};
    e.type = background ? InputEvent::EnterBackground : InputEvent::EnterForeground;
    out.push_back(e);
}

// Events are appended in queue order; what the caller already had in the list stays.
void SdlBackend::pollEvents(std::vector<InputEvent>& out) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) translate(e, out);
}

void SdlBackend::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    InputEvent ev{};
    // Quit is only the starting value. The other cases set their own type before pushing, or leave
    // without pushing.
    ev.type = InputEvent::Quit;
    switch (e.type) {
        case SDL_QUIT: out.push_back(ev); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events; SDL's mouse copies of them would double them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // Drops a second press while the button is held and a release whose press was not
            // accepted. A press on the scenery leaves m_mouseDown false, so its release ends here
            // as well.
            if ((e.type == SDL_MOUSEBUTTONDOWN) == m_mouseDown) break;
            // A press on the scenery round the frame touches nothing; a drag that leaves the
            // frame goes on along its edge and ends there.
            if (!toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y), ev.x, ev.y) &&
                e.type == SDL_MOUSEBUTTONDOWN)
                break;
            m_mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
            ev.type = m_mouseDown ? InputEvent::TouchBegan : InputEvent::TouchEnded;
            ev.id = 0;
            out.push_back(ev);
            break;
        case SDL_MOUSEMOTION:
            // Moves count only during an accepted press, so plain hovering produces no touch
            // events.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !m_mouseDown) break;
            ev.type = InputEvent::TouchMoved;
            ev.id = 0;
            // The result is ignored on purpose: outside the frame the position is already clamped
            // to the edge, which is what a drag needs.
            toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), ev.x, ev.y);
            out.push_back(ev);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse pretending to be a finger
            long long key = static_cast<long long>(e.tfinger.fingerId);
            auto it = m_fingerIds.find(key);
            // SDL gives finger positions as fractions of the window, so they are scaled straight
            // to the drawable without the step through window points. At 900 by 1600, (0.5, 0.25)
            // becomes (450, 400).
            int dw = 0, dh = 0;
            if (m_renderer) SDL_GetRendererOutputSize(m_renderer, &dw, &dh);
            bool inside = windowToFrame(getFrameRect(), e.tfinger.x * dw, e.tfinger.y * dh, ev.x, ev.y);
            if (e.type == SDL_FINGERDOWN && !inside && it == m_fingerIds.end()) break;
            if (e.type == SDL_FINGERDOWN) {
                // A finger that is already tracked keeps its number if another down arrives for
                // it. New numbers start at 1, leaving 0 to the mouse.
                if (it == m_fingerIds.end()) it = m_fingerIds.emplace(key, m_nextFingerId++).first;
                ev.type = InputEvent::TouchBegan;
            } else {
                if (it == m_fingerIds.end()) break;  // began before we were listening
                ev.type = e.type == SDL_FINGERUP ? InputEvent::TouchEnded : InputEvent::TouchMoved;
            }
            // The id must be copied before the erase, which invalidates the iterator.
            ev.id = it->second;
            if (e.type == SDL_FINGERUP) m_fingerIds.erase(it);
            // Numbers restart only when no finger is left. If 1 lifts while 2 is still down, the
            // next finger gets 3, so an id in use is not handed out twice.
            if (m_fingerIds.empty()) m_nextFingerId = 1;
            out.push_back(ev);
            break;
        }
        case SDL_KEYDOWN: {
            SDL_Scancode sc = e.key.keysym.scancode;
            if (sc == SDL_SCANCODE_ESCAPE || sc == SDL_SCANCODE_AC_BACK) {
                // Holding the key gives one Back, not a stream of them. Return and Backspace below
                // have no such check, so a held Backspace keeps deleting.
                if (e.key.repeat) break;
                ev.type = InputEvent::KeyBack;
            } else if (sc == SDL_SCANCODE_MENU || sc == SDL_SCANCODE_APPLICATION) {
                if (e.key.repeat) break;
                ev.type = InputEvent::KeyMenu;
            } else if (m_textInput && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER)) {
                ev.type = InputEvent::KeyReturn;
            } else if (m_textInput && sc == SDL_SCANCODE_BACKSPACE) {
                ev.type = InputEvent::KeyBackspace;
            } else if (m_textInput && sc == SDL_SCANCODE_V && (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI))) {
                // Paste arrives as typed text, so the field applies its own limits to it.
                char* clip = SDL_GetClipboardText();
                // The text is copied before SDL's buffer is released. An empty or unavailable
                // clipboard sends nothing.
                std::string text = clip ? clip : "";
                SDL_free(clip);
                if (text.empty()) break;
                ev.type = InputEvent::TextInput;
                ev.text = text;
            } else {
                break;
            }
            out.push_back(ev);
            break;
        }
        case SDL_TEXTINPUT:
            if (!m_textInput) break;
            ev.type = InputEvent::TextInput;
            ev.text = e.text.text;
            out.push_back(ev);
            break;
        case SDL_TEXTEDITING:
            if (!m_textInput) break;
            ev.type = InputEvent::TextEditing;
            // Unlike a paste, an empty string is passed on here, so the receiver has to accept an
            // empty composition.
            ev.text = e.edit.text;
            out.push_back(ev);
            break;
        case SDL_APP_WILLENTERBACKGROUND: setBackground(true, out); break;
        case SDL_APP_DIDENTERFOREGROUND: setBackground(false, out); break;
        case SDL_WINDOWEVENT:
            // One window event may matter twice: restored and shown both bring the game to the
            // foreground here and ask for a redraw in the second switch. The breaks inside leave
            // only the inner switch, so control does reach the second one.
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_FOCUS_LOST: setBackground(true, out); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_FOCUS_GAINED: setBackground(false, out); break;
                default: break;
            }
            // The window's picture may be gone: the next frame is drawn even if nothing in it
            // changed.
            switch (e.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (m_device) m_device->invalidateFrame();
                    break;
                default: break;
            }
            break;
        // After these events the contents of render targets can no longer be relied on, so a kept
        // frame must be drawn again.
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            if (m_device) m_device->invalidateFrame();
            break;
        default: break;
    }
}

}  // namespace bamboo
