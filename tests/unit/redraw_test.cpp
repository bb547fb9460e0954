// A frame whose quads are those already on screen is not rasterised again: a still screen costs
// no drawing, any change draws the very next frame, and the pictures, frame counts and draw-call
// counts are those of drawing every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bamboo/backend/FontRasterizer.h"
#include "bamboo/backend/sdl/SdlFontRasterizer.h"
#include "bamboo/backend/sdl/SdlRenderDevice.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/FontRegistry.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/Texture2D.h"
#include "graphics_fixture.h"

using namespace bamboo;
using graphics_test::GraphicsTest;

namespace {

constexpr float kDt = 1 / 60.f;

bool samePicture(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

// A small screen of every kind of node the game draws: a colour layer, sprites from a sheet,
// a label and a menu button.
class RedrawTest : public GraphicsTest {
public:
    void SetUp() override {
        FontRegistry::getInstance()->reset();
        FontRegistry::getInstance()->registerFont("Arial", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        useBackend(160, 284, true);
        ASSERT_TRUE(loadSheet());
        build();
    }

    void build() {
        m_backend->setFontRasterizer(createSdlFontRasterizer());
        scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(30, 60, 90, 255)));
        sprite = Sprite::createWithSpriteFrameName("plain.png");
        sprite->setScale(20);
        sprite->setPosition(Vec2(200, 800));
        scene->addChild(sprite);
        other = Sprite::createWithSpriteFrameName("white.png");
        other->setScale(10);
        other->setPosition(Vec2(450, 300));
        scene->addChild(other);
        label = LabelTTF::create("123", "Arial", 60);
        label->setPosition(Vec2(320, 560));
        scene->addChild(label);
        button = MenuItemImage::create("plain.png", "white.png", [this](Ref*) { ++presses; });
        button->setScale(12);
        button->setPosition(Vec2(320, 150));
        Menu* menu = Menu::create(button, nullptr);
        menu->setPosition(Vec2(0, 0));
        scene->addChild(menu);
        Director::getInstance()->runWithScene(scene);
    }

    uint64_t rasterised() const { return Director::getInstance()->getFramesRasterised(); }

    Image picture() {
        Image img;
        EXPECT_TRUE(m_backend->renderDevice()->readPixels(img));
        return img;
    }

    // Steps until the screen has been still for two frames; false when it never settles.
    bool settle(int maxFrames = 240) {
        Director* d = Director::getInstance();
        int still = 0;
        for (int i = 0; i < maxFrames && still < 2; ++i) {
            uint64_t before = rasterised();
            d->step(kDt);
            still = rasterised() == before ? still + 1 : 0;
        }
        return still >= 2;
    }

    // The picture drawn with skipping off, in the same state: what the screen should show.
    Image drawnAfresh() {
        Director* d = Director::getInstance();
        d->setRedrawSkipping(false);
        d->step(kDt);
        d->setRedrawSkipping(true);
        return picture();
    }

    void touch(InputEvent::Type type, const Vec2& design) {
        InputEvent e;
        e.type = type;
        Vec2 px = Director::getInstance()->convertToUI(design);
        e.x = px.x;
        e.y = px.y;
        Director::getInstance()->queueEvent(e);
    }

    Scene* scene = nullptr;
    Sprite* sprite = nullptr;
    Sprite* other = nullptr;
    LabelTTF* label = nullptr;
    MenuItemImage* button = nullptr;
    int presses = 0;
};

TEST_F(RedrawTest, AStillScreenIsDrawnOnceAndFramesStillCount) {
    Director* d = Director::getInstance();
    d->step(kDt);
    EXPECT_EQ(rasterised(), 1u);
    int drawCalls = d->getDrawCalls();
    Image first = picture();
    for (int i = 0; i < 30; ++i) d->step(kDt);
    EXPECT_EQ(rasterised(), 1u) << "an unchanged frame was drawn again";
    EXPECT_EQ(d->getTotalFrames(), 31u);
    EXPECT_NEAR(d->getTotalTime(), 31 * kDt, 1e-5);
    EXPECT_EQ(d->getDrawCalls(), drawCalls) << "draw calls are counted whether or not a frame is drawn";
    EXPECT_TRUE(samePicture(picture(), first));
    EXPECT_TRUE(samePicture(drawnAfresh(), first));
}

struct Change {
    const char* name;
    // Makes the change between two frames; the next step must draw.
    std::function<void(RedrawTest&)> apply;
};

class RedrawChangeTest : public RedrawTest, public ::testing::WithParamInterface<Change> {};

TEST_P(RedrawChangeTest, DrawsTheVeryNextFrameAndMatchesAFullRedraw) {
    Director* d = Director::getInstance();
    ASSERT_TRUE(settle());
    Image before = picture();
    uint64_t drawn = rasterised();
    GetParam().apply(*this);
    d->step(kDt);
    EXPECT_EQ(rasterised(), drawn + 1) << "the frame after the change was not drawn";
    EXPECT_FALSE(samePicture(picture(), before)) << "the change does not show";
    // Once whatever it started is over the screen goes still again, showing what a full redraw
    // shows.
    ASSERT_TRUE(settle());
    Image kept = picture();
    EXPECT_TRUE(samePicture(drawnAfresh(), kept));
}

const Change kChanges[] = {
    {"action", [](RedrawTest& t) { t.sprite->runAction(MoveBy::create(0.2f, Vec2(40, 0))); }},
    {"fade", [](RedrawTest& t) { t.other->runAction(FadeTo::create(0.1f, 100)); }},
    {"animation_frame",
     [](RedrawTest& t) {
         auto* cache = SpriteFrameCache::getInstance();
         std::vector<SpriteFrame*> frames = {cache->getSpriteFrameByName("white.png"),
                                             cache->getSpriteFrameByName("trimmed.png")};
         t.sprite->runAction(Animate::create(Animation::createWithSpriteFrames(frames, 0.1f)));
     }},
    {"label_text", [](RedrawTest& t) { t.label->setString("456"); }},
    {"node_added",
     [](RedrawTest& t) {
         Sprite* s = Sprite::createWithSpriteFrameName("white.png");
         s->setScale(8);
         s->setPosition(Vec2(100, 100));
         t.scene->addChild(s);
     }},
    {"node_removed", [](RedrawTest& t) { t.other->removeFromParent(); }},
    {"node_moved", [](RedrawTest& t) { t.other->setPosition(t.other->getPosition() + Vec2(0, 30)); }},
    {"node_hidden", [](RedrawTest& t) { t.sprite->setVisible(false); }},
    {"colour", [](RedrawTest& t) { t.other->setColor(Color3B(255, 0, 0)); }},
    {"z_order", [](RedrawTest& t) { t.other->setPosition(t.sprite->getPosition()); }},
    {"input",
     [](RedrawTest& t) {
         // A press shows the button's pressed image.
         t.touch(InputEvent::TouchBegan, t.button->getPosition());
     }},
    {"timer",
     [](RedrawTest& t) {
         // Fires within this very step, so it must show in it.
         t.other->scheduleOnce([&t](float) { t.other->setScale(14); }, kDt / 2, "grow");
     }},
    {"clear_colour",
     [](RedrawTest& t) {
         t.scene->removeAllChildren();
         Director::getInstance()->setClearColor(Color4B(200, 10, 10, 255));
     }},
};

INSTANTIATE_TEST_SUITE_P(Changes, RedrawChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return info.param.name; });

