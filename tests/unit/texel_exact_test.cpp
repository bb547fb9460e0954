// Pictures drawn near 1:1 land texel for pixel: an upright quad whose size is within a pixel of
// its texels' is moved to whole pixels, so the software rasteriser copies its rows instead of
// stretching 924.9998 of them into 925.
#include <gtest/gtest.h>

#include <algorithm>

#include "bamboo/core/Sprite.h"
#include "bamboo/core/Texture2D.h"
#include "graphics_fixture.h"

using namespace bamboo;
using graphics_test::GraphicsTest;

namespace {

// A sheet whose every texel differs from its neighbours, so a row or column drawn twice or
// skipped shows.
Image patternSheet(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.pixel(x, y);
            p[0] = static_cast<uint8_t>(x * 7 + y * 13);
            p[1] = static_cast<uint8_t>(y * 3 + (x >> 3));
            p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = 255;
        }
    return img;
}

struct Placement {
    const char* name;
    float x, y;  // the sprite's bottom-left corner, in points
    bool flipX, flipY;
};

class TexelExactTest : public GraphicsTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(TexelExactTest, APanelInASheetIsCopiedTexelForTexel) {
    const Placement& at = GetParam();
    Image sheet = patternSheet(1000, 1500);
    Texture2D* tex = Texture2D::createWithImage(sheet);
    ASSERT_NE(tex, nullptr);
    // The board panel's size, at a place in the sheet whose edges are no exact binary fractions.
    const Rect rect(17, 2, 590, 925);
    Sprite* panel = Sprite::createWithTexture(tex, rect);
    panel->setAnchorPoint(Vec2(0, 0));
    panel->setPosition(Vec2(at.x, at.y));
    panel->setFlipX(at.flipX);
    panel->setFlipY(at.flipY);
    Scene* scene = Scene::create();
    scene->addChild(panel);
    Image frame = render(scene);
    ASSERT_EQ(frame.width, 640);
    // Where the panel's top-left texel landed: the first pixel with its colour near the corner.
    const int left = static_cast<int>(std::lround(at.x)),
              top = 1136 - static_cast<int>(std::lround(at.y)) - 925;
    int mismatches = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < 925; ++y)
        for (int x = 0; x < 590; ++x) {
            const int sx = static_cast<int>(rect.origin.x) + (at.flipX ? 589 - x : x);
            const int sy = static_cast<int>(rect.origin.y) + (at.flipY ? 924 - y : y);
            const uint8_t* want = sheet.pixel(sx, sy);
            const uint8_t* got = frame.pixel(left + x, top + y);
            if (want[0] != got[0] || want[1] != got[1] || want[2] != got[2]) {
                if (mismatches++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    EXPECT_EQ(mismatches, 0) << "first differing texel at (" << firstX << ", " << firstY << ")";
}

const Placement kPlacements[] = {
    {"whole_points", 25, 105, false, false},
    {"fractional", 25.3f, 104.6f, false, false},
    {"mirrored", 25.3f, 104.6f, true, false},
    {"upside_down", 25, 105.45f, false, true},
};

INSTANTIATE_TEST_SUITE_P(Placements, TexelExactTest, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<Placement>& info) { return info.param.name; });

TEST_F(GraphicsTest, AScaledPictureIsNotSnapped) {
    // At twice its size a picture is stretched as before: its right edge stays where the scale
    // puts it, not at its texel count.
    Image sheet = patternSheet(64, 64);
    std::fill(sheet.rgba.begin(), sheet.rgba.end(), 255);
    Texture2D* tex = Texture2D::createWithImage(sheet);
    ASSERT_NE(tex, nullptr);
    Sprite* s = Sprite::createWithTexture(tex, Rect(0, 0, 50, 50));
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(Vec2(100, 100));
    s->setScale(2);
    Scene* scene = Scene::create();
    scene->addChild(s);
    Image frame = render(scene);
    EXPECT_EQ(frame.pixel(199, 1136 - 101)[0], 255);
    EXPECT_EQ(frame.pixel(201, 1136 - 101)[0], 0);
}

}  // namespace
