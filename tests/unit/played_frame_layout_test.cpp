// The game switched to a played frame of another size (a replay from another screen) and back:
// the layout statics and the sheets follow the frame, so a sprite made in it is what a game
// started at that size makes, while sprites made before keep their size; coming back gives the
// device's own again.
#include <gtest/gtest.h>

#include "App/AppDelegate.h"
#include "App/CAnimateFactory.h"
#include "App/CConstants.h"
#include "App/CPlayedFrame.h"
#include "App/CUITextureFactory.h"
#include "bamboo/core/Action.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/Texture2D.h"
#include "game_fixture.h"

namespace {

const char* const FRAME = "btn_ok.png";

struct Sizes {
    const char* label;
    int deviceW, deviceH;
    int playedW, playedH;
};

class PlayedFrameLayout : public game_test::GameTest, public ::testing::WithParamInterface<Sizes> {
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

TEST_P(PlayedFrameLayout, TheGameInsideLooksAsAGameStartedAtThatSize) {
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

INSTANTIATE_TEST_SUITE_P(Screens, PlayedFrameLayout,
                         ::testing::Values(Sizes{"big_phone_in_a_wide_window", 405, 720, 1080, 1920},
                                           Sizes{"small_phone_on_a_big_one", 1080, 1920, 450, 800}),
                         [](const ::testing::TestParamInfo<Sizes>& info) { return info.param.label; });

}  // namespace
