// The pause and game-over overlays over a game scene: the stacked pause buttons at two frame
// sizes, the sound switch, the slide, the versus result and reward, and share with and
// without the host's method.
#include "Board/CGameScene.h"
#include "Data/CSetting.h"
#include "Screens/CGameOverLayer.h"
#include "Screens/COverlays.h"
#include "Screens/CPauseLayer.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemToggle.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "screen_fixture.h"

namespace {

using screen_test::ScreenTest;

// Base of the overlay tests. An overlay joins the running game scene when it is created, so
// openGame has to come before CPauseLayer::create or CGameOverLayer::create.
class GameOverlays : public ScreenTest {
protected:
    // A classic game scene running, its layer paused as its pause button leaves it.
    CGameLayer* openGame() {
        CGameScene* scene = CGameScene::create();
        EXPECT_NE(scene, nullptr);
        show(scene);
        CGameLayer* layer = CGameLayer::currentGameLayer();
        layer->pauseGame();
        return layer;
    }
    // The height at which a screen rests after its slide: 88 design units converted with the
    // scales in force at the time of the call.
    static float lift() { return 88 * CConstants::SCALE_Y / CConstants::POSITION_SCALE; }
};

struct Frame {
    int w, h;
};

class PauseButtons : public GameOverlays, public ::testing::WithParamInterface<Frame> {
protected:
    // Replaces the base SetUp rather than adding to it, because the frame size has to be settled
    // before the scene is laid out.
    void SetUp() override { setUpScreens(GetParam().w, GetParam().h); }
};

TEST_P(PauseButtons, StandFiveDesignUnitsApart) {
    openGame();
    CPauseLayer* pause = CPauseLayer::create(bamboo::Color4B(0, 0, 0, 128));
    ASSERT_NE(pause, nullptr);
    const float gap = 5 * CConstants::SCALE_Y / CConstants::POSITION_SCALE;
    auto bottom = [](bamboo::MenuItem* item) { return item->getPositionY(); };
    // An item's position is taken as its lower edge and its content size is unscaled, so the
    // height is multiplied by SCALE_Y to find the upper edge.
    auto top = [](bamboo::MenuItem* item) {
        return item->getPositionY() + item->getContentSize().height * CConstants::SCALE_Y;
    };
    EXPECT_NEAR(bottom(pause->getQuitItem()), gap, 1e-3);
    // From the bottom the order is quit, restart, continue. With gap g and scaled heights q and r,
    // quit starts at g, restart at 2g + q and continue at 3g + q + r.
    EXPECT_NEAR(bottom(pause->getRestartItem()) - top(pause->getQuitItem()), gap, 1e-3);
    EXPECT_NEAR(bottom(pause->getContinueItem()) - top(pause->getRestartItem()), gap, 1e-3);
    for (bamboo::MenuItem* item : {pause->getQuitItem(), pause->getRestartItem(), pause->getContinueItem()})
        EXPECT_NEAR(item->getPositionX(), 220, 1e-3);

    // It slides up from 400 below and rests lifted by 88 like every screen, dimming the game.
    EXPECT_EQ(pause->getParent(), CGameLayer::currentGameLayer()->getParent());
    EXPECT_EQ(pause->getTag(), CPauseLayer::TAG_PAUSE);
    EXPECT_EQ(pause->getLocalZOrder(), 303);
    EXPECT_NEAR(pause->getPositionY(), -400 * CConstants::SCALE_Y, 1e-3);
    stepFor(0.6f);
    EXPECT_NEAR(pause->getPositionY(), lift(), 1e-3);
    EXPECT_EQ(COverlays::shownOn(pause->getParent()), (std::vector<std::string>{"pause"}));
}

INSTANTIATE_TEST_SUITE_P(Phones, PauseButtons, ::testing::Values(Frame{640, 1136}, Frame{720, 1280}),
                         [](const ::testing::TestParamInfo<Frame>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

TEST_F(GameOverlays, TheSoundSwitchStartsAsStoredAndSwitchesMusicAndEffects) {
    // Stored before the overlay exists, because the switch takes its first position from the
    // settings: index 1 is off, index 0 is on.
    CSetting::sharedSetting()->setBgMusic(false);
    CSetting::sharedSetting()->setSoundEffect(false);
    openGame();
    CPauseLayer* pause = CPauseLayer::create(bamboo::Color4B(0, 0, 0, 128));
    bamboo::MenuItemToggle* sound = pause->getSoundToggle();
    EXPECT_EQ(sound->getSelectedIndex(), 1u);
    // Stands in for a tap: it flips the index, and the one switch sets music and effects together.
    sound->activate();
    EXPECT_EQ(sound->getSelectedIndex(), 0u);
    EXPECT_TRUE(CSetting::sharedSetting()->getBgMusic());
    EXPECT_TRUE(CSetting::sharedSetting()->getSoundEffect());
    sound->activate();
    EXPECT_FALSE(CSetting::sharedSetting()->getBgMusic());
    EXPECT_FALSE(CSetting::sharedSetting()->getSoundEffect());
}

TEST_F(GameOverlays, ContinueSlidesOutThenResumesTheGame) {
    CGameLayer* game = openGame();
    CPauseLayer* pause = CPauseLayer::create(bamboo::Color4B(0, 0, 0, 128));
    stepFor(0.6f);
    // The prop buttons beside the panel do not answer meanwhile.
    EXPECT_FALSE(game->m_pPropsMenu->isEnabled());
    pause->continueCallback(nullptr);
    // No second way out while it slides.
    EXPECT_FALSE(pause->getMenu()->isEnabled());
    // Partway through the slide the game is still suspended. It resumes between 0.3 and 0.6 s
    // after the callback, and by then the lookup by tag no longer finds the overlay.
    stepFor(0.3f);
    EXPECT_EQ(game->m_iSuspend, 1);
    stepFor(0.3f);
    EXPECT_EQ(game->m_iSuspend, 0);
    EXPECT_EQ(game->getParent()->getChildByTag(CPauseLayer::TAG_PAUSE), nullptr);
    EXPECT_TRUE(game->m_pPropsMenu->isEnabled());
}

// Losing focus pauses a running classic game with its overlay fully up, and puts an overlay
// still rising in place: the director stops every action until the app comes back.
TEST_F(GameOverlays, LosingFocusShowsThePauseOverlayInPlace) {
    CGameScene* scene = CGameScene::create();
    ASSERT_NE(scene, nullptr);
    show(scene);
    CGameLayer* game = CGameLayer::currentGameLayer();
    ASSERT_EQ(game->m_iSuspend, 0);
    game->pauseForBackground();
    auto* pause = dynamic_cast<CPauseLayer*>(game->getParent()->getChildByTag(CPauseLayer::TAG_PAUSE));
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(game->m_iSuspend, 1);
    EXPECT_NEAR(pause->getPositionY(), lift(), 1e-3);
    // A second loss changes nothing, and the overlay does not move once the director runs again.
    game->pauseForBackground();
    stepFor(0.6f);
    EXPECT_NEAR(pause->getPositionY(), lift(), 1e-3);
    EXPECT_EQ(COverlays::shownOn(game->getParent()), std::vector<std::string>{"pause"});

    // Paused by its button a moment ago: the rising overlay is put where it ends.
    pause->continueCallback(nullptr);
    stepFor(0.7f);
    ASSERT_EQ(game->m_iSuspend, 0);
    game->playCallback(nullptr);
    stepFor(0.1f);
    pause = dynamic_cast<CPauseLayer*>(game->getParent()->getChildByTag(CPauseLayer::TAG_PAUSE));
    ASSERT_NE(pause, nullptr);
    EXPECT_LT(pause->getPositionY(), lift() - 1);
    game->pauseForBackground();
    EXPECT_NEAR(pause->getPositionY(), lift(), 1e-3);
}

TEST_F(GameOverlays, TheGameStaysPausedAfterAScreenPushedOverItIsPopped) {
    CGameLayer* game = openGame();
    CPauseLayer::create(bamboo::Color4B(0, 0, 0, 128));
    stepFor(0.6f);
    bamboo::Director* d = bamboo::Director::getInstance();
    // As the help screen is pushed over the paused game and left again.
    d->pushScene(bamboo::Scene::create());
    step();
    d->popScene();
    step();
    // Frame updates are paused in the scheduler and actions in the action manager, so coming back
    // to the scene could restart one without the other; both are checked.
    EXPECT_TRUE(d->getScheduler()->isTargetPaused(game));
    EXPECT_TRUE(d->getActionManager()->isTargetPaused(game->m_pBoardNode));
    EXPECT_EQ(game->m_iSuspend, 1);
}

struct Match {
    int self, rival;
    bool won;
    int reward;
};

class VersusResult : public GameOverlays, public ::testing::WithParamInterface<Match> {};

TEST_P(VersusResult, ATieIsALoss) {
    // Set before the scene is created; in this mode the overlay below is a versus result.
    CConstants::MODE = 1;
    openGame();
    CGameData::sharedGameData()->endFirstPlay();
    // Read after endFirstPlay and right before the overlay, so the difference below is what create
    // itself paid out: no button is pressed and no frame runs in between.
    const int coins = CGameData::sharedGameData()->getCoin();
    CGameOverLayer* over =
        CGameOverLayer::create(bamboo::Color4B(0, 0, 0, 128), GetParam().self, GetParam().rival);
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(over->isVersus());
    EXPECT_EQ(over->isWon(), GetParam().won);
    EXPECT_EQ(over->getReward(), GetParam().reward);
    EXPECT_EQ(over->getRewardLabel()->getString(), std::to_string(GetParam().reward));
    EXPECT_EQ(over->getScoreLabel()->getString(), std::to_string(GetParam().self));
    EXPECT_EQ(over->getLevelLabel(), nullptr);
    EXPECT_EQ(CGameData::sharedGameData()->getCoin(), coins + GetParam().reward);
    EXPECT_EQ(over->getTag(), CGameOverLayer::TAG_GAME_OVER);
}

// Winning takes more points than the rival: 500 to 400 pays 10 coins, while 400 to 400 counts as a
// loss and pays none.
INSTANTIATE_TEST_SUITE_P(Points, VersusResult,
                         ::testing::Values(Match{500, 400, true, 10}, Match{400, 400, false, 0},
                                           Match{300, 400, false, 0}),
                         [](const ::testing::TestParamInfo<Match>& i) {
                             return std::to_string(i.param.self) + "_" + std::to_string(i.param.rival);
                         });

TEST_F(GameOverlays, ClassicFiguresAreThoseOfTheFinishedGame) {
    openGame();
    CGameData* data = CGameData::sharedGameData();
    // Set after openGame, since a new board zeroes score, count and time, and before create, which
    // fills in the labels. 83.9 s is shown as 83, cut off rather than rounded.
    data->cacheScore(9500);
    data->setGameTime(83.9f);
    data->setErasePandaNum(41);
    CGameOverLayer* over = CGameOverLayer::create(bamboo::Color4B(0, 0, 0, 128));
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->getLevelLabel()->getString(), "3");
    EXPECT_EQ(over->getTimeLabel()->getString(), "83");
    EXPECT_EQ(over->getClearLabel()->getString(), "41");
    EXPECT_EQ(over->getScoreLabel()->getString(), "9500");
    EXPECT_EQ(over->getRewardLabel()->getString(), "0");
}

TEST_F(GameOverlays, TheClassicRowsAreEvenAndTheLevelWordStandsOffTheRule) {
    openGame();
    CGameOverLayer* over = CGameOverLayer::create(bamboo::Color4B(0, 0, 0, 128));
    ASSERT_NE(over, nullptr);
    const float level = over->getLevelLabel()->getPositionY(), time = over->getTimeLabel()->getPositionY(),
                cleared = over->getClearLabel()->getPositionY();
    EXPECT_NEAR(level - time, time - cleared, 0.5f);
    // The level caption's frame (its word at the top) ends below the rule over the rows.
    bamboo::SpriteFrameCache* frames = bamboo::SpriteFrameCache::getInstance();
    const bamboo::Sprite *caption = nullptr, *rule = nullptr;
    for (bamboo::Node* n : over->getChildren())
        if (auto* s = dynamic_cast<bamboo::Sprite*>(n)) {
            if (s->isFrameDisplayed(frames->findSpriteFrame("classic_level.png"))) caption = s;
            // The upper of the two rules.
            if (s->isFrameDisplayed(frames->findSpriteFrame("gameover_line.png")) &&
                (!rule || s->getPositionY() > rule->getPositionY()))
                rule = s;
        }
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(rule, nullptr);
    EXPECT_LE(caption->getBoundingBox().getMaxY(), rule->getBoundingBox().getMinY());
}

TEST_F(GameOverlays, ShareSendsTheScoreOnlyWhenTheHostCan) {
    openGame();
    CGameData::sharedGameData()->cacheScore(12345);
    CGameOverLayer* over = CGameOverLayer::create(bamboo::Color4B(0, 0, 0, 128));
    stepFor(0.6f);
    const bamboo::Vec2 where = over->getPosition();
    // Without the host's method no call goes out, the overlay stays in place and its menu stays
    // enabled, so a later press can still succeed, as the second half shows.
    m_host.has = false;
    over->shareCallback(nullptr);
    EXPECT_TRUE(m_host.calls.empty());
    EXPECT_EQ(over->getParent(), CGameLayer::currentGameLayer()->getParent());
    EXPECT_EQ(over->getPosition(), where);
    EXPECT_TRUE(over->getMenu()->isEnabled());

    m_host.has = true;
    over->shareCallback(nullptr);
    ASSERT_EQ(m_host.calls.size(), 1u);
    const std::string expected = CJSONParser::sharedJSONParser()->formatStrRes("share", 12345);
    // The comparison below would also hold for a text that leaves the score out; this line rules
    // that out.
    EXPECT_NE(expected.find("12345"), std::string::npos);
    EXPECT_EQ(m_host.calls[0], "shareToSns(" + expected + ")");
}

// A classic game kept with pause and quit stays as it was through a whole versus match, and
// share after the match sends the versus score.
TEST_F(GameOverlays, AfterAVersusMatchShareSendsItsScoreAndReturnKeepsTheClassicGame) {
    CConstants::MODE = 1;
    openGame();
    CGameData* data = CGameData::sharedGameData();
    data->cacheScore(12345);
    data->setGameTime(83.9f);
    data->setErasePandaNum(41);
    CGameOverLayer* over = CGameOverLayer::create(bamboo::Color4B(0, 0, 0, 128), 700, 400);
    ASSERT_NE(over, nullptr);
    m_host.has = true;
    over->shareCallback(nullptr);
    ASSERT_EQ(m_host.calls.size(), 1u);
    EXPECT_EQ(m_host.calls[0],
              "shareToSns(" + CJSONParser::sharedJSONParser()->formatStrRes("share", 700) + ")");
    over->returnCallback(nullptr);
    step(2);
    EXPECT_EQ(data->getCacheScore(), 12345);
    EXPECT_EQ(data->m_iErasePandaNum, 41);
    EXPECT_EQ(static_cast<int>(data->m_fGameTime), 83);
}

}  // namespace
