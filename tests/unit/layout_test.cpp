// Screen scaling: with the 640 x 1136 design and the fill-the-screen policy, a sprite put at a
// design point the way every screen does it (x * SCALE_X / POSITION_SCALE, y * SCALE_Y /
// POSITION_SCALE, scaled by SCALE_X, SCALE_Y) lands on the frame pixel the mapping predicts, both
// through convertToUI and in an off-screen frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "bamboo/core/Layer.h"
#include "bamboo/core/Sprite.h"
#include "graphics_fixture.h"

using namespace bamboo;
using namespace graphics_test;

namespace {

struct LayoutCase {
    int w, h;
    Vec2 design;
};

const LayoutCase kCases[] = {
    {640, 1136, {100, 200}},  {640, 1136, {320, 568}},   {640, 1136, {600, 1000}}, {720, 1280, {100, 200}},
    {720, 1280, {320, 568}},  {720, 1280, {600, 1000}},  {720, 1280, {20, 100}},   {1536, 2048, {100, 200}},
    {1536, 2048, {320, 568}}, {1536, 2048, {600, 1000}}, {1536, 2048, {20, 1100}},
};

class Layout : public GraphicsTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, DesignPointLandsOnItsPixel) {
    const LayoutCase& c = GetParam();
    const float w = static_cast<float>(c.w), h = static_cast<float>(c.h);
    const float scaleX = w / 640, scaleY = h / 1136, positionScale = w / 640;
    useBackend(c.w, c.h, true, positionScale);
    ASSERT_TRUE(loadSheet());

    Vec2 placed(c.design.x * scaleX / positionScale, c.design.y * scaleY / positionScale);
    // The fill policy: one scale (the larger ratio) and the overflow cut equally on both sides.
    float view = std::max(w / 640, h / 1136);
    Vec2 offset((w - 640 * view) / 2, (h - 1136 * view) / 2);
    Vec2 expected(offset.x + placed.x * view, h - (offset.y + placed.y * view));
    ASSERT_TRUE(expected.x >= 0 && expected.x < w && expected.y >= 0 && expected.y < h) << "case off-screen";

    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(0, 0, 0, 255)), -1);
    Sprite* s = Sprite::createWithSpriteFrameName("white.png");
    s->setPosition(placed);
    s->setScale(scaleX, scaleY);
    scene->addChild(s);
    Image img = render(scene);

    Vec2 ui = Director::getInstance()->convertToUI(s->convertToWorldSpace(s->getAnchorPointInPoints()));
    EXPECT_NEAR(ui.x, expected.x, 0.01);
    EXPECT_NEAR(ui.y, expected.y, 0.01);

    // The white square's pixel extent along the row and column through the expected point is
    // centred on it and as large as 4 texels scaled.
    int ex = static_cast<int>(expected.x), ey = static_cast<int>(expected.y);
    ASSERT_TRUE(colorNear(pixel(img, ex, ey), kWhite));
    auto white = [&](int x, int y) { return pixel(img, x, y).r > 128; };
    int x0 = ex, x1 = ex, y0 = ey, y1 = ey;
    while (white(x0 - 1, ey)) --x0;
    while (white(x1 + 1, ey)) ++x1;
    while (white(ex, y0 - 1)) --y0;
    while (white(ex, y1 + 1)) ++y1;
    // The rasteriser snaps both edges to whole pixels, so the centre may move by up to 1.5.
    EXPECT_NEAR((x0 + x1 + 1) / 2.0, expected.x, 1.5);
    EXPECT_NEAR((y0 + y1 + 1) / 2.0, expected.y, 1.5);
    float sidePx = 4 / positionScale * view;  // texels -> points -> pixels
    EXPECT_NEAR(x1 - x0 + 1, sidePx * scaleX, 1.5);
    EXPECT_NEAR(y1 - y0 + 1, sidePx * scaleY, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Frames, Layout, ::testing::ValuesIn(kCases), [](const auto& info) {
    const LayoutCase& c = info.param;
    return std::to_string(c.w) + "x" + std::to_string(c.h) + "_at_" + std::to_string(int(c.design.x)) + "_" +
           std::to_string(int(c.design.y));
});

// Without a backend the director still maps points for a frame size set by hand.
TEST(LayoutWithoutBackend, ConvertToUIFollowsTheFrameSize) {
    Director* d = Director::getInstance();
    d->setFrameSize(Size(720, 1280));
    d->setDesignResolutionSize(640, 1136, ResolutionPolicy::NO_BORDER);
    float view = 1280.0f / 1136;
    Vec2 ui = d->convertToUI(Vec2(320, 568));
    EXPECT_NEAR(ui.x, (720 - 640 * view) / 2 + 320 * view, 0.01);
    EXPECT_NEAR(ui.y, 640, 0.01);
    Vec2 back = d->convertToGL(ui);
    EXPECT_NEAR(back.x, 320, 0.01);
    EXPECT_NEAR(back.y, 568, 0.01);
    Director::destroyInstance();
}

// Scripted input speaks design points: each lands on the pixel where the game's layout puts that
// point, whatever the frame's aspect and the policy.
struct DesignCase {
    const char* name;
    int w, h;
    ResolutionPolicy policy;
};

class DesignPoints : public ::testing::TestWithParam<DesignCase> {};

TEST_P(DesignPoints, LandWhereTheLayoutPutsThem) {
    const DesignCase& c = GetParam();
    Director* d = Director::getInstance();
    d->setFrameSize(Size(c.w, c.h));
    d->setDesignResolutionSize(640, 1136, c.policy);
    for (const Vec2& p : {Vec2(0, 0), Vec2(60, 920), Vec2(320, 568), Vec2(640, 1136)}) {
        // Where a node put at this design point is: stretched to the visible height with
        // FIXED_WIDTH (y * SCALE_Y / POSITION_SCALE), the point itself otherwise.
        Vec2 laidOut = p;
        if (c.policy == ResolutionPolicy::FIXED_WIDTH) laidOut.y = p.y * (c.h / 1136.f) / (c.w / 640.f);
        const Vec2 want = d->convertToUI(laidOut);
        const Vec2 got = d->convertDesignToUI(p);
        EXPECT_NEAR(got.x, want.x, 0.01) << p.x << "," << p.y;
        EXPECT_NEAR(got.y, want.y, 0.01) << p.x << "," << p.y;
    }
    if (c.policy == ResolutionPolicy::FIXED_WIDTH) {
        // The design rectangle is the whole frame.
        EXPECT_NEAR(d->convertDesignToUI(Vec2(640, 1136)).y, 0, 0.01);
        EXPECT_NEAR(d->convertDesignToUI(Vec2(0, 0)).y, c.h, 0.01);
    }
    Director::destroyInstance();
}

INSTANTIATE_TEST_SUITE_P(
    Aspects, DesignPoints,
    ::testing::Values(DesignCase{"fixed_width_640x1136", 640, 1136, ResolutionPolicy::FIXED_WIDTH},
                      DesignCase{"fixed_width_640x960", 640, 960, ResolutionPolicy::FIXED_WIDTH},
                      DesignCase{"fixed_width_720x1600", 720, 1600, ResolutionPolicy::FIXED_WIDTH},
                      DesignCase{"letterbox_640x960", 640, 960, ResolutionPolicy::SHOW_ALL},
                      DesignCase{"letterbox_900x1136", 900, 1136, ResolutionPolicy::SHOW_ALL}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
