// Off-screen frames: a small scene drawn at two frame sizes, checked pixel by pixel (inside and
// outside sprites, z-order overlap, opacity, tint, rotated and trimmed frames). The frames are
// saved next to the test binary for people to look at.
#include <gtest/gtest.h>

#include <string>

#include "bamboo/backend/sdl/SdlFontRasterizer.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/Texture2D.h"
#include "graphics_fixture.h"

using namespace bamboo;
using namespace graphics_test;

namespace {

struct FrameSize {
    int w, h;
};

class RenderScene : public GraphicsTest, public ::testing::WithParamInterface<FrameSize> {
protected:
    // Frame pixel of a point in a node's own coordinates.
    static Vec2 pixelOf(Node* n, Vec2 local) {
        return Director::getInstance()->convertToUI(n->convertToWorldSpace(local));
    }
    Color4B at(const Image& img, Node* n, Vec2 local) {
        Vec2 p = pixelOf(n, local);
        return pixel(img, static_cast<int>(p.x), static_cast<int>(p.y));
    }
};

const Color4B kBackground{30, 60, 90, 255};

TEST_P(RenderScene, PixelsMatchTheScene) {
    const FrameSize fs = GetParam();
    useBackend(fs.w, fs.h, true, fs.w / 640.0f);
    ASSERT_TRUE(loadSheet());
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(kBackground), -1);

    // Orange bar anchored at its bottom-left corner, scaled 10 x 6.
    Sprite* bar = Sprite::createWithSpriteFrameName("bar.png");
    bar->setAnchorPoint(Vec2(0, 0));
    bar->setPosition(100, 600);
    bar->setScale(10, 6);
    scene->addChild(bar, 1);
    // A blue square above the bar's right end (higher z wins) ...
    Sprite* above = Sprite::createWithSpriteFrameName("white.png");
    above->setColor(Color3B(0, 0, 255));
    above->setPosition(100 + 16 * 10 * bar->getContentSize().width / 16, 600);
    above->setScale(20);
    scene->addChild(above, 2);
    // ... and a green one below its left end (lower z loses, though added later).
    Sprite* below = Sprite::createWithSpriteFrameName("white.png");
    below->setColor(Color3B(0, 255, 0));
    below->setPosition(100, 600);
    below->setScale(20);
    scene->addChild(below, 0);
    // Half-transparent white.
    Sprite* ghost = Sprite::createWithSpriteFrameName("white.png");
    ghost->setOpacity(128);
    ghost->setPosition(500, 900);
    ghost->setScale(20);
    scene->addChild(ghost, 1);
    // The rotated frame, upright on screen; and a trimmed frame.
    Sprite* turned = Sprite::createWithSpriteFrameName("rotated.png");
    turned->setPosition(320, 300);
    turned->setScale(20);
    scene->addChild(turned, 1);
    Sprite* trimmed = Sprite::createWithSpriteFrameName("trimmed.png");
    trimmed->setAnchorPoint(Vec2(0, 0));
    trimmed->setPosition(400, 600);
    trimmed->setScale(10);
    scene->addChild(trimmed, 1);

    // A yellow caption, last in the drawing order.
    m_backend->setFontRasterizer(createSdlFontRasterizer());
    LabelTTF* caption = LabelTTF::create("Mossbell", "DroidSans", 48);
    caption->setColor(Color3B(255, 255, 0));
    caption->setPosition(320, 1000);
    scene->addChild(caption, 3);

    Image img = render(scene);
    ASSERT_EQ(img.width, fs.w);
    ASSERT_EQ(img.height, fs.h);
    std::string name = "render_scene_" + std::to_string(fs.w) + "x" + std::to_string(fs.h) + ".png";
    EXPECT_TRUE(m_backend->savePng(img, name));
    EXPECT_EQ(Director::getInstance()->getDrawCalls(), 3);  // the colour layer, the sheet, the caption

    // Text, not a box: inside the caption's rectangle some pixels are yellow, some background.
    Size cs = caption->getContentSize();
    ASSERT_GT(cs.width, 48);
    int yellow = 0, background = 0;
    for (float y = 0.1f; y < 1; y += 0.1f)
        for (float x = 0.02f; x < 1; x += 0.02f) {
            Color4B c = at(img, caption, Vec2(x * cs.width, y * cs.height));
            yellow += colorNear(c, kYellow, 40) ? 1 : 0;
            background += colorNear(c, kBackground) ? 1 : 0;
        }
    EXPECT_GT(yellow, 20);
    EXPECT_GT(background, 100);

