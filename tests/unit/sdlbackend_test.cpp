// The window backend under SDL's dummy video driver: window and frame size, drawing and read-back,
// the mapping of SDL events to engine input, and the refusal without a display.
#include "bamboo/backend/sdl/SdlBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bamboo/backend/BackendFactory.h"
#include "bamboo/backend/sdl/SdlImageCodec.h"
#include "bamboo/backend/sdl/SdlRenderDevice.h"
#include "bamboo/backend/sdl/SdlRendererChoice.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/Texture2D.h"
#include "bamboo/core/TextureCache.h"

using namespace bamboo;

namespace {

// Fixture for the plain window: a test gets its own 360 by 640 backend and drives it with
// hand-built SDL events. What counts as held, touched or in the background carries over from one
// feed to the next within a test, so the order of the calls is part of what is checked.
class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before create, because SDL reads the variable when its video subsystem starts. The
        // last argument overwrites a value already in the environment, so the test opens no real
        // window.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        m_backend = SdlBackend::create(360, 640, "test", true, &error);
        // A fatal failure here makes gtest skip the test body but still run TearDown, which
        // therefore has to cope with a null m_backend.
        ASSERT_NE(m_backend, nullptr) << error;
    }
    void TearDown() override {
        // The Director is given m_backend as a raw pointer, so it goes first, while the backend it
        // points to is still alive.
        Director::destroyInstance();
        m_backend.reset();
    }
    // Collects into a new vector each time, so the size a test checks is the number of engine
    // events made from this one SDL event.
    std::vector<InputEvent> feed(const SDL_Event& e) {
        std::vector<InputEvent> out;
        m_backend->translate(e, out);
        return out;
    }
    // Motion and button events are different members of the SDL_Event union, so the position has
    // to go into the member that the type selects. The which argument lets a test pose as the
    // mouse SDL synthesises from touches.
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
    // Fills in the scancode, modifiers and repeat flag but leaves keysym.sym at zero, so the
    // translation is tested on the physical key alone.
    static SDL_Event key(SDL_Scancode sc, Uint8 repeat = 0, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return e;
    }
    // SDL gives finger positions as fractions of the window, 0 to 1, not pixels. The default touch
    // id stands for a real touch device; passing SDL_MOUSE_TOUCHID poses as a touch made from the
    // mouse.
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
    // The layer is opaque, so the pixel read back must be exactly its colour, with nothing of the
    // clear colour blended in.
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

// A batch SDL refuses (here a texture coordinate a hair past the edge, as rounding once made
// them) is counted and said in the log, once, with what was refused; it is no draw call.
TEST_F(SdlBackendTest, RefusedBatchesAreLoggedOnceAndNotCounted) {
    auto* device = static_cast<SdlRenderDevice*>(m_backend->renderDevice());
    Image img;
    img.width = img.height = 4;
    img.rgba.assign(4 * 4 * 4, 255);
    TextureHandle t = device->createTexture(img);
    ASSERT_NE(t, 0u);
    const Color4B white(255, 255, 255, 255);
    // About 0.0000038 past the edge, which on a texture 4 texels wide is some 0.000015 of a texel:
    // invisible, yet enough for SDL to refuse the whole batch.
    const float u1 = 1.0000038f;
    const Vertex quad[4] = {
        {0, 0, white, 0, 0}, {8, 0, white, u1, 0}, {0, 8, white, 0, 1}, {8, 8, white, u1, 1}};
    // Two triangles, 0-1-2 and 1-3-2, sharing the diagonal from the top right to the bottom left
    // corner.
    const int idx[6] = {0, 1, 2, 1, 3, 2};
    device->beginFrame(Color4B(0, 0, 0, 255));
    // Taken after beginFrame and compared after endFrame, so the check covers the two refused
    // batches and whatever ending the frame does.
    const uint64_t calls = device->geometryCalls();
    ::testing::internal::CaptureStderr();
    // The same batch goes in twice, to tell the counter from the log: failedDraws must reach 2
    // while the message appears a single time.
    device->drawGeometry(t, quad, 4, idx, 6);
    device->drawGeometry(t, quad, 4, idx, 6);
    const std::string log = ::testing::internal::GetCapturedStderr();
    device->endFrame();
    EXPECT_EQ(device->failedDraws(), 2u);
    EXPECT_EQ(device->geometryCalls(), calls);
    const size_t at = log.find("was not drawn");
    ASSERT_NE(at, std::string::npos) << log;
    // Searching on from one character past the first hit finds a second message if there is one.
    EXPECT_EQ(log.find("was not drawn", at + 1), std::string::npos) << log;
    EXPECT_NE(log.find("4x4 texture"), std::string::npos) << log;
    EXPECT_NE(log.find("uv"), std::string::npos) << log;

    Vertex inside[4];
    std::copy(quad, quad + 4, inside);
    // Vertices 1 and 3 are the right-hand corners. Exactly 1 is still a valid coordinate, so the
    // quad is now accepted.
    inside[1].u = inside[3].u = 1;
    device->beginFrame(Color4B(0, 0, 0, 255));
    device->drawGeometry(t, inside, 4, idx, 6);
    device->endFrame();
    EXPECT_EQ(device->failedDraws(), 2u);
    // One above the count taken before the refusals: they added nothing, and the counter runs on
    // into the next frame instead of starting again.
    EXPECT_EQ(device->geometryCalls(), calls + 1);
    device->destroyTexture(t);
}

