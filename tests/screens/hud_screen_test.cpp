// The game screen's HUD at the frame sizes the screens are tested at, in both modes and both
// languages: in the real picture the numbers stand on their captions' baseline and stay inside
// the plate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "GameScreenTest.h"
#include "ProcessRunner.h"
#include "bamboo/backend/headless/HeadlessBackend.h"

namespace {

struct FrameSize {
    int w, h;
};

// Where a mode's HUD puts its captions and numbers (design x ranges), where its plate starts,
// and a column of the plate with nothing on it.
struct Pair {
    const char* what;
    double captionX0, captionX1, numberX0, numberX1;
};
struct HudMode {
    const char* mode;
    double plateBottom, emptyX;
    std::vector<Pair> pairs;
};
const HudMode kClassic{"classic", 818, 575, {{"level", 100, 224, 228, 286}, {"score", 292, 406, 408, 560}}};
// Versus: the captions start at 105 and 375 after the heads, the scores end at 280 and 540.
const HudMode kVersus{
    "versus", 821, 215, {{"own score", 105, 195, 200, 281}, {"rival score", 375, 465, 470, 539}}};

using HudParam = std::tuple<const HudMode*, const char*, FrameSize>;

class HudScreen : public GameScreenTest, public ::testing::WithParamInterface<HudParam> {
protected:
    HudScreen() : GameScreenTest("hud_") {}

    void SetUp() override {
        GameScreenTest::SetUp();
        const FrameSize s = std::get<2>(GetParam());
        // Four seconds in, once the level banner, which drops in over the HUD, has gone again;
        // stepped a sixth of a second at a time, since only the last frame is looked at.
        const std::string png = m_dir + "/hud.png";
        std::vector<std::string> args = {"--headless",
                                         "--scene",
                                         "game",
                                         "--mode",
                                         std::get<0>(GetParam())->mode,
                                         "--lang",
                                         std::get<1>(GetParam()),
                                         "--frames",
                                         "24",
                                         "--dt",
                                         "0.1666667",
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
    const HudMode& hud = *std::get<0>(GetParam());
    const std::string lang = std::get<1>(GetParam());
    // The plate's top edge, found going up from inside it at a column with nothing on it.
    int probe = column(hud.emptyX), edge = row(850);
    while (edge > 0 && lightness(probe, edge) > 150) --edge;
    ASSERT_GT(edge, row(900)) << "no plate above the HUD's line";
    const int inside = edge + 3, bottom = row(hud.plateBottom);
    const double tolerance = std::max(2.0, 2.5 * m_image.height / 1136.0);
    for (const Pair& p : hud.pairs) {
        auto caption = inkRows(p.captionX0, p.captionX1, inside, bottom);
        auto number = inkRows(p.numberX0, p.numberX1, inside, bottom);
        std::printf("%s %s %dx%d %s: plate edge row %d, caption ink rows %d..%d, number ink rows %d..%d\n",
                    hud.mode, lang.c_str(), m_image.width, m_image.height, p.what, edge, caption.first,
                    caption.second, number.first, number.second);
        ASSERT_GE(caption.second, 0) << p.what << ": no caption drawn";
        ASSERT_GE(number.second, 0) << p.what << ": no number drawn";
        EXPECT_NEAR(number.second, caption.second, tolerance)
            << hud.mode << " " << lang << " " << p.what << ": the number is off its caption's baseline";
        // The line of words stands in the plate's middle, between its top edge and its bottom.
        const int wordsTop = std::min(caption.first, number.first),
                  wordsBottom = std::max(caption.second, number.second);
        EXPECT_NEAR((wordsTop + wordsBottom) / 2.0, (edge + bottom) / 2.0, 2 * tolerance)
            << hud.mode << " " << lang << " " << p.what << ": the words are off the plate's middle";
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

const FrameSize kSizes[] = {{640, 1136}, {720, 1280}, {1536, 2048}, {320, 568}};
std::string hudName(const ::testing::TestParamInfo<HudParam>& i) {
    const FrameSize s = std::get<2>(i.param);
    return std::string(std::get<0>(i.param)->mode) + "_" + std::get<1>(i.param) + "_" + std::to_string(s.w) +
           "x" + std::to_string(s.h);
}

// The classic captions are drawn alike in both languages (the asset tests check each); the
// versus ones are seen in both.
INSTANTIATE_TEST_SUITE_P(Classic, HudScreen,
                         ::testing::Combine(::testing::Values(&kClassic), ::testing::Values("en"),
                                            ::testing::ValuesIn(kSizes)),
                         hudName);
INSTANTIATE_TEST_SUITE_P(Versus, HudScreen,
                         ::testing::Combine(::testing::Values(&kVersus), ::testing::Values("en", "zh"),
                                            ::testing::ValuesIn(kSizes)),
                         hudName);

}  // namespace