    Size bs = bar->getContentSize();
    EXPECT_TRUE(colorNear(at(img, bar, Vec2(bs.width / 2, bs.height / 2)), kOrange));
    EXPECT_TRUE(colorNear(at(img, bar, Vec2(bs.width / 2, bs.height + 2)), kBackground));  // above it
    EXPECT_TRUE(colorNear(at(img, bar, Vec2(bs.width + 0.5f, bs.height / 2)), kBlue));     // under the blue
    EXPECT_TRUE(
        colorNear(at(img, bar, Vec2(bs.width * 0.02f, bs.height * 0.3f)), kOrange));  // over the green
    EXPECT_TRUE(colorNear(at(img, below, Vec2(0.5f, 0.5f)), kGreen));                 // green's own corner
    EXPECT_TRUE(colorNear(at(img, ghost, Vec2(2, 2)),
                          Color4B((255 + 30) / 2, (255 + 60) / 2, (255 + 90) / 2, 255), 4));

    Size ts = turned->getContentSize();
    EXPECT_TRUE(colorNear(at(img, turned, Vec2(ts.width * 0.25f, ts.height * 0.75f)), kYellow));
    EXPECT_TRUE(colorNear(at(img, turned, Vec2(ts.width * 0.75f, ts.height * 0.75f)), kCyan));
    EXPECT_TRUE(colorNear(at(img, turned, Vec2(ts.width * 0.25f, ts.height * 0.25f)), kMagenta));
    EXPECT_TRUE(colorNear(at(img, turned, Vec2(ts.width * 0.75f, ts.height * 0.25f)), kWhite));

    // The 4x4 kept part of a 10x8 source sits at (5,1)-(9,5) in points of the source.
    float k = trimmed->getContentSize().width / 10;  // points per source pixel
    EXPECT_TRUE(colorNear(at(img, trimmed, Vec2(7 * k, 3 * k)), kBlue));
    EXPECT_TRUE(colorNear(at(img, trimmed, Vec2(4 * k, 3 * k)), kBackground));
    EXPECT_TRUE(colorNear(at(img, trimmed, Vec2(7 * k, 0.5f * k)), kBackground));
    EXPECT_TRUE(colorNear(at(img, trimmed, Vec2(9.5f * k, 3 * k)), kBackground));
}