// Textures are kept in the window surface's channel order; pictures made in memory and files
// decoded straight into a texture keep their colours.
TEST_F(SdlBackendTest, TexturesKeepTheirColoursInTheWindowsFormat) {
    Director* d = Director::getInstance();
    d->setBackend(m_backend.get());
    // The design size equals the window size, so one design unit is one pixel. The sprites sit at
    // half the height, 320 of 640, where it makes no difference whether y is counted from the top
    // or the bottom.
    d->setDesignResolutionSize(360, 640, ResolutionPolicy::EXACT_FIT);
    // Makes an opaque 8 by 8 picture of one colour, 64 pixels of four bytes.
    auto solid = [](uint8_t r, uint8_t g, uint8_t b) {
        Image img;
        img.width = img.height = 8;
        for (int i = 0; i < 64; ++i) img.rgba.insert(img.rgba.end(), {r, g, b, 255});
        return img;
    };
    const std::string file = ::testing::TempDir() + "window_format.png";
    // The file and the in-memory picture have red and blue exchanged, 250,20,5 against 5,20,250.
    // If either path mixed up the channel order, its pixel would read as the other picture's
    // colour.
    ASSERT_TRUE(SdlImageCodec::savePng(solid(250, 20, 5), file));
    // Decoded on a worker straight into its texture.
    Texture2D* decoded = TextureCache::getInstance()->addImages({file})[0];
    Texture2D* made = Texture2D::createWithImage(solid(5, 20, 250));
    ASSERT_NE(decoded, nullptr);
    ASSERT_NE(made, nullptr);
    Scene* scene = Scene::create();
    Sprite* a = Sprite::createWithTexture(decoded);
    a->setPosition(Vec2(100, 320));
    Sprite* b = Sprite::createWithTexture(made);
    b->setPosition(Vec2(200, 320));
    scene->addChild(a);
    scene->addChild(b);
    d->runWithScene(scene);
    d->step(1 / 60.f);
    Image img;
    ASSERT_TRUE(m_backend->renderDevice()->readPixels(img));
    const uint8_t* p = img.pixel(100, 320);
    EXPECT_EQ(p[0], 250);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 5);
    p = img.pixel(200, 320);
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 250);
    std::remove(file.c_str());
}