TEST_F(RedrawTest, ATimerDrawsOnlyWhenItFires) {
    Director* d = Director::getInstance();
    ASSERT_TRUE(settle());
    int fired = 0;
    other->schedule(
        [&](float) {
            ++fired;
            other->setRotation(other->getRotation() + 15);
        },
        0.25f, "turn");
    uint64_t drawn = rasterised();
    for (int i = 0; i < 60; ++i) d->step(kDt);
    EXPECT_GE(fired, 3);
    EXPECT_EQ(rasterised() - drawn, static_cast<uint64_t>(fired))
        << "frames between the timer's ticks were drawn";
}

// A decoration turning for ever, shown in steps: only the frames where the shown step moves are
// drawn, while the turn itself advances every frame.
TEST_F(RedrawTest, ATurnShownInStepsDrawsOnlyWhenTheStepMoves) {
    Director* d = Director::getInstance();
    ASSERT_TRUE(settle());
    const float step = 6;
    other->setRotationStep(step);
    other->runAction(RepeatForever::create(RotateBy::create(2, 360)));  // 3 degrees a frame
    uint64_t drawn = rasterised();
    int moves = 0;
    float shown = 0;
    for (int i = 0; i < 60; ++i) {
        d->step(kDt);
        const float now = std::round(other->getRotation() / step) * step;
        if (now != shown) ++moves;
        shown = now;
    }
    EXPECT_NEAR(other->getRotation(), 180, 1e-2) << "the turn itself is not stepped";
    EXPECT_GE(moves, 25);
    EXPECT_LE(moves, 31);
    EXPECT_EQ(rasterised() - drawn, static_cast<uint64_t>(moves)) << "frames between the steps were drawn";
    Image kept = picture();
    other->stopAllActions();
    EXPECT_TRUE(samePicture(drawnAfresh(), kept));
}

