// The game screen in desktop windows of other shapes than the game's (under SDL's dummy video
// driver): the window shows the game's frame at its own aspect, whole and centred, with the
// grove round it. The frame inside the window is the very picture a headless run of the frame's
// size draws, so cells stay square and nothing is cut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameScreenTest.h"
#include "ProcessRunner.h"
#include "bamboo/backend/Letterbox.h"
#include "bamboo/backend/headless/HeadlessBackend.h"

namespace {

const std::vector<std::string> kBoard = {".......", ".......", ".......", ".......", ".......",
                                         ".......", "m.....p", "cbm.bmc", "ppcmbcm"};

struct WindowSize {
    int w, h;
};

class WindowScreen : public GameScreenTest, public ::testing::WithParamInterface<WindowSize> {
protected:
    WindowScreen() : GameScreenTest("window_") {}

    static bool loadPng(const std::string& path, bamboo::Image* image) {
        std::ifstream f(path, std::ios::binary);
        if (!f) return false;
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        bamboo::HeadlessBackend codec(1, 1, false);
        return codec.decodeImage(bytes, *image);
    }

    // Runs the restored board for one second at `size`, in the same fixed steps either way,
    // and keeps the last frame. The steps are a tenth of a second: only the last is looked at.
    bool shoot(bool headless, int w, int h, const std::string& png, std::string* err) {
        saveGame(kBoard);
        std::vector<std::string> args = {
            "--scene",    "game",          "--frames",     "10",
            "--dt",       "0.1",           "--size",       std::to_string(w) + "x" + std::to_string(h),
            "--data-dir", m_dir + "/data", "--screenshot", png};
        if (headless) args.insert(args.begin(), "--headless");
        ProcessResult r = runProcess(MOSSBELL_EXE, args, {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"});
        *err = r.err;
        return r.status == 0;
    }
};

TEST_P(WindowScreen, ShowsTheWholeFrameUnstretchedWithSceneryRoundIt) {
    const WindowSize s = GetParam();
    const bamboo::PixelRect f = bamboo::letterbox(s.w, s.h, 640, 1136);
    std::string err;
    const std::string windowPng = m_dir + "/window.png", framePng = m_dir + "/frame.png";
    ASSERT_TRUE(shoot(false, s.w, s.h, windowPng, &err)) << err;
    ASSERT_TRUE(shoot(true, f.w, f.h, framePng, &err)) << err;
    bamboo::Image window, frame;
    ASSERT_TRUE(loadPng(windowPng, &window));
    ASSERT_TRUE(loadPng(framePng, &frame));
    ASSERT_EQ(window.width, s.w);
    ASSERT_EQ(window.height, s.h);
    ASSERT_EQ(frame.width, f.w);
    ASSERT_EQ(frame.height, f.h);
    // The letterbox holds the headless frame pixel for pixel, give or take rounding.
    double diff = 0;
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            const uint8_t* a = window.pixel(f.x + x, f.y + y);
            const uint8_t* b = frame.pixel(x, y);
            for (int c = 0; c < 3; ++c) diff += std::abs(int(a[c]) - int(b[c]));
        }
    diff /= 3.0 * f.w * f.h;
    EXPECT_LT(diff, 2.0) << "the window's frame differs from the game's own frame";
    // Round it: the grove's greens, not an empty black border.
    auto surround = [&](int x, int y) {
        const uint8_t* p = window.pixel(x, y);
        EXPECT_GT(p[1], p[0]) << x << "," << y;
        EXPECT_GT(int(p[0]) + p[1] + p[2], 90) << x << "," << y;
    };
    if (f.x > 8) {
        surround(f.x / 2, s.h / 4);
        surround(s.w - 1 - f.x / 2, s.h * 3 / 4);
    }
    if (f.y > 8) {
        surround(s.w / 4, f.y / 2);
        surround(s.w * 3 / 4, s.h - 1 - f.y / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowScreen,
                         ::testing::Values(WindowSize{800, 800}, WindowSize{1280, 720},
                                           WindowSize{1536, 2048}),
                         [](const ::testing::TestParamInfo<WindowSize>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