// One press is followed from hover to release on the same backend, and the ignored events are
// slipped in while the left button is held, when a mistake would disturb the running touch.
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
    // A right press during the drag must neither begin a second touch nor end the first.
    EXPECT_TRUE(feed(mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT)).empty());
    // SDL also reports touches as mouse events, marked with SDL_TOUCH_MOUSEID. They are dropped,
    // or one finger would count twice, as a finger and as the mouse.
    EXPECT_TRUE(feed(mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)).empty());
    // The left release still ends the touch, which shows that the two ignored presses left the
    // held state alone.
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
    // Id 0 belongs to the mouse, so a finger must get another one, and two fingers down together
    // must differ from each other.
    EXPECT_NE(a[0].id, 0);
    EXPECT_NE(a[0].id, b[0].id);
    // The fractions are scaled by the window size: 0.5 * 360 = 180 and 0.25 * 640 = 160.
    EXPECT_FLOAT_EQ(a[0].x, 180);
    EXPECT_FLOAT_EQ(a[0].y, 160);
    auto am = feed(finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f));
    ASSERT_EQ(am.size(), 1u);
    // The engine id given at the press is looked up again by SDL's finger id, so motion and
    // release carry the same id as the press.
    EXPECT_EQ(am[0].id, a[0].id);
    auto au = feed(finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
    ASSERT_EQ(au.size(), 1u);
    EXPECT_EQ(au[0].type, InputEvent::TouchEnded);
    EXPECT_EQ(au[0].id, a[0].id);
    EXPECT_TRUE(feed(finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f)).empty());  // ended already
    // The counterpart of the synthetic mouse check: a touch that SDL made from the mouse is
    // ignored, since the mouse event itself already gives the touch.
    EXPECT_TRUE(feed(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)).empty());
}

TEST_F(SdlBackendTest, BackgroundAndForegroundOncePerTransition) {
    // The rows are one continuous run, not separate cases. Losing focus already sends the game to
    // the background, so minimising and hiding after it add nothing; the first sign of return
    // brings it back and the later ones are silent. The last two rows start a second cycle with
    // other events than the first.
    struct Step {
        Uint8 event;
        // An int and not the event enum, so that -1 can stand for no event.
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
    // The system's back key counts as a press just like Escape.
    ASSERT_EQ(feed(key(SDL_SCANCODE_AC_BACK)).size(), 1u);
    EXPECT_TRUE(feed(key(SDL_SCANCODE_ESCAPE, 1)).empty());  // auto-repeat is one press
    // Text keys only while a field takes text.
    EXPECT_TRUE(feed(key(SDL_SCANCODE_RETURN)).empty());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "\xe7\x86\x8a", sizeof text.text.text);
    // SDL may deliver text while no field is active; without the flag it is dropped, and the same
    // event passes once the flag is set below.
    EXPECT_TRUE(feed(text).empty());
    m_backend->setTextInputActive(true);
    auto t = feed(text);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].type, InputEvent::TextInput);
    // The UTF-8 bytes must arrive unchanged, as one event and not one per byte.
    EXPECT_EQ(t[0].text, "\xe7\x86\x8a");
    EXPECT_EQ(feed(key(SDL_SCANCODE_RETURN))[0].type, InputEvent::KeyReturn);
    // Unlike Escape, a repeated Backspace goes through, so holding the key goes on deleting.
    EXPECT_EQ(feed(key(SDL_SCANCODE_BACKSPACE, 1))[0].type, InputEvent::KeyBackspace);
    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    SDL_strlcpy(edit.edit.text, "ni", sizeof edit.edit.text);
    auto e = feed(edit);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].type, InputEvent::TextEditing);
    EXPECT_EQ(e[0].text, "ni");
    m_backend->setTextInputActive(false);
    // Switching text input off closes the gate again for the very key that passed before.
    EXPECT_TRUE(feed(key(SDL_SCANCODE_BACKSPACE)).empty());
}

// A window of any shape shows the game's frame at its design aspect, centred and whole, and
// window points land on the design points drawn under them.
struct WindowCase {
    int w, h;
};