INSTANTIATE_TEST_SUITE_P(Frames, RenderScene, ::testing::Values(FrameSize{640, 1136}, FrameSize{720, 1280}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

// Sprites turned by any angle: each quarter of the frame where it belongs, nothing of a sheet
// neighbour, the background just outside every edge, tint and opacity blended, and as many
// pixels covered as the turned rectangle holds.
class TurnedSprite : public RenderScene {};

TEST_P(TurnedSprite, CoversItsTurnedRectangleOnly) {
    const float angle = static_cast<float>(GetParam().w);
    ASSERT_TRUE(loadSheet());
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(kBackground), -1);
    Sprite* quarters = Sprite::createWithSpriteFrameName("rotated.png");  // stored turned, too
    quarters->setPosition(200, 500);
    quarters->setScale(20);
    quarters->setRotation(angle);
    scene->addChild(quarters);
    Sprite* ghost = Sprite::createWithSpriteFrameName("white.png");
    ghost->setPosition(450, 850);
    ghost->setScale(20);
    ghost->setColor(Color3B(255, 0, 0));
    ghost->setOpacity(128);
    ghost->setRotation(angle);
    scene->addChild(ghost);
    Image img = render(scene);
    EXPECT_TRUE(m_backend->savePng(img, "render_turned_" + std::to_string(GetParam().w) + ".png"));

    Size ts = quarters->getContentSize();
    EXPECT_TRUE(colorNear(at(img, quarters, Vec2(ts.width * 0.25f, ts.height * 0.75f)), kYellow));
    EXPECT_TRUE(colorNear(at(img, quarters, Vec2(ts.width * 0.75f, ts.height * 0.75f)), kCyan));
    EXPECT_TRUE(colorNear(at(img, quarters, Vec2(ts.width * 0.25f, ts.height * 0.25f)), kMagenta));
    EXPECT_TRUE(colorNear(at(img, quarters, Vec2(ts.width * 0.75f, ts.height * 0.25f)), kWhite));
    // 1.5 frame pixels (0.075 points at scale 20) inside each edge is the frame's, as far
    // outside the background.
    const float in = 1.5f / 20, out = 1.5f / 20;
    for (float f : {0.1f, 0.5f, 0.9f}) {
        for (float e : {-out, ts.width + out})
            EXPECT_TRUE(colorNear(at(img, quarters, Vec2(e, f * ts.height)), kBackground)) << e << "," << f;
        for (float e : {-out, ts.height + out})
            EXPECT_TRUE(colorNear(at(img, quarters, Vec2(f * ts.width, e)), kBackground)) << f << "," << e;
        EXPECT_FALSE(colorNear(at(img, quarters, Vec2(in, f * ts.height)), kBackground, 10));
        EXPECT_FALSE(colorNear(at(img, quarters, Vec2(ts.width - in, f * ts.height)), kBackground, 10));
    }
    const Color4B blended((255 + 30) / 2, 60 / 2, 90 / 2, 255);
    Size gs = ghost->getContentSize();
    EXPECT_TRUE(colorNear(at(img, ghost, Vec2(gs.width / 2, gs.height / 2)), blended, 4));
    const Vec2 centre = pixelOf(ghost, Vec2(gs.width / 2, gs.height / 2));
    const float side = gs.width * 20;  // frame pixels
    int covered = 0;
    for (int y = static_cast<int>(centre.y - side); y < centre.y + side; ++y)
        for (int x = static_cast<int>(centre.x - side); x < centre.x + side; ++x)
            covered += colorNear(pixel(img, x, y), blended, 4) ? 1 : 0;
    // Whole pixels along the edges come or go.
    EXPECT_NEAR(covered, side * side, 4 * side);
}

// Degrees in the first field.
INSTANTIATE_TEST_SUITE_P(Angles, TurnedSprite,
                         ::testing::Values(FrameSize{30, 0}, FrameSize{90, 0}, FrameSize{135, 0},
                                           FrameSize{250, 0}),
                         [](const auto& info) { return "deg" + std::to_string(info.param.w); });

using RenderTest = GraphicsTest;

TEST_F(RenderTest, FlipAndCascadedTint) {
    ASSERT_TRUE(loadSheet());
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    parent->setColor(Color3B(255, 0, 255));
    scene->addChild(parent);
    Sprite* flipped = Sprite::createWithSpriteFrameName("plain.png");
    flipped->setFlipX(true);
    flipped->setPosition(200, 500);
    flipped->setScale(20);
    scene->addChild(flipped);
    Sprite* tinted = Sprite::createWithSpriteFrameName("white.png");
    tinted->setPosition(400, 500);
    tinted->setScale(20);
    tinted->setColor(Color3B(255, 128, 255));
    parent->addChild(tinted);

    Image img = render(scene);
    EXPECT_TRUE(m_backend->savePng(img, "render_flip_tint.png"));
    auto at = [&](Node* n, Vec2 p) {
        Vec2 px = Director::getInstance()->convertToUI(n->convertToWorldSpace(p));
        return pixel(img, static_cast<int>(px.x), static_cast<int>(px.y));
    };
    EXPECT_TRUE(colorNear(at(flipped, Vec2(1, 2)), kGreen));  // green half now on the left
    EXPECT_TRUE(colorNear(at(flipped, Vec2(7, 2)), kRed));
    EXPECT_TRUE(colorNear(at(tinted, Vec2(2, 2)), Color4B(255, 0, 255, 255)));
    EXPECT_TRUE(colorNear(at(tinted, Vec2(-1, 2)), kBlack));  // outside: the clear colour
}

TEST_F(RenderTest, DrawingIsOptionalWithoutAnOffscreenSurface) {
    useBackend(640, 1136, false);
    EXPECT_EQ(m_backend->renderDevice(), nullptr);
    ASSERT_TRUE(loadSheet());  // images still decode for their sizes
    EXPECT_EQ(SpriteFrameCache::getInstance()->findSpriteFrame("plain.png")->getTexture()->getPixelsWide(),
              32);
}

TEST_F(RenderTest, PngRoundTrip) {
    Image img;
    img.width = 3;
    img.height = 2;
    img.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255};
    ASSERT_TRUE(m_backend->savePng(img, "render_roundtrip.png"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(FileUtils::getInstance()->getDataFromFile("render_roundtrip.png", bytes));
    Image back;
    ASSERT_TRUE(m_backend->decodeImage(bytes, back));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    // Straight alpha survives, fully transparent pixels included.
    EXPECT_EQ(back.rgba, img.rgba);
    Image bad;
    EXPECT_FALSE(m_backend->decodeImage({1, 2, 3, 4}, bad));
    EXPECT_FALSE(m_backend->savePng(Image(), "render_empty.png"));
}

}  // namespace