// A window paced by its host shows a frame when told to, not when it was drawn: each drawn frame
// is shown once, a frame not drawn is not shown again, and without holding every drawn frame is
// shown at once.
TEST_F(RedrawTest, HeldFramesAreShownOnlyWhenAskedAndOnce) {
    struct CountingBackend : HeadlessBackend {
        using HeadlessBackend::HeadlessBackend;
        void present() override { ++presents; }
        int presents = 0;
    };
    Director::destroyInstance();
    m_backend = std::make_unique<CountingBackend>(160, 284, true);
    auto* counting = static_cast<CountingBackend*>(m_backend.get());
    Director* d = Director::getInstance();
    d->setBackend(m_backend.get());
    d->setDesignResolutionSize(640, 1136, ResolutionPolicy::NO_BORDER);
    ASSERT_TRUE(loadSheet());
    build();
    d->step(kDt);
    EXPECT_EQ(counting->presents, 1) << "without holding a drawn frame is shown at once";
    EXPECT_FALSE(d->presentHeldFrame());
    d->setPresentHeld(true);
    other->setPosition(other->getPosition() + Vec2(0, 30));
    d->step(kDt);
    EXPECT_EQ(counting->presents, 1) << "a held frame was shown before it was asked for";
    EXPECT_TRUE(d->presentHeldFrame());
    EXPECT_EQ(counting->presents, 2);
    EXPECT_FALSE(d->presentHeldFrame()) << "a frame was shown twice";
    d->step(kDt);  // nothing changed: not drawn, so nothing to show
    EXPECT_FALSE(d->presentHeldFrame());
    EXPECT_EQ(counting->presents, 2);
    d->setPresentHeld(false);
    other->setPosition(other->getPosition() + Vec2(0, 30));
    d->step(kDt);
    EXPECT_EQ(counting->presents, 3);
}

TEST_F(RedrawTest, ALostWindowPictureOrAResizedTargetIsDrawnAgain) {
    Director* d = Director::getInstance();
    ASSERT_TRUE(settle());
    uint64_t drawn = rasterised();
    static_cast<SdlRenderDevice*>(m_backend->renderDevice())->invalidateFrame();
    d->step(kDt);
    EXPECT_EQ(rasterised(), drawn + 1);
    d->step(kDt);
    EXPECT_EQ(rasterised(), drawn + 1);
    d->setRedrawSkipping(false);
    d->step(kDt);
    d->step(kDt);
    EXPECT_EQ(rasterised(), drawn + 3) << "with skipping off every frame is drawn";
}

TEST_F(RedrawTest, ATextureMadeAgainWithTheSameHandleIsDrawn) {
    // A texture freed and another made can get the same device handle; what tells them apart
    // is the serial.
    Texture2D* tex = sprite->getTexture();
    ASSERT_NE(tex, nullptr);
    uint64_t serial = tex->getSerial();
    EXPECT_NE(serial, 0u);
    Image img;
    img.width = img.height = 2;
    img.rgba.assign(16, 255);
    Texture2D* made = Texture2D::createWithImage(img);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->getSerial(), serial);
    EXPECT_NE(made->getSerial(), 0u);
}