// Fixture for windows whose shape differs from the game's. The window size is the test parameter,
// so every TEST_P below runs once for each size listed at INSTANTIATE_TEST_SUITE_P.
class LetterboxedWindowTest : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        // The last two arguments are the design size whose aspect the frame keeps. SdlBackendTest
        // leaves them out and gets a frame as large as its window.
        m_backend = SdlBackend::create(GetParam().w, GetParam().h, "test", true, &error, 640, 1136);
        ASSERT_NE(m_backend, nullptr) << error;
    }
    void TearDown() override {
        Director::destroyInstance();
        m_backend.reset();
    }
    std::unique_ptr<SdlBackend> m_backend;
};

TEST_P(LetterboxedWindowTest, FrameKeepsTheDesignAspectCentredAndWhole) {
    const WindowCase c = GetParam();
    PixelRect f = m_backend->getFrameRect();
    // The frame size the game sees is the letterboxed rectangle, not the window.
    EXPECT_EQ(m_backend->getFrameSize(), Size(float(f.w), float(f.h)));
    // Square design units: the two scales agree to within one pixel over the frame.
    EXPECT_NEAR(f.w * 1136.0 / 640.0, f.h, 1.0) << f.w << "x" << f.h;
    // As large as fits: it touches both sides of one axis.
    EXPECT_TRUE(f.w == c.w || f.h == c.h);
    EXPECT_GE(f.x, 0);
    EXPECT_GE(f.y, 0);
    EXPECT_LE(f.x + f.w, c.w);
    EXPECT_LE(f.y + f.h, c.h);
    // An odd remainder cannot be split evenly, so the margins may differ by one. At 800 by 800 the
    // frame is 451 wide and starts at 174, which leaves 175 on the right.
    EXPECT_LE(std::abs((c.w - f.x - f.w) - f.x), 1);
    EXPECT_LE(std::abs((c.h - f.y - f.h) - f.y), 1);
}

TEST_P(LetterboxedWindowTest, DrawsTheFrameInsideAndSceneryRoundIt) {
    const WindowCase c = GetParam();
    Image scenery;
    scenery.width = scenery.height = 4;
    scenery.rgba.assign(4 * 4 * 4, 0);
    // The buffer starts as transparent black; setting green and alpha gives opaque green, which
    // has no red and so cannot be mistaken for the game's layer.
    for (size_t i = 0; i < scenery.rgba.size(); i += 4) {
        scenery.rgba[i + 1] = 160;
        scenery.rgba[i + 3] = 255;
    }
    m_backend->setSurround(scenery);
    Director* d = Director::getInstance();
    d->setBackend(m_backend.get());
    d->setDesignResolutionSize(640, 1136, ResolutionPolicy::FIXED_WIDTH);
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(200, 100, 50, 255)));
    d->runWithScene(scene);
    d->step(1 / 60.f);
    Image img;
    ASSERT_TRUE(m_backend->renderDevice()->readPixels(img));
    ASSERT_EQ(img.width, c.w);
    ASSERT_EQ(img.height, c.h);
    PixelRect f = m_backend->getFrameRect();
    // The frame's four corners are the game's; just outside them is the scenery.
    const int inset = 2;
    for (int cx : {f.x + inset, f.x + f.w - 1 - inset})
        for (int cy : {f.y + inset, f.y + f.h - 1 - inset}) {
            const uint8_t* p = img.pixel(cx, cy);
            EXPECT_EQ(p[0], 200) << cx << "," << cy;
            EXPECT_EQ(p[2], 50) << cx << "," << cy;
        }
    // Ten pixels out lies beyond the six-pixel shadow. The check needs a margin that wide, so the
    // window with the frame's own shape takes neither this branch nor the next.
    if (f.x >= 10) {
        const uint8_t* p = img.pixel(f.x - 10, c.h / 2);
        EXPECT_LT(p[0], 40);
        EXPECT_GT(p[1], 100);
    }
    if (f.y >= 10) {
        const uint8_t* p = img.pixel(c.w / 2, f.y - 10);
        EXPECT_LT(p[0], 40);
        EXPECT_GT(p[1], 100);
    }
}

