// The HUD reads cleanly where the game puts its pieces (design units, which every frame size
// scales alike on each axis): in both modes the numbers stand on the baseline of their
// captions, inside an opaque plate; the level banner reads "Level 1" and "Go!" on one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "AssetFiles.h"
#include "ColorViews.h"

using namespace assettest;

namespace {

// Rows (from the top) of the first and last mostly opaque pixel of an image region, and the
// columns likewise; -1 when there is none.
struct Ink {
    int top = -1, bottom = -1, left = -1, right = -1;
};
Ink inkOf(const Image& img, int x0, int y0, int w, int h) {
    Ink k;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (img.rgba[(size_t(y) * img.width + x) * 4 + 3] >= 128) {
                if (k.top < 0) k.top = y - y0;
                k.bottom = y - y0;
                k.left = k.left < 0 ? x - x0 : std::min(k.left, x - x0);
                k.right = std::max(k.right, x - x0);
            }
    return k;
}

// A digit of a bitmap font: where its ink lies, as heights above the label's bottom edge (a
// one-line label is lineHeight high), its ink width, and the font's line height and advance.
struct DigitInk {
    double bottom = 0, top = 0, width = 0, lineHeight = 0, advance = 0;
};
DigitInk digitInk(const std::string& font, char c) {
    Fnt fnt;
    std::string error;
    Image page;
    DigitInk d;
    if (!readFnt(resourcesDir() + "/" + font + ".fnt", fnt, error) ||
        !readPng(resourcesDir() + "/" + fnt.page, page))
        return d;
    const Glyph& g = fnt.chars[int(c)];
    Ink k = inkOf(page, g.x, g.y, g.width, g.height);
    d.bottom = fnt.lineHeight - (g.yoffset + k.bottom + 1);
    d.top = fnt.lineHeight - (g.yoffset + k.top);
    d.width = k.right - k.left + 1;
    d.lineHeight = fnt.lineHeight;
    d.advance = g.xadvance;
    return d;
}

// Where the game places the HUD (design units): a caption frame's left end and bottom, its
// number's label (anchored at its left bottom, or at its right and middle), and the panel.
struct HudCase {
    const char* caption;
    const char* font;
    const char* panel;
    double panelBottom, captionLeftX, captionBottom;
    double labelX, labelY, anchorY;
    bool labelRightAligned;
    double captionMinX;  // the caption's ink starts right of this (the plate's end, a head)
};
const HudCase kHud[] = {
    {"classic_level", "level_number", "classic_bg2.png", 790, 100, 803, 230, 828, 0, false, 96},
    {"classic_score", "point_number", "classic_bg2.png", 790, 290, 803, 410, 828, 0, false, 96},
    // Versus: captions after the heads (56 wide, at 45 and 540), scores ending at 280 and 540.
    {"challenge_my_score", "point_number", "classic_bg3.png", 792, 105, 840, 280, 838, 0.5, true, 101},
    {"challenge_rival_score", "point_number", "classic_bg3.png", 792, 375, 840, 540, 838, 0.5, true, 360},
};

class HudLayout : public ::testing::TestWithParam<const char*> {};

TEST_P(HudLayout, NumbersStandOnTheirCaptionsBaselineInsideAnOpaquePlate) {
    const std::string lang = GetParam();
    for (const HudCase& c : kHud) {
        Image panel, cap;
        ASSERT_TRUE(readFrame("common2", c.panel, panel)) << c.panel;
        ASSERT_TRUE(readFrame("lang_" + lang, std::string(c.caption) + ".png", cap)) << c.caption;
        Ink ci = inkOf(cap, 0, 0, cap.width, cap.height);
        ASSERT_GE(ci.bottom, 0) << c.caption;
        // The caption's ink ends inside its frame, not cut off at the frame's bottom.
        EXPECT_LT(ci.bottom, cap.height - 1) << lang << " " << c.caption << " is cut off at its bottom";
        double captionInkBottom = c.captionBottom + (cap.height - 1 - ci.bottom);
        double captionInkLeft = c.captionLeftX + ci.left;
        double captionInkRight = c.captionLeftX + ci.right;
        for (char digit : std::string("0123456789")) {
            DigitInk d = digitInk(c.font, digit);
            ASSERT_GT(d.lineHeight, 0) << c.font;
            const double labelBottom = c.labelY - c.anchorY * d.lineHeight;
            double numberInkBottom = labelBottom + d.bottom;
            // Latin captions share the digits' baseline; Chinese characters sit on it too, to
            // within their own slightly lower ink.
            double tolerance = lang == "en" ? 2.5 : 4;
            EXPECT_NEAR(numberInkBottom, captionInkBottom, tolerance)
                << lang << " " << c.caption << ": digit " << digit << " is off the caption's baseline";
            // The plate holds the number: going up the panel from the baseline at one of the
            // number's columns, the plate's border comes only above the digit's ink.
            int px = int(c.labelRightAligned ? c.labelX - d.advance / 2 : c.labelX + 4);
            int row = int(panel.height - (numberInkBottom - c.panelBottom));
            while (row > 0) {
                const unsigned char* p = &panel.rgba[(size_t(row) * panel.width + px) * 4];
                if (toLab(toLinear(p[0], p[1], p[2])).L < 80) break;
                --row;
            }
            double plateInnerTop = c.panelBottom + (panel.height - row);
            EXPECT_LT(labelBottom + d.top + 1, plateInnerTop)
                << c.caption << ": digit " << digit << " reaches the top edge of its plate";
        }
        // The caption leaves room for its number: a score right-aligned at the caption's side
        // may have four digits before it reaches the caption.
        DigitInk eight = digitInk(c.font, '8');
        double numberLeft = c.labelRightAligned ? c.labelX - 4 * eight.advance : c.labelX;
        EXPECT_LT(captionInkRight, numberLeft) << lang << " " << c.caption << " runs into its number";
        EXPECT_GT(captionInkLeft, c.captionMinX + 4) << lang << " " << c.caption;
    }
}

TEST(HudPlate, IsOpaqueAndPlain) {
    // The plates' inside, design y 822 to 878 (bottoms at 790 and 792), in the columns where the
    // captions and numbers go: nothing of the grove behind shows through, only the plate's own
    // soft gradient.
    struct Plate {
        const char* panel;
        double bottom;
        int x0, x1;
    } plates[] = {{"classic_bg2.png", 790, 130, 590},
                  {"classic_bg3.png", 792, 100, 276},
                  {"classic_bg3.png", 792, 364, 540}};
    for (const Plate& pl : plates) {
        Image panel;
        ASSERT_TRUE(readFrame("common2", pl.panel, panel));
        Lab lightest{0, 0, 0}, darkest{100, 0, 0};
        for (double y = 822; y <= 878; y += 2)
            for (int x = pl.x0; x <= pl.x1; x += 4) {
                int py = int(panel.height - (y - pl.bottom));
                const unsigned char* p = &panel.rgba[(size_t(py) * panel.width + x) * 4];
                ASSERT_EQ(p[3], 255) << pl.panel << " " << x << "," << y;
                Lab c = toLab(toLinear(p[0], p[1], p[2]));
                if (c.L > lightest.L) lightest = c;
                if (c.L < darkest.L) darkest = c;
            }
        EXPECT_LT(deltaE(lightest, darkest), 10)
            << pl.panel << ": the plate is not plain: something shows through";
    }
}

TEST(PropsBar, EndsAndBottomAreFinishedEdges) {
    // Wherever the frame stops (a phone's edge, the window's scenery round the frame) the plank
    // ends in a dark edge of its own, as its bottom does, not in a cut through the light wood.
    Image bar;
    ASSERT_TRUE(readFrame("common2", "challenge_props_back.png", bar));
    auto L = [&](int x, int y) {
        const unsigned char* p = &bar.rgba[(size_t(y) * bar.width + x) * 4];
        return toLab(toLinear(p[0], p[1], p[2])).L;
    };
    const int mid = bar.height * 2 / 3;
    const double wood = L(bar.width / 2 + 40, mid);
    for (int x : {1, bar.width - 2}) EXPECT_LT(L(x, mid), wood - 15) << "end at x " << x;
    for (int x : {bar.width / 4, bar.width / 2 + 40})
        EXPECT_LT(L(x, bar.height - 1), wood - 15) << "bottom at x " << x;
}

TEST_P(HudLayout, TheLevelBannerReadsLevelNumberThenGo) {
    const std::string lang = GetParam();
    // In the banner's own units: "Level" and "Go!" frames have their bottoms at 50 (left ends at
    // 60 and 300), the number (countdown digits at half size) is centred at 240 with its bottom
    // at 100.
    Image title, go;
    ASSERT_TRUE(readFrame("lang_" + lang, "level_titps_title.png", title));
    ASSERT_TRUE(readFrame("lang_" + lang, "level_tips_start.png", go));
    Ink ti = inkOf(title, 0, 0, title.width, title.height), gi = inkOf(go, 0, 0, go.width, go.height);
    ASSERT_GE(ti.bottom, 0);
    ASSERT_GE(gi.bottom, 0);
    double titleBottom = 50 + (title.height - 1 - ti.bottom), goBottom = 50 + (go.height - 1 - gi.bottom);
    double tolerance = lang == "en" ? 3 : 5;
    for (char digit : std::string("0123456789")) {
        DigitInk d = digitInk("coutdown_number", digit);
        double numberBottom = 100 + d.bottom / 2, numberTop = 100 + d.top / 2;
        EXPECT_NEAR(titleBottom, numberBottom, tolerance)
            << lang << ": \"Level\" and " << digit << " are on two lines";
        EXPECT_NEAR(goBottom, numberBottom, tolerance) << lang << ": \"Go!\" is off the line";
        // One line: "Level" ends before the number and "Go!" starts after it, at its height.
        EXPECT_LT(60 + ti.right, 240 - d.width / 4) << lang << ": \"Level\" runs into " << digit;
        EXPECT_GT(300 + gi.left, 240 + d.width / 4) << lang;
        EXPECT_LT(50 + (title.height - 1 - ti.top), numberTop + 30) << lang;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, HudLayout, ::testing::Values("en", "zh"));

}  // namespace
