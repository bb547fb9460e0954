// Nine-patch: corners keep their size whatever the node's size, edges and centre stretch, the
// texture is cut at the insets, and the whole thing is one batch.
#include <gtest/gtest.h>

#include "bamboo/core/Layer.h"
#include "bamboo/core/Scale9Sprite.h"
#include "graphics_fixture.h"

using namespace bamboo;
using namespace graphics_test;

namespace {

struct NineCase {
    Rect insets;  // zero = default middle third
    Size size;
    float left, right, bottom, top;  // expected corner widths / heights in the node
};

// panel.png is 12 x 12; its default insets leave 4-point corners.
const NineCase kCases[] = {
    {Rect(), {12, 12}, 4, 4, 4, 4},
    {Rect(), {100, 30}, 4, 4, 4, 4},
    {Rect(), {8, 200}, 4, 4, 4, 4},
    {Rect(), {300, 8}, 4, 4, 4, 4},
    // Smaller than two corners: they shrink together, the centre vanishes.
    {Rect(), {4, 6}, 2, 2, 3, 3},
    // Insets from the top-left: left 2, right 12-2-6 = 4, top 3, bottom 12-3-5 = 4.
    {Rect(2, 3, 6, 5), {50, 40}, 2, 4, 4, 3},
    {Rect(2, 3, 6, 5), {3, 3.5f}, 1, 2, 2, 1.5f},
};

class NinePatch : public GraphicsTest, public ::testing::WithParamInterface<NineCase> {};

TEST_P(NinePatch, CornersKeepTheirSize) {
    const NineCase& c = GetParam();
    ASSERT_TRUE(loadSheet());
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrameName("panel.png", c.insets);
    EXPECT_EQ(s->getContentSize(), Size(12, 12));
    EXPECT_EQ(s->getOriginalSize(), Size(12, 12));
    s->setPreferredSize(c.size);
    EXPECT_EQ(s->getPreferredSize(), c.size);
    Rect p[9];
    ASSERT_TRUE(s->getPatchRects(p));
    float w = c.size.width, h = c.size.height;
    // Bottom row, left to right; then middle; then top.
    EXPECT_EQ(p[0], Rect(0, 0, c.left, c.bottom));
    EXPECT_EQ(p[2], Rect(w - c.right, 0, c.right, c.bottom));
    EXPECT_EQ(p[6], Rect(0, h - c.top, c.left, c.top));
    EXPECT_EQ(p[8], Rect(w - c.right, h - c.top, c.right, c.top));
    EXPECT_EQ(p[4], Rect(c.left, c.bottom, w - c.left - c.right, h - c.bottom - c.top));
    EXPECT_EQ(p[1].size.width, p[4].size.width);  // edges stretch with the centre
    EXPECT_EQ(p[3].size.height, p[4].size.height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, NinePatch, ::testing::ValuesIn(kCases));

using Scale9Test = GraphicsTest;

TEST_F(Scale9Test, DrawsStretchedEdgesWithSharpCornersInOneBatch) {
    ASSERT_TRUE(loadSheet());
    Scene* scene = Scene::create();
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrameName("panel.png");
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(100, 300);
    s->setScale(10);  // corners are 40 px on screen
    s->setPreferredSize(Size(40, 20));
    scene->addChild(s);
    Image img = render(scene);
    EXPECT_TRUE(m_backend->savePng(img, "scale9_panel.png"));
    EXPECT_EQ(Director::getInstance()->getDrawCalls(), 1);
    EXPECT_EQ(Director::getInstance()->getRenderer().quadsThisFrame(), 9);
    auto at = [&](float x, float y) {
        Vec2 p = Director::getInstance()->convertToUI(s->convertToWorldSpace(Vec2(x, y)));
        return pixel(img, static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // Corners: red, 4 points each way from every corner.
    for (Vec2 c :
         {Vec2(0.5f, 0.5f), Vec2(3.5f, 3.5f), Vec2(39.5f, 0.5f), Vec2(36.5f, 19.5f), Vec2(0.5f, 16.5f)})
        EXPECT_TRUE(colorNear(at(c.x, c.y), kRed)) << c.x << "," << c.y;
    // Edges green, centre blue, over their stretched spans.
    for (Vec2 e : {Vec2(4.5f, 2), Vec2(35.5f, 2), Vec2(20, 19.5f), Vec2(2, 4.5f), Vec2(38, 15.5f)})
        EXPECT_TRUE(colorNear(at(e.x, e.y), kGreen)) << e.x << "," << e.y;
    for (Vec2 m : {Vec2(4.5f, 4.5f), Vec2(35.5f, 15.5f), Vec2(20, 10)})
        EXPECT_TRUE(colorNear(at(m.x, m.y), kBlue)) << m.x << "," << m.y;
    EXPECT_TRUE(colorNear(at(40.5f, 10), kBlack));
}

TEST_F(Scale9Test, MissingImageIsAnEmptyNode) {
    Scale9Sprite* s = Scale9Sprite::createWithSpriteFrameName("no_panel.png");
    ASSERT_NE(s, nullptr);
    s->setPreferredSize(Size(50, 50));
    Rect p[9];
    EXPECT_FALSE(s->getPatchRects(p));
    Scene* scene = Scene::create();
    scene->addChild(s);
    render(scene);
    EXPECT_EQ(Director::getInstance()->getDrawCalls(), 0);
    EXPECT_EQ(SpriteFrameCache::getInstance()->getMissingFrameCount(), 1u);
    Scale9Sprite* f = Scale9Sprite::create(dataPath("no_such.png"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getContentSize(), Size(0, 0));
}

TEST_F(Scale9Test, FromAFileUsesTheWholeImage) {
    Scale9Sprite* s = Scale9Sprite::create(dataPath("sheet.png"), Rect(8, 8, 16, 16));
    EXPECT_EQ(s->getOriginalSize(), Size(32, 32));
    EXPECT_EQ(s->getCapInsets(), Rect(8, 8, 16, 16));
    s->setCapInsets(Rect(30, 30, 10, 10));  // clamped into the image
    EXPECT_EQ(s->getCapInsets(), Rect(30, 30, 2, 2));
}

}  // namespace