// The surround is the scenery with a shadow that darkens it more the nearer the frame, for six
// pixels; it is drawn from a copy made once per window size, and a new size makes it afresh.
TEST_P(LetterboxedWindowTest, ShadowRingsTheFrameAndTheSurroundFollowsTheWindowSize) {
    Image scenery;
    scenery.width = scenery.height = 4;
    scenery.rgba.assign(4 * 4 * 4, 0);
    for (size_t i = 0; i < scenery.rgba.size(); i += 4) {
        scenery.rgba[i + 1] = 160;
        scenery.rgba[i + 3] = 255;
    }
    m_backend->setSurround(scenery);
    Director* d = Director::getInstance();
    d->setBackend(m_backend.get());
    d->setDesignResolutionSize(640, 1136, ResolutionPolicy::FIXED_WIDTH);
    Scene* scene = Scene::create();
    LayerColor* layer = LayerColor::create(Color4B(200, 100, 50, 255));
    scene->addChild(layer);
    d->runWithScene(scene);
    auto* device = static_cast<SdlRenderDevice*>(m_backend->renderDevice());
    // The second pass runs in the window turned on its side, 1280 by 720 becoming 720 by 1280 for
    // example, to show that a surround kept for the old size is not used for the new one.
    for (int size = 0; size < 2; ++size) {
        Image first, again;
        d->step(1 / 60.f);
        ASSERT_TRUE(device->readPixels(first));
        // Nothing in the scene has changed since the last step, so the frame is invalidated to
        // have it drawn again, this time with the kept copy of the surround.
        device->invalidateFrame();
        d->step(1 / 60.f);
        ASSERT_TRUE(device->readPixels(again));
        EXPECT_EQ(first.rgba, again.rgba) << "the kept surround differs from the first one drawn";
        PixelRect f = m_backend->getFrameRect();
        // The whole frame changes: drawn whole again over the margins it left, which stay.
        layer->setColor(Color3B(10, 100, 50));
        d->step(1 / 60.f);
        ASSERT_TRUE(device->readPixels(again));
        EXPECT_EQ(again.pixel(f.x + f.w / 2, f.y + f.h / 2)[0], 10);
        int changedOutside = 0;
        // Compares all four bytes of every pixel outside the frame rectangle, whose right and
        // bottom edges are exclusive.
        for (int y = 0; y < again.height; ++y)
            for (int x = 0; x < again.width; ++x)
                if ((x < f.x || x >= f.x + f.w || y < f.y || y >= f.y + f.h) &&
                    std::memcmp(again.pixel(x, y), first.pixel(x, y), 4) != 0)
                    ++changedOutside;
        EXPECT_EQ(changedOutside, 0) << "the surround changed under a frame drawn again";
        // The next pass reads its first picture before it changes the colour, and expects red 200
        // in the frame, so the original colour has to be back by then.
        layer->setColor(Color3B(200, 100, 50));
        // Along the widest margin, going out from the frame's edge.
        const bool sideways = f.x >= 8;
        // Counts outward from the frame: out = 1 is the last margin pixel before it, and out = 0
        // would already be the frame's own first pixel. It reads the picture taken before the
        // colour change.
        auto green = [&](int out) {
            const int x = sideways ? f.x - out : first.width / 2;
            const int y = sideways ? first.height / 2 : f.y - out;
            return int(first.pixel(x, y)[1]);
        };
        if (sideways || f.y >= 8) {
            // Seven pixels out is past the last ring, so the scenery's own green comes through
            // undimmed.
            EXPECT_EQ(green(7), 160);
            EXPECT_EQ(green(8), 160);
            // Strictly brighter with each step outward. A blend leaves 241/255 of the colour, so
            // six of them bring 160 down to about 114 right beside the frame.
            for (int out = 1; out < 7; ++out) EXPECT_LT(green(out), green(out + 1)) << out << " pixels out";
            // Six blends of 14/255 black.
            EXPECT_NEAR(green(1), 160 * std::pow(241.0 / 255.0, 6), 3);
            // The rings do not reach into the frame.
            const int x = sideways ? f.x : first.width / 2, y = sideways ? first.height / 2 : f.y;
            EXPECT_EQ(first.pixel(x, y)[0], 200);
        }
        // Another window size: frame and surround follow it.
        SDL_SetWindowSize(m_backend->window(), GetParam().h, GetParam().w);
        // The size change is handed to translate directly, which is how the backend hears of it
        // here; the engine events that come out are of no interest.
        SDL_Event resized{};
        resized.type = SDL_WINDOWEVENT;
        resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        std::vector<InputEvent> ignored;
        m_backend->translate(resized, ignored);
    }
}