// The same scripted minute of changes, drawn every frame and with skipping: every frame's
// picture and draw-call count, and the frame count, are the same; far fewer frames are drawn.
TEST_F(RedrawTest, PicturesAndCountsAreThoseOfDrawingEveryFrame) {
    struct Frame {
        Image picture;
        int drawCalls;
    };
    auto run = [this](bool skipping, uint64_t* drawnFrames) {
        Director::destroyInstance();
        useBackend(160, 284, true);
        EXPECT_TRUE(loadSheet());
        build();
        Director* d = Director::getInstance();
        d->setRedrawSkipping(skipping);
        std::vector<Frame> frames;
        for (int i = 0; i < 90; ++i) {
            if (i == 10)
                sprite->runAction(Sequence::create(MoveBy::create(0.1f, Vec2(60, 0)), DelayTime::create(0.2f),
                                                   RotateBy::create(0.1f, 45), nullptr));
            if (i == 40) label->setString("789");
            if (i == 50) touch(InputEvent::TouchBegan, button->getPosition());
            if (i == 55) touch(InputEvent::TouchEnded, button->getPosition());
            if (i == 60) other->scheduleOnce([this](float) { other->setVisible(false); }, 0.2f, "hide");
            d->step(kDt);
            frames.push_back({picture(), d->getDrawCalls()});
        }
        EXPECT_EQ(d->getTotalFrames(), 90u);
        *drawnFrames = d->getFramesRasterised();
        return frames;
    };
    uint64_t everyFrame = 0, skipped = 0;
    std::vector<Frame> full = run(false, &everyFrame);
    int pressesBefore = presses;
    presses = 0;
    std::vector<Frame> lean = run(true, &skipped);
    EXPECT_EQ(presses, pressesBefore);
    ASSERT_EQ(full.size(), lean.size());
    for (size_t i = 0; i < full.size(); ++i) {
        EXPECT_TRUE(samePicture(full[i].picture, lean[i].picture)) << "frame " << i;
        EXPECT_EQ(full[i].drawCalls, lean[i].drawCalls) << "frame " << i;
    }
    EXPECT_EQ(everyFrame, 90u);
    EXPECT_LT(skipped, 45u);
}

// A busy screen where parts change: a sprite turning for ever, one moving at 1:1 across a
// stretched one, a label changing. Frames drawn only where they changed show what drawing them
// whole shows.
TEST_F(RedrawTest, PartlyDrawnFramesAreThoseOfDrawingEveryFrame) {
    auto run = [this](bool skipping, uint64_t* inPart) {
        Director::destroyInstance();
        useBackend(160, 284, true);
        EXPECT_TRUE(loadSheet());
        build();
        Director* d = Director::getInstance();
        d->setRedrawSkipping(skipping);
        // At a quarter of the design size, scale 4 is 1:1.
        Sprite* turning = Sprite::createWithSpriteFrameName("plain.png");
        turning->setScale(4);
        turning->setPosition(Vec2(520, 1000));
        turning->runAction(RepeatForever::create(RotateBy::create(2, 360)));
        scene->addChild(turning);
        Sprite* mover = Sprite::createWithSpriteFrameName("trimmed.png");
        mover->setScale(4);
        mover->setPosition(Vec2(60, 300));
        mover->runAction(MoveBy::create(1.2f, Vec2(520, 8)));
        scene->addChild(mover, 5);
        std::vector<uint64_t> hashes;
        for (int i = 0; i < 90; ++i) {
            if (i == 30) label->setString("90");
            d->step(kDt);
            Image img = picture();
            uint64_t h = 1469598103934665603ull;
            for (uint8_t b : img.rgba) h = (h ^ b) * 1099511628211ull;
            hashes.push_back(h);
        }
        *inPart = d->getFramesDrawnInPart();
        return hashes;
    };
    uint64_t fullInPart = 0, leanInPart = 0;
    std::vector<uint64_t> full = run(false, &fullInPart);
    std::vector<uint64_t> lean = run(true, &leanInPart);
    ASSERT_EQ(full.size(), lean.size());
    for (size_t i = 0; i < full.size(); ++i) EXPECT_EQ(full[i], lean[i]) << "frame " << i << " differs";
    EXPECT_EQ(fullInPart, 0u);
    EXPECT_GT(leanInPart, 60u) << "the turning sprite's frames were drawn whole";
}

}  // namespace
