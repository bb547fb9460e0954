// Bar progress timers: which part of the sprite shows for a percentage, midpoint and change
// rate, and that the picture is cut, not squeezed.
#include <gtest/gtest.h>

#include "bamboo/core/Layer.h"
#include "bamboo/core/ProgressTimer.h"
#include "bamboo/core/Sprite.h"
#include "graphics_fixture.h"

using namespace bamboo;
using namespace graphics_test;

namespace {

struct BarCase {
    float percent;
    Vec2 midpoint, rate;
    Vec2 min, max;  // visible part, fractions of the sprite
};

const BarCase kBars[] = {
    // Left to right (the loading bar and the classic progress bar).
    {0, {0, 0.5f}, {1, 0}, {0, 0}, {0, 1}},
    {50, {0, 0.5f}, {1, 0}, {0, 0}, {0.5f, 1}},
    {100, {0, 0.5f}, {1, 0}, {0, 0}, {1, 1}},
    {50, {0, 0}, {1, 0}, {0, 0}, {0.5f, 1}},
    // Right to left.
    {0, {1, 0.5f}, {1, 0}, {1, 0}, {1, 1}},
    {50, {1, 0.5f}, {1, 0}, {0.5f, 0}, {1, 1}},
    {100, {1, 0.5f}, {1, 0}, {0, 0}, {1, 1}},
    // Vertical bars.
    {50, {0.5f, 0}, {0, 1}, {0, 0}, {1, 0.5f}},
    {25, {0.5f, 1}, {0, 1}, {0, 0.75f}, {1, 1}},
    {50, {0, 0.5f}, {0, 1}, {0, 0.25f}, {1, 0.75f}},
    // From the centre, both axes.
    {50, {0.5f, 0.5f}, {1, 1}, {0.25f, 0.25f}, {0.75f, 0.75f}},
    // Clamped input.
    {150, {0, 0.5f}, {1, 0}, {0, 0}, {1, 1}},
    {-5, {0, 0.5f}, {1, 0}, {0, 0}, {0, 1}},
};

class BarFraction : public ::testing::TestWithParam<BarCase> {
protected:
    void TearDown() override { Director::destroyInstance(); }
};

TEST_P(BarFraction, CoversTheRightPart) {
    const BarCase& c = GetParam();
    ProgressTimer* p = ProgressTimer::create(Sprite::create());
    ASSERT_NE(p, nullptr);
    p->setMidpoint(c.midpoint);
    p->setBarChangeRate(c.rate);
    p->setPercentage(c.percent);
    EXPECT_GE(p->getPercentage(), 0);
    EXPECT_LE(p->getPercentage(), 100);
    Vec2 mn, mx;
    p->getVisibleFraction(mn, mx);
    EXPECT_FLOAT_EQ(mn.x, c.min.x);
    EXPECT_FLOAT_EQ(mn.y, c.min.y);
    EXPECT_FLOAT_EQ(mx.x, c.max.x);
    EXPECT_FLOAT_EQ(mx.y, c.max.y);
}

INSTANTIATE_TEST_SUITE_P(Bars, BarFraction, ::testing::ValuesIn(kBars));

struct DrawCase {
    float percent;
    Vec2 midpoint, rate;
    float rowY;          // the row sampled at x = 0.5 .. 7.5 of the 8x4 frame
    const char* row;     // r red, g green, . background
    const char* column;  // sampled at x = 1 (the red half), y = 0.5 .. 3.5 from the bottom
};

const DrawCase kDraws[] = {
    {0, {0, 0.5f}, {1, 0}, 2, "........", "...."},   {25, {0, 0.5f}, {1, 0}, 2, "rr......", "rrrr"},
    {50, {0, 0.5f}, {1, 0}, 2, "rrrr....", "rrrr"},  {75, {0, 0.5f}, {1, 0}, 2, "rrrrgg..", "rrrr"},
    {100, {0, 0.5f}, {1, 0}, 2, "rrrrgggg", "rrrr"}, {50, {1, 0.5f}, {1, 0}, 2, "....gggg", "...."},
    {50, {0.5f, 0}, {0, 1}, 1, "rrrrgggg", "rr.."},  {50, {0.5f, 1}, {0, 1}, 3, "rrrrgggg", "..rr"},
};

class BarDrawing : public GraphicsTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(BarDrawing, RevealsThePictureInPlace) {
    const DrawCase& c = GetParam();
    ASSERT_TRUE(loadSheet());
    Scene* scene = Scene::create();
    // plain.png is red on its left half and green on its right: a squeezed picture would show
    // green on the left.
    ProgressTimer* bar = ProgressTimer::create(Sprite::createWithSpriteFrameName("plain.png"));
    bar->setAnchorPoint(Vec2(0, 0));
    bar->setPosition(100, 500);
    bar->setScale(20);
    bar->setMidpoint(c.midpoint);
    bar->setBarChangeRate(c.rate);
    bar->setPercentage(c.percent);
    scene->addChild(bar);
    Image img = render(scene);
    auto at = [&](float x, float y) {
        Vec2 p = Director::getInstance()->convertToUI(bar->convertToWorldSpace(Vec2(x, y)));
        return pixel(img, static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // Samples sit a little off texel centres, so linear filtering mixes in a few percent.
    auto expect = [](char k) { return k == 'r' ? kRed : k == 'g' ? kGreen : kBlack; };
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(colorNear(at(i + 0.5f, c.rowY), expect(c.row[i]), 8)) << "x " << i;
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(colorNear(at(1, j + 0.5f), expect(c.column[j]), 8)) << "y " << j;
    EXPECT_EQ(Director::getInstance()->getDrawCalls(), c.percent > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Bars, BarDrawing, ::testing::ValuesIn(kDraws));

TEST(ProgressTimerTest, NeedsASprite) {
    EXPECT_EQ(ProgressTimer::create(nullptr), nullptr);
    Director::destroyInstance();
}

}  // namespace