TEST_P(LetterboxedWindowTest, WindowPointsLandOnTheDesignPointsUnderThem) {
    Director* d = Director::getInstance();
    d->setBackend(m_backend.get());
    d->setDesignResolutionSize(640, 1136, ResolutionPolicy::FIXED_WIDTH);
    PixelRect f = m_backend->getFrameRect();
    // The dummy driver's drawable is the window, so window points are drawable pixels.
    const Vec2 points[] = {{60, 98}, {320, 568}, {590, 700}, {40, 1100}};
    for (Vec2 design : points) {
        // The round trip goes from design point to frame pixel to window pixel, then back through
        // translate and convertToGL. At 800 by 800 the scale is 451/640, so design x 60 becomes
        // 42.3 in the frame and 216 in the window; translate takes off 174, and 42 converts back
        // to about 59.6.
        Vec2 inFrame = d->convertToUI(design);
        SDL_Event down{};
        down.type = SDL_MOUSEBUTTONDOWN;
        down.button.button = SDL_BUTTON_LEFT;
        down.button.x = int(std::lround(f.x + inFrame.x));
        down.button.y = int(std::lround(f.y + inFrame.y));
        std::vector<InputEvent> out;
        m_backend->translate(down, out);
        ASSERT_EQ(out.size(), 1u);
        Vec2 back = d->convertToGL(Vec2(out[0].x, out[0].y));
        // Within a pixel's worth of design points.
        float tolerance = 1.5f * 640.0f / float(f.w);
        // At 800 by 800 the tolerance is 1.5 * 640 / 451, about 2.1 design points, while rounding
        // to a whole pixel costs at most half a pixel, about 0.7 points.
        EXPECT_NEAR(back.x, design.x, tolerance);
        EXPECT_NEAR(back.y, design.y, tolerance);
        // The points share one backend, so the button is released before the next press begins a
        // new touch.
        SDL_Event up = down;
        up.type = SDL_MOUSEBUTTONUP;
        // Emptied so that the size check counts the release alone.
        out.clear();
        m_backend->translate(up, out);
        ASSERT_EQ(out.size(), 1u);
    }
}

