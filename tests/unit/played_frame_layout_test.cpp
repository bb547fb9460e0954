// The game switched to a played frame of another size (a replay from another screen) and back:
// the layout statics and the sheets follow the frame, so a sprite made in it is what a game
// started at that size makes, while sprites made before keep their size; coming back gives the
// device's own again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "App/AppDelegate.h"
#include "App/CAnimateFactory.h"
#include "App/CConstants.h"
#include "App/CPlayedFrame.h"
#include "App/CUITextureFactory.h"
#include "Replay/CReplayControls.h"
#include "Replay/CReplayPlayer.h"
#include "bamboo/core/Action.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/Texture2D.h"
#include "game_fixture.h"

namespace {

const char* const FRAME = "btn_ok.png";

struct Sizes {
    const char* label;
    int deviceW, deviceH;
    int playedW, playedH;
};

class PlayedFrameLayout : public game_test::GameTest {
protected:
    void TearDown() override {
        CPlayedFrame::restore();
        CAnimateFactory::purgeAnimates();
        CConstants::SCALE_X = CConstants::SCALE_Y = CConstants::SCALE = CConstants::POSITION_SCALE = 1;
        GameTest::TearDown();
    }
    // A director on a w x h frame, laid out and loaded as at start-up.
    void launch(int w, int h) {
        startDirector(w, h);
        AppDelegate::fitToFrame();
        CUITextureFactory::loadLoading();
        CUITextureFactory::load();
        CAnimateFactory::load();
    }
    struct Look {
        bamboo::Size points;  // the sprite's size in points
        float pictureScale;   // 2 when drawn from the 2x set
        float scaleX, scaleY, positionScale;
    };
    static Look look(bamboo::Sprite* s) {
        return Look{s->getContentSize(), s->getTexture()->getPictureScale(), CConstants::SCALE_X,
                    CConstants::SCALE_Y, CConstants::POSITION_SCALE};
    }
    static void expectSame(const Look& got, const Look& want) {
        EXPECT_FLOAT_EQ(got.points.width, want.points.width);
        EXPECT_FLOAT_EQ(got.points.height, want.points.height);
        EXPECT_EQ(got.pictureScale, want.pictureScale);
        EXPECT_FLOAT_EQ(got.scaleX, want.scaleX);
        EXPECT_FLOAT_EQ(got.scaleY, want.scaleY);
        EXPECT_FLOAT_EQ(got.positionScale, want.positionScale);
    }
};

class PlayedFrameSizes : public PlayedFrameLayout, public ::testing::WithParamInterface<Sizes> {};

TEST_P(PlayedFrameSizes, TheGameInsideLooksAsAGameStartedAtThatSize) {
    const Sizes& c = GetParam();
    // What a game started at each size makes.
    launch(c.playedW, c.playedH);
    const Look played = look(bamboo::Sprite::createWithSpriteFrameName(FRAME));
    launch(c.deviceW, c.deviceH);
    const Look device = look(bamboo::Sprite::createWithSpriteFrameName(FRAME));
    ASSERT_NE(played.points.width, device.points.width) << "the sizes should lay out apart";

    bamboo::Sprite* before = bamboo::Sprite::createWithSpriteFrameName(FRAME);
    before->retain();
    CPlayedFrame::playAt(c.playedW, c.playedH);
    EXPECT_TRUE(CPlayedFrame::isAway());
    bamboo::Director* d = bamboo::Director::getInstance();
    EXPECT_EQ(d->getFrameSize().width, c.playedW);
    EXPECT_EQ(d->getFrameSize().height, c.playedH);
    expectSame(look(bamboo::Sprite::createWithSpriteFrameName(FRAME)), played);
    // The animations are built again from the new sheets.
    EXPECT_NE(CAnimateFactory::getAnimateByName("fire"), nullptr);
    // A screen made before keeps what it holds.
    EXPECT_FLOAT_EQ(before->getContentSize().width, device.points.width);

    CPlayedFrame::restore();
    EXPECT_FALSE(CPlayedFrame::isAway());
    EXPECT_EQ(d->getFrameSize().width, c.deviceW);
    expectSame(look(bamboo::Sprite::createWithSpriteFrameName(FRAME)), device);
    EXPECT_FLOAT_EQ(before->getContentSize().width, device.points.width);
    before->release();
}

INSTANTIATE_TEST_SUITE_P(Screens, PlayedFrameSizes,
                         ::testing::Values(Sizes{"big_phone_in_a_wide_window", 405, 720, 1080, 1920},
                                           Sizes{"small_phone_on_a_big_one", 1080, 1920, 450, 800}),
                         [](const ::testing::TestParamInfo<Sizes>& info) { return info.param.label; });

// A frame of the same width lays out at the same scale: its pictures are those already loaded.
TEST_F(PlayedFrameLayout, AFrameOfTheSameWidthKeepsThePicturesLoaded) {
    launch(450, 799);
    bamboo::SpriteFrame* frame = bamboo::SpriteFrameCache::getInstance()->findSpriteFrame(FRAME);
    ASSERT_NE(frame, nullptr);
    CPlayedFrame::playAt(450, 800);
    EXPECT_EQ(bamboo::SpriteFrameCache::getInstance()->findSpriteFrame(FRAME), frame);
    EXPECT_FLOAT_EQ(CConstants::SCALE_Y, 800 / 1136.f);
    CPlayedFrame::restore();
    EXPECT_EQ(bamboo::SpriteFrameCache::getInstance()->findSpriteFrame(FRAME), frame);
    EXPECT_FLOAT_EQ(CConstants::SCALE_Y, 799 / 1136.f);
}

// A replay from a screen of another shape shows more or less than the design height: its
// controls stay at the top of what is shown, never off it or over the middle of the board.
TEST_F(PlayedFrameLayout, TheReplayControlsSitAtTheTopOfAnyFrame) {
    CReplay replay;
    replay.frameTimes.assign(10, 1 / 60.f);
    CReplayPlayer player(replay);
    for (const auto& [w, h] : {std::pair{640, 1136}, {1080, 2400}, {720, 720}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        launch(w, h);
        CReplayControls* controls = CReplayControls::create(&player);
        ASSERT_NE(controls, nullptr);
        bamboo::Director* d = bamboo::Director::getInstance();
        const float top = d->getVisibleOrigin().y + d->getVisibleSize().height;
        float highest = 0, lowest = top;
        for (bamboo::Node* child : controls->getChildren()) {
            const bamboo::Rect box = child->getBoundingBox();
            highest = std::max(highest, box.getMaxY());
            lowest = std::min(lowest, box.getMinY());
        }
        EXPECT_NEAR(highest, top, 0.5);
        EXPECT_GT(lowest, top - 200) << "the controls reach down over the board";
    }
}

}  // namespace
