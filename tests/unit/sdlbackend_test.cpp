// The window backend under SDL's dummy video driver: window and frame size, drawing and read-back,
// the mapping of SDL events to engine input, and the refusal without a display.
#include "bamboo/backend/sdl/SdlBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "bamboo/backend/BackendFactory.h"
#include "bamboo/backend/sdl/SdlRendererChoice.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Scene.h"

using namespace bamboo;

namespace {

class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        m_backend = SdlBackend::create(360, 640, "test", true, &error);
        ASSERT_NE(m_backend, nullptr) << error;
    }
    void TearDown() override {
        Director::destroyInstance();
        m_backend.reset();
    }
    std::vector<InputEvent> feed(const SDL_Event& e) {
        std::vector<InputEvent> out;
        m_backend->translate(e, out);
        return out;
    }
    static SDL_Event mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = which;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = button;
            e.button.which = which;
        }
        return e;
    }
    static SDL_Event window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    static SDL_Event key(SDL_Scancode sc, Uint8 repeat = 0, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.touchId = touch;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    std::unique_ptr<SdlBackend> m_backend;
};

TEST_F(SdlBackendTest, FrameIsTheDrawableAndFramesReadBack) {
    EXPECT_EQ(m_backend->getFrameSize(), Size(360, 640));
    EXPECT_FALSE(m_backend->isHeadless());
    Director* d = Director::getInstance();
    d->setBackend(m_backend.get());
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(200, 100, 50, 255)));
    d->runWithScene(scene);
    d->step(1 / 60.f);
    Image img;
    ASSERT_TRUE(m_backend->renderDevice()->readPixels(img));
    ASSERT_EQ(img.width, 360);
    const uint8_t* p = img.pixel(180, 320);
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 100);
    EXPECT_EQ(p[2], 50);
}

TEST_F(SdlBackendTest, MouseIsTouchZeroWhileTheLeftButtonIsDown) {
    EXPECT_TRUE(feed(mouse(SDL_MOUSEMOTION, 5, 5)).empty());  // hovering is no touch
    auto down = feed(mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].type, InputEvent::TouchBegan);
    EXPECT_EQ(down[0].id, 0);
    EXPECT_EQ(down[0].x, 10);
    EXPECT_EQ(down[0].y, 20);
    auto move = feed(mouse(SDL_MOUSEMOTION, 12, 25));
    ASSERT_EQ(move.size(), 1u);
    EXPECT_EQ(move[0].type, InputEvent::TouchMoved);
    EXPECT_TRUE(feed(mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT)).empty());
    EXPECT_TRUE(feed(mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)).empty());
    auto up = feed(mouse(SDL_MOUSEBUTTONUP, 12, 25));
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].type, InputEvent::TouchEnded);
    EXPECT_TRUE(feed(mouse(SDL_MOUSEMOTION, 30, 30)).empty());
    EXPECT_TRUE(feed(mouse(SDL_MOUSEBUTTONUP, 30, 30)).empty());  // no second end
}

TEST_F(SdlBackendTest, FingersKeepTheirOwnIds) {
    auto a = feed(finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f));
    auto b = feed(finger(SDL_FINGERDOWN, 91, 0.1f, 0.1f));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(a[0].id, 0);
    EXPECT_NE(a[0].id, b[0].id);
    EXPECT_FLOAT_EQ(a[0].x, 180);
    EXPECT_FLOAT_EQ(a[0].y, 160);
    auto am = feed(finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f));
    ASSERT_EQ(am.size(), 1u);
    EXPECT_EQ(am[0].id, a[0].id);
    auto au = feed(finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
    ASSERT_EQ(au.size(), 1u);
    EXPECT_EQ(au[0].type, InputEvent::TouchEnded);
    EXPECT_EQ(au[0].id, a[0].id);
    EXPECT_TRUE(feed(finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f)).empty());  // ended already
    EXPECT_TRUE(feed(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)).empty());
}