TEST_P(LetterboxedWindowTest, PressesOnTheSceneryTouchNothingAndDragsStopAtTheEdge) {
    PixelRect f = m_backend->getFrameRect();
    const WindowCase c = GetParam();
    auto press = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        std::vector<InputEvent> out;
        m_backend->translate(e, out);
        return out;
    };
    bool sideBars = f.x > 0;
    // The middle of the left or the top margin. At 800 by 800 that is x = 174 / 2 = 87 and y =
    // 400.
    int ox = sideBars ? f.x / 2 : c.w / 2, oy = sideBars ? c.h / 2 : f.y / 2;
    if (f.x == 0 && f.y == 0) {
        // The window has the frame's own shape: there is no scenery to press.
        EXPECT_EQ(f.w, c.w);
        EXPECT_EQ(f.h, c.h);
        return;
    }
    EXPECT_TRUE(press(SDL_MOUSEBUTTONDOWN, ox, oy).empty());
    // The press began no touch, so its release has none to end.
    EXPECT_TRUE(press(SDL_MOUSEBUTTONUP, ox, oy).empty());
    ASSERT_EQ(press(SDL_MOUSEBUTTONDOWN, f.x + f.w / 2, f.y + f.h / 2).size(), 1u);
    // A drag that began inside the frame keeps its touch over the scenery, with its position held
    // to the frame's edge.
    auto moved = press(SDL_MOUSEMOTION, ox, oy);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_GE(moved[0].x, 0);
    EXPECT_GE(moved[0].y, 0);
    // Strictly below the width: the held position is still a pixel of the frame, at most f.w - 1.
    EXPECT_LT(moved[0].x, float(f.w));
    EXPECT_LT(moved[0].y, float(f.h));
    auto up = press(SDL_MOUSEBUTTONUP, ox, oy);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].type, InputEvent::TouchEnded);
    // Fingers (normalised to the window) likewise: one on the scenery is no touch, one on the
    // frame lands at its frame pixel.
    auto finger = [&](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 5;
        e.tfinger.touchId = 1;
        // Dividing by the window size gives SDL's fractions, so the tests can name finger
        // positions in window pixels.
        e.tfinger.x = x / float(c.w);
        e.tfinger.y = y / float(c.h);
        std::vector<InputEvent> out;
        m_backend->translate(e, out);
        return out;
    };
    EXPECT_TRUE(finger(SDL_FINGERDOWN, float(ox), float(oy)).empty());
    EXPECT_TRUE(finger(SDL_FINGERUP, float(ox), float(oy)).empty());
    auto down = finger(SDL_FINGERDOWN, float(f.x + 30), float(f.y + 40));
    ASSERT_EQ(down.size(), 1u);
    // The window position less the frame's origin gives the frame pixel back. The half pixel
    // allows for float rounding in the division and the scaling.
    EXPECT_NEAR(down[0].x, 30, 0.5);
    EXPECT_NEAR(down[0].y, 40, 0.5);
    // Lifting over the scenery must still end the touch, or the game would keep a finger that is
    // no longer there.
    auto lifted = finger(SDL_FINGERUP, float(ox), float(oy));
    ASSERT_EQ(lifted.size(), 1u);
    EXPECT_EQ(lifted[0].type, InputEvent::TouchEnded);
}

