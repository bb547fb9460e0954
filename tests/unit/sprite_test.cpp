// Sprites: size and drawn rectangle from frames (trimmed, rotated, flipped), the ways to make
// one, frame switching, and batching of sprites that share a sheet.
#include "bamboo/core/Sprite.h"

#include <gtest/gtest.h>

#include "bamboo/core/Layer.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/Texture2D.h"
#include "bamboo/core/TextureCache.h"
#include "graphics_fixture.h"

using namespace bamboo;
using graphics_test::dataPath;

namespace {

struct QuadCase {
    const char* frame;
    bool flipX, flipY;
    Size content;
    Vec2 bl, tr;  // drawn rectangle, node points
    Vec2 uv[4];   // texture coordinates of bottom-left, bottom-right, top-left, top-right (texels)
};

constexpr float T = 32;  // sheet size
const QuadCase kQuads[] = {
    {"plain.png", false, false, {8, 4}, {0, 0}, {8, 4}, {{0, 4}, {8, 4}, {0, 0}, {8, 0}}},
    {"plain.png", true, false, {8, 4}, {0, 0}, {8, 4}, {{8, 4}, {0, 4}, {8, 0}, {0, 0}}},
    {"plain.png", false, true, {8, 4}, {0, 0}, {8, 4}, {{0, 0}, {8, 0}, {0, 4}, {8, 4}}},
    // Cut from a 10x8 source, centre moved by (2,-1): the kept 4x4 sits at (5,1).
    {"trimmed.png", false, false, {10, 8}, {5, 1}, {9, 5}, {{8, 4}, {12, 4}, {8, 0}, {12, 0}}},
    // Flipping mirrors the trim offset as well.
    {"trimmed.png", true, false, {10, 8}, {1, 1}, {5, 5}, {{12, 4}, {8, 4}, {12, 0}, {8, 0}}},
    {"trimmed.png", false, true, {10, 8}, {5, 3}, {9, 7}, {{8, 0}, {12, 0}, {8, 4}, {12, 4}}},
    // Stored turned clockwise as 4x8 at (16,0): the upright bottom-left is the stored top-left.
    {"rotated.png", false, false, {8, 4}, {0, 0}, {8, 4}, {{16, 0}, {16, 8}, {20, 0}, {20, 8}}},
};

class SpriteQuad : public graphics_test::GraphicsTest, public ::testing::WithParamInterface<QuadCase> {};

TEST_P(SpriteQuad, FollowsTheFrame) {
    const QuadCase& c = GetParam();
    ASSERT_TRUE(loadSheet());
    Sprite* s = Sprite::createWithSpriteFrameName(c.frame);
    s->setFlipX(c.flipX);
    s->setFlipY(c.flipY);
    EXPECT_EQ(s->getContentSize(), c.content);
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    Vec2 q[4], uv[4];
    ASSERT_TRUE(s->getQuad(q, uv));
    EXPECT_EQ(q[0], c.bl);
    EXPECT_EQ(q[3], c.tr);
    EXPECT_EQ(q[1], Vec2(c.tr.x, c.bl.y));
    EXPECT_EQ(q[2], Vec2(c.bl.x, c.tr.y));
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(uv[i].x * T, c.uv[i].x) << "corner " << i;
        EXPECT_FLOAT_EQ(uv[i].y * T, c.uv[i].y) << "corner " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, SpriteQuad, ::testing::ValuesIn(kQuads));

using SpriteTest = graphics_test::GraphicsTest;

TEST_F(SpriteTest, FromFilesAndTextures) {
    Sprite* whole = Sprite::create(dataPath("sheet.png"));
    EXPECT_EQ(whole->getContentSize(), Size(32, 32));
    Sprite* part = Sprite::create(dataPath("sheet.png"), Rect(8, 0, 4, 4));
    EXPECT_EQ(part->getContentSize(), Size(4, 4));
    Vec2 q[4], uv[4];
    ASSERT_TRUE(part->getQuad(q, uv));
    EXPECT_FLOAT_EQ(uv[0].x, 8 / T);
    EXPECT_FLOAT_EQ(uv[3].x, 12 / T);
    EXPECT_EQ(part->getTexture(), whole->getTexture());  // one texture per file

    Sprite* fromTex = Sprite::createWithTexture(whole->getTexture(), Rect(0, 0, 8, 4));
    EXPECT_EQ(fromTex->getTextureRect(), Rect(0, 0, 8, 4));

    Sprite* missing = Sprite::create(dataPath("no_such.png"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getContentSize(), Size(0, 0));
    EXPECT_FALSE(missing->getQuad(q, uv));
}

TEST_F(SpriteTest, RectsInPointsAtContentScaleTwo) {
    useBackend(1280, 2272, false, 2.0f);
    Sprite* part = Sprite::create(dataPath("sheet.png"), Rect(4, 0, 2, 2));  // points: texels (8,0)-(12,4)
    EXPECT_EQ(part->getContentSize(), Size(2, 2));
    Vec2 q[4], uv[4];
    ASSERT_TRUE(part->getQuad(q, uv));
    EXPECT_FLOAT_EQ(uv[0].x, 8 / T);
    EXPECT_FLOAT_EQ(uv[1].x, 12 / T);
    EXPECT_FLOAT_EQ(uv[0].y, 4 / T);
}

TEST_F(SpriteTest, DisplayFrameSwitchesImageAndSize) {
    ASSERT_TRUE(loadSheet());
    auto* cache = SpriteFrameCache::getInstance();
    SpriteFrame* plain = cache->getSpriteFrameByName("plain.png");
    SpriteFrame* trimmed = cache->getSpriteFrameByName("trimmed.png");
    Sprite* s = Sprite::createWithSpriteFrame(plain);
    EXPECT_TRUE(s->isFrameDisplayed(plain));
    EXPECT_EQ(s->getDisplayFrame(), plain);
    s->setDisplayFrame(trimmed);
    EXPECT_TRUE(s->isFrameDisplayed(trimmed));
    EXPECT_FALSE(s->isFrameDisplayed(plain));
    EXPECT_EQ(s->getContentSize(), Size(10, 8));
    EXPECT_EQ(s->getOffsetPosition(), Vec2(5, 1));
    // An equal frame from elsewhere counts as displayed.
    SpriteFrame* copy = trimmed->clone();
    EXPECT_TRUE(s->isFrameDisplayed(copy));
    s->setDisplayFrame(nullptr);  // ignored
    EXPECT_EQ(s->getDisplayFrame(), trimmed);

    // The sprite keeps its frame (and texture) alive after the cache lets go.
    s->retain();
    cache->removeSpriteFrames();
    TextureCache::getInstance()->removeAllTextures();
    Director::getInstance()->step(1 / 60.f);  // drain the pool
    EXPECT_EQ(s->getDisplayFrame()->getRectInPixels(), Rect(8, 0, 4, 4));
    EXPECT_EQ(s->getTexture()->getPixelsWide(), 32);
    s->release();
}

TEST_F(SpriteTest, TextureRectBuildsADisplayFrame) {
    ASSERT_TRUE(loadSheet());
    Sprite* s = Sprite::createWithSpriteFrameName("panel.png");
    s->setTextureRect(Rect(24, 0, 4, 4));
    EXPECT_EQ(s->getContentSize(), Size(4, 4));
    SpriteFrame* f = s->getDisplayFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getRectInPixels(), Rect(24, 0, 4, 4));
    EXPECT_TRUE(s->isFrameDisplayed(SpriteFrameCache::getInstance()->getSpriteFrameByName("white.png")));
}

TEST_F(SpriteTest, SpritesOfOneSheetShareOneDrawCall) {
    ASSERT_TRUE(loadSheet());
    const char* names[] = {"plain.png", "trimmed.png", "rotated.png", "white.png", "panel.png", "bar.png"};
    Scene* scene = Scene::create();
    for (int i = 0; i < 30; ++i) {
        Sprite* s = Sprite::createWithSpriteFrameName(names[i % 6]);
        s->setPosition(20.f * i, 100);
        scene->addChild(s, i % 3);  // z-order shuffles them but all are one texture
    }
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1 / 60.f);
    EXPECT_EQ(Director::getInstance()->getDrawCalls(), 1);

    // The sheet's file by name is the same texture, so still one call.
    scene->addChild(Sprite::create(dataPath("sheet.png")), 1);
    Director::getInstance()->step(1 / 60.f);
    EXPECT_EQ(Director::getInstance()->getDrawCalls(), 1);
    // Another texture in between splits the run: sheet, other, sheet.
    Image img;
    img.width = img.height = 2;
    img.rgba.assign(16, 255);
    scene->addChild(Sprite::createWithTexture(TextureCache::getInstance()->addImage(img, "other")), 1);
    Director::getInstance()->step(1 / 60.f);
    EXPECT_EQ(Director::getInstance()->getDrawCalls(), 3);
}

TEST_F(SpriteTest, BatchesAreCountedWithoutDrawing) {
    useBackend(640, 1136, false);
    ASSERT_TRUE(loadSheet());
    Scene* scene = Scene::create();
    scene->addChild(Sprite::createWithSpriteFrameName("plain.png"));
    scene->addChild(LayerColor::create(Color4B(0, 0, 0, 255), 10, 10));
    scene->addChild(Sprite::createWithSpriteFrameName("white.png"));
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1 / 60.f);
    EXPECT_EQ(Director::getInstance()->getDrawCalls(), 3);
}

}  // namespace
