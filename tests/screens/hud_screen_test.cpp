// The game screen's HUD at the frame sizes the screens are tested at: in the real picture the
// level and score numbers stand on their captions' baseline and stay inside the plate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameScreenTest.h"
#include "ProcessRunner.h"
#include "bamboo/backend/headless/HeadlessBackend.h"

namespace {

struct FrameSize {
    int w, h;
};

class HudScreen : public GameScreenTest, public ::testing::WithParamInterface<FrameSize> {
protected:
    HudScreen() : GameScreenTest("hud_") {}

    void SetUp() override {
        GameScreenTest::SetUp();
        const FrameSize s = GetParam();
        // Once the level banner, which drops in over the HUD, has gone again.
        const std::string png = m_dir + "/hud.png";
        std::vector<std::string> args = {"--headless",
                                         "--scene",
                                         "game",
                                         "--frames",
                                         "240",
                                         "--size",
                                         std::to_string(s.w) + "x" + std::to_string(s.h),
                                         "--data-dir",
                                         m_dir + "/data",
                                         "--screenshot",
                                         png};
        ProcessResult r = runProcess(MOSSBELL_EXE, args, {"SDL_AUDIODRIVER=dummy"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::ifstream f(png, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        bamboo::HeadlessBackend codec(1, 1, false);
        ASSERT_TRUE(codec.decodeImage(bytes, m_image));
        ASSERT_EQ(m_image.width, s.w);
        ASSERT_EQ(m_image.height, s.h);
    }

    // Design point (the game layer's, which sits 88 above the scene's bottom) to a pixel row or
    // column of the frame.
    int column(double x) const { return int(std::lround(x * m_image.width / 640.0)); }
    int row(double y) const { return int(std::lround(m_image.height - (y + 88) * m_image.height / 1136.0)); }
    double lightness(int x, int y) const {
        const uint8_t* p = m_image.pixel(x, y);
        return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    }
    // The lowest and highest rows (pixel rows, top-down) of dark outline ink in the columns of
    // design x [x0, x1) between pixel rows [top, bottom).
    std::pair<int, int> inkRows(double x0, double x1, int top, int bottom) const {
        int first = -1, last = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = column(x0); x < column(x1); ++x)
                if (lightness(x, y) < 90) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        return {first, last};
    }

    bamboo::Image m_image;
};

TEST_P(HudScreen, NumbersSitOnTheirCaptionsBaselineInsideThePlate) {
    // The plate's top edge, found going up from inside it at a column with nothing on it.
    int probe = column(575), edge = row(850);
    while (edge > 0 && lightness(probe, edge) > 150) --edge;
    ASSERT_GT(edge, row(900)) << "no plate above the HUD's line";
    const int inside = edge + 3, bottom = row(818);
    struct Pair {
        const char* what;
        double captionX0, captionX1, numberX0, numberX1;
    } pairs[] = {{"level", 100, 224, 228, 286}, {"score", 292, 406, 408, 560}};
    const double tolerance = std::max(2.0, 2.5 * m_image.height / 1136.0);
    for (const Pair& p : pairs) {
        auto caption = inkRows(p.captionX0, p.captionX1, inside, bottom);
        auto number = inkRows(p.numberX0, p.numberX1, inside, bottom);
        std::printf("%dx%d %s: plate edge row %d, caption ink rows %d..%d, number ink rows %d..%d\n",
                    m_image.width, m_image.height, p.what, edge, caption.first, caption.second, number.first,
                    number.second);
        ASSERT_GE(caption.second, 0) << p.what << ": no caption drawn";
        ASSERT_GE(number.second, 0) << p.what << ": no number drawn";
        EXPECT_NEAR(number.second, caption.second, tolerance)
            << p.what << ": the number is off its caption's baseline";
        // Nothing of the number reaches the plate's edge: the edge stays dark all along the
        // number's columns, and the ink starts below it.
        EXPECT_GT(number.first, edge + 1) << p.what;
        for (int x = column(p.numberX0); x < column(p.numberX1); ++x) {
            double darkest = 255;
            for (int y = edge - 2; y <= edge + 2; ++y) darkest = std::min(darkest, lightness(x, y));
            EXPECT_LE(darkest, 150) << p.what << ": the plate's edge is broken at x " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HudScreen,
                         ::testing::Values(FrameSize{640, 1136}, FrameSize{720, 1280}, FrameSize{1536, 2048},
                                           FrameSize{320, 568}),
                         [](const ::testing::TestParamInfo<FrameSize>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

}  // namespace