TEST_F(SdlBackendTest, BackgroundAndForegroundOncePerTransition) {
    struct Step {
        Uint8 event;
        int expected;  // -1 none, else the event type
    } steps[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, InputEvent::EnterBackground},
        {SDL_WINDOWEVENT_MINIMIZED, -1},
        {SDL_WINDOWEVENT_HIDDEN, -1},
        {SDL_WINDOWEVENT_RESTORED, InputEvent::EnterForeground},
        {SDL_WINDOWEVENT_FOCUS_GAINED, -1},
        {SDL_WINDOWEVENT_SHOWN, -1},
        {SDL_WINDOWEVENT_MINIMIZED, InputEvent::EnterBackground},
        {SDL_WINDOWEVENT_FOCUS_GAINED, InputEvent::EnterForeground},
    };
    for (const Step& s : steps) {
        auto out = feed(window(s.event));
        if (s.expected < 0) {
            EXPECT_TRUE(out.empty()) << int(s.event);
        } else {
            ASSERT_EQ(out.size(), 1u) << int(s.event);
            EXPECT_EQ(out[0].type, s.expected);
        }
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    auto q = feed(quit);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].type, InputEvent::Quit);
}

TEST_F(SdlBackendTest, KeysAndTextInput) {
    auto esc = feed(key(SDL_SCANCODE_ESCAPE));
    ASSERT_EQ(esc.size(), 1u);
    EXPECT_EQ(esc[0].type, InputEvent::KeyBack);
    ASSERT_EQ(feed(key(SDL_SCANCODE_AC_BACK)).size(), 1u);
    EXPECT_TRUE(feed(key(SDL_SCANCODE_ESCAPE, 1)).empty());  // auto-repeat is one press
    // Text keys only while a field takes text.
    EXPECT_TRUE(feed(key(SDL_SCANCODE_RETURN)).empty());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "\xe7\x86\x8a", sizeof text.text.text);
    EXPECT_TRUE(feed(text).empty());
    m_backend->setTextInputActive(true);
    auto t = feed(text);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].type, InputEvent::TextInput);
    EXPECT_EQ(t[0].text, "\xe7\x86\x8a");
    EXPECT_EQ(feed(key(SDL_SCANCODE_RETURN))[0].type, InputEvent::KeyReturn);
    EXPECT_EQ(feed(key(SDL_SCANCODE_BACKSPACE, 1))[0].type, InputEvent::KeyBackspace);
    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    SDL_strlcpy(edit.edit.text, "ni", sizeof edit.edit.text);
    auto e = feed(edit);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].type, InputEvent::TextEditing);
    EXPECT_EQ(e[0].text, "ni");
    m_backend->setTextInputActive(false);
    EXPECT_TRUE(feed(key(SDL_SCANCODE_BACKSPACE)).empty());
}

TEST(BackendFactory, HeadlessAlwaysStartsAndWindowsNeedADisplay) {
    std::string error;
    BackendOptions headless;
    headless.headless = true;
    headless.width = 320;
    headless.height = 480;
    headless.offscreenDrawing = true;
    auto h = createBackend(headless, &error);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->isHeadless());
    EXPECT_EQ(h->getFrameSize(), Size(320, 480));
    EXPECT_NE(h->renderDevice(), nullptr);
    EXPECT_NE(h->fontRasterizer(), nullptr);
    EXPECT_NE(h->audioDevice(), nullptr);
    headless.offscreenDrawing = false;
    EXPECT_EQ(createBackend(headless, &error)->renderDevice(), nullptr);

    setenv("SDL_VIDEODRIVER", "no_such_video_driver", 1);
    BackendOptions window;
    EXPECT_EQ(createBackend(window, &error), nullptr);
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto w = createBackend(window, &error);
    ASSERT_NE(w, nullptr) << error;
    EXPECT_FALSE(w->isHeadless());
    EXPECT_GT(w->getFrameSize().width, 0);
}

// GL_RENDERER strings as drivers report them: CPU rasterisers give the window to the software
// renderer, GPUs keep the accelerated one.
TEST(SdlRendererChoice, TellsEmulatedGlFromAGpu) {
    const struct {
        const char* glRenderer;
        bool emulated;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SdlRendererChoice::isEmulatedGl(c.glRenderer), c.emulated) << c.glRenderer;
}

}  // namespace