// The sizes cover each kind of margin: the first three have it at the sides, 640 by 1136 has none,
// and 451 by 2000 has it above and below.
INSTANTIATE_TEST_SUITE_P(Windows, LetterboxedWindowTest,
                         ::testing::Values(WindowCase{800, 800}, WindowCase{1280, 720},
                                           WindowCase{1536, 2048}, WindowCase{640, 1136},
                                           WindowCase{451, 2000}),
                         [](const ::testing::TestParamInfo<WindowCase>& i) {
                             // Names the cases after their size, such as 800x800; gtest accepts
                             // only letters, digits and underscores here.
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

// The scenery given as a file is decoded only for a window that shows some of it: one of nearly
// the frame's aspect (a pixel of margin) never holds its pixels, a wide one draws it.
TEST(LetterboxScenery, IsDecodedOnlyWhereAWindowShowsIt) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Image green;
    green.width = green.height = 4;
    green.rgba.assign(4 * 4 * 4, 0);
    for (size_t i = 0; i < green.rgba.size(); i += 4) green.rgba[i + 1] = green.rgba[i + 3] = 255;
    const std::string file = ::testing::TempDir() + "scenery.png";
    std::vector<uint8_t> png;
    {
        SdlImageCodec::savePng(green, file);
        FILE* f = std::fopen(file.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // The character is kept in an int so that a byte of 255 is not taken for EOF. The file is
        // read back because setSurroundPicture takes the encoded PNG, not pixels.
        for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) png.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    const struct {
        int w, h;
        bool shown;
    } cases[] = {{450, 800, false}, {800, 800, true}};
    for (const auto& c : cases) {
        std::string error;
        auto backend = SdlBackend::create(c.w, c.h, "test", true, &error, 640, 1136);
        ASSERT_NE(backend, nullptr) << error;
        backend->setSurroundPicture(png);
        auto* device = static_cast<SdlRenderDevice*>(backend->renderDevice());
        // Counted before anything is drawn, so a decoded scenery shows up as exactly one more live
        // texture after the step.
        const size_t before = device->liveTextures();
        Director* d = Director::getInstance();
        d->setBackend(backend.get());
        d->setDesignResolutionSize(640, 1136, ResolutionPolicy::FIXED_WIDTH);
        d->runWithScene(Scene::create());
        d->step(1 / 60.f);
        EXPECT_EQ(device->liveTextures(), before + (c.shown ? 1 : 0)) << c.w << "x" << c.h;
        Image img;
        ASSERT_TRUE(device->readPixels(img));
        if (c.shown) {
            // Two pixels from the window's left edge is deep in the 174-pixel margin, far from the
            // shadow, so the green is at full strength.
            EXPECT_EQ(img.pixel(2, c.h / 2)[1], 255);
        }
        // The backend dies at the end of each round, so the Director holding a raw pointer to it
        // has to go first.
        Director::destroyInstance();
    }
}

TEST(Letterbox, FitsTheAspectAndFillsWithout) {
    // The height limits the frame: 800 * 640 / 1136 = 450.7 rounds to 451, and the left margin is
    // 349 / 2, rounded down to 174.
    EXPECT_EQ(letterbox(800, 800, 640, 1136), (PixelRect{174, 0, 451, 800}));
    EXPECT_EQ(letterbox(1536, 2048, 640, 1136), (PixelRect{191, 0, 1154, 2048}));
    EXPECT_EQ(letterbox(1280, 720, 640, 1136), (PixelRect{437, 0, 406, 720}));
    // Here the width limits the frame, and (2000 - 1136) / 2 = 432 is left above it.
    EXPECT_EQ(letterbox(640, 2000, 640, 1136), (PixelRect{0, 432, 640, 1136}));
    // With no design size there is no aspect to keep, and the frame fills the window.
    EXPECT_EQ(letterbox(300, 200, 0, 0), (PixelRect{0, 0, 300, 200}));
    // A window without width gives an empty frame at the origin.
    EXPECT_EQ(letterbox(0, 200, 640, 1136), (PixelRect{0, 0, 0, 200}));
    float fx = 0, fy = 0;
    PixelRect r{175, 0, 451, 800};
    EXPECT_TRUE(windowToFrame(r, 175, 10, fx, fy));
    EXPECT_FLOAT_EQ(fx, 0);
    // Outside the frame the result is false, but the outputs are still written, clamped to the
    // nearest frame pixel: 10 - 175 is negative and becomes 0. A drag that leaves the frame needs
    // that position.
    EXPECT_FALSE(windowToFrame(r, 10, 10, fx, fy));
    EXPECT_FLOAT_EQ(fx, 0);
    EXPECT_FALSE(windowToFrame(r, 700, 900, fx, fy));
    // 700 - 175 = 525 is past the right edge and is held to 450, the last column of 451; likewise
    // 900 is held to 799.
    EXPECT_FLOAT_EQ(fx, 450);
    EXPECT_FLOAT_EQ(fy, 799);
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
    // Without offscreen drawing the headless backend still starts but has no render device, so
    // callers must be ready for null.
    EXPECT_EQ(createBackend(headless, &error)->renderDevice(), nullptr);

    // An unknown driver name makes SDL's video start-up fail, which stands in for a machine
    // without a display. The refusal must then point the user to the headless option.
    setenv("SDL_VIDEODRIVER", "no_such_video_driver", 1);
    BackendOptions window;
    EXPECT_EQ(createBackend(window, &error), nullptr);
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    // The environment belongs to the whole process, so the working driver is put back for the
    // window below and for tests that run later.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto w = createBackend(window, &error);
    ASSERT_NE(w, nullptr) << error;
    EXPECT_FALSE(w->isHeadless());
    EXPECT_GT(w->getFrameSize().width, 0);
}

// GL_RENDERER strings as drivers report them: CPU rasterisers give the window to the software
// renderer, GPUs keep the accelerated one.
TEST(SdlRendererChoice, TellsEmulatedGlFromAGpu) {
    // The words LLVM and Mesa occur in rows of both kinds, so neither can decide the matter on its
    // own; the choice must rest on the rasteriser's own name.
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
