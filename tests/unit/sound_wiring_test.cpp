// Sound through the real game: entering a game starts its track only with music on, a touched
// animal answers in its own voice only with effects on, the board's own sounds (drops, warning,
// pause, lose) follow the effects switch and never the music, going to the background and back
// pauses and resumes the track and saves, and a track silenced by the music switch stays silent.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "App/AppDelegate.h"
#include "App/CConstants.h"
#include "App/CMusicManage.h"
#include "Board/CGameLayer.h"
#include "Board/CGameScene.h"
#include "Board/CPanda.h"
#include "Data/CGameData.h"
#include "Data/CSetting.h"
#include "Screens/CPauseLayer.h"
#include "bamboo/backend/headless/RecordingAudioDevice.h"
#include "bamboo/core/Director.h"
#include "bamboo/services/UserDefault.h"
#include "game_fixture.h"

using bamboo::InputEvent;
using bamboo::RecordingAudioDevice;
using Op = RecordingAudioDevice::Op;

namespace {

const std::string kRes = game_test::resources();

class SoundWiringTest : public game_test::GameBoardTest {
protected:
    void SetUp() override {
        GameBoardTest::SetUp();
        if (HasFatalFailure()) return;
        // Rows are drawn at random; a fixed seed makes every run of a test the same game.
        ::srand48(7);
        CGameScene::loadResourcesForDirectStart();
    }

    // The switches as the settings screen stores them.
    static void setSwitches(bool music, bool effects) {
        CSetting::sharedSetting()->setBgMusic(music);
        CSetting::sharedSetting()->setSoundEffect(effects);
    }

    // A new game scene run the way the lobby starts one, through its first frame step.
    void enterGame() {
        ASSERT_NE(createGameScene(), nullptr);
        step(2);
    }
    // The running game with its board emptied and both generators held back.
    void enterQuietGame() {
        enterGame();
        m_layer->reset();
        m_layer->m_bNewBoard = false;
        holdGenerators();
        step();
    }
    // A finger on a cell, as the platform delivers it (frame pixels).
    void touchCell(InputEvent::Type type, int row, int column) {
        bamboo::Director* d = bamboo::Director::getInstance();
        bamboo::Vec2 scenePoint = m_layer->cellCenter(row, column) + m_layer->getPosition();
        bamboo::Vec2 pixel = d->convertToUI(scenePoint);
        InputEvent e;
        e.type = type;
        e.x = pixel.x;
        e.y = pixel.y;
        d->queueEvent(e);
    }
    void platformEvent(InputEvent::Type type) {
        InputEvent e;
        e.type = type;
        bamboo::Director::getInstance()->queueEvent(e);
        step();
    }
    bool effectPlayed(const std::string& file) const { return effectCount(file) > 0; }

    AppDelegate m_app;
};

// ---- entering a game ----

class EnterGame : public SoundWiringTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(EnterGame, StartsTheGameTrackOnlyWithMusicOn) {
    const bool music = std::get<0>(GetParam()), effects = std::get<1>(GetParam());
    setSwitches(music, effects);
    enterGame();
    if (music) {
        auto plays = m_rec->calls(Op::PlayMusic);
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].path, kRes + "bgm_game.mp3");
        EXPECT_TRUE(plays[0].loop);
        EXPECT_TRUE(m_rec->isMusicPlaying());
    } else {
        EXPECT_TRUE(m_rec->calls(Op::PlayMusic).empty());
        EXPECT_EQ(m_rec->currentMusic(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, EnterGame, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

TEST_F(SoundWiringTest, AVersusGamePlaysTheGameTrackToo) {
    CConstants::MODE = 1;
    enterGame();
    EXPECT_EQ(played(Op::PlayMusic), (std::vector<std::string>{kRes + "bgm_game.mp3"}));
    CConstants::MODE = 0;
}

// ---- touching a piece ----

class TouchPiece : public SoundWiringTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(TouchPiece, AnswersInItsOwnVoiceOnlyWithEffectsOn) {
    const int type = std::get<0>(GetParam());
    const bool effects = std::get<1>(GetParam());
    setSwitches(true, effects);
    enterQuietGame();
    place(8, 3, type);
    m_rec->clear();

    touchCell(InputEvent::TouchBegan, 8, 3);
    step();
    touchCell(InputEvent::TouchEnded, 8, 3);
    step();

    const std::string voice = kRes + "bird" + std::to_string(type + 1) + ".mp3";
    if (effects)
        EXPECT_EQ(played(Op::PlayEffect), (std::vector<std::string>{voice}));
    else
        EXPECT_TRUE(played(Op::PlayEffect).empty());
    // The effects switch leaves the game track alone.
    EXPECT_EQ(m_rec->currentMusic(), kRes + "bgm_game.mp3");
    EXPECT_TRUE(m_rec->isMusicPlaying());
}

INSTANTIATE_TEST_SUITE_P(AnimalsAndSwitch, TouchPiece,
                         ::testing::Combine(::testing::Range(0, 7), ::testing::Bool()));

// ---- the board's own sounds ----

class BoardSound;

struct BoardSoundCase {
    const char* name;
    std::vector<const char*> files;  // what the board plays with effects on
    std::function<void(BoardSound*)> run;
};

class BoardSound : public SoundWiringTest,
                   public ::testing::WithParamInterface<std::tuple<BoardSoundCase, bool>> {
public:
    // What the cases drive.
    void fill(int fromRow) { fillFrom(fromRow); }
    void seconds(float s) { stepFor(s); }
    CGameLayer* layer() { return m_layer; }
};

const BoardSoundCase kBoardSounds[] = {
    // 49 pieces: the warning at the next check, every 2 s.
    {"warning",
     {"warning_die.mp3"},
     [](BoardSound* b) {
         b->fill(2);
         b->seconds(2.1f);
     }},
    // A full board at two checks 2 s apart ends the game.
    {"lose",
     {"lose.mp3"},
     [](BoardSound* b) {
         b->fill(0);
         b->seconds(4.2f);
         EXPECT_TRUE(b->layer()->m_bGameOver);
     }},
    {"pause", {"pause.mp3"}, [](BoardSound* b) { b->layer()->playCallback(nullptr); }},
    // The generators run free on an empty board: the waiting row drops in (and falls on).
    {"drop",
     {"drop.mp3"},
     [](BoardSound* b) {
         b->layer()->m_fRiseTimer = 0;
         b->layer()->m_fDropTimer = 0;
         b->seconds(20);
     }},
    // Onto full columns the entering row lands where it enters. A nearly full board is fed
    // only past the first level and after some points.
    {"drop_crash",
     {"drop.mp3", "drop_crash.mp3"},
     [](BoardSound* b) {
         b->fill(1);
         b->layer()->m_iLevel = 1;
         b->layer()->m_iScoreSinceRow = 1000;
         b->layer()->updateGenInteval();
         b->layer()->m_iGenPhase = 1;
         b->layer()->m_fDropTimer = 0;
         b->seconds(b->layer()->m_fDropInterval + 1);
     }},
};

TEST_P(BoardSound, FollowsTheEffectsSwitchAndLeavesTheTrack) {
    const BoardSoundCase& c = std::get<0>(GetParam());
    const bool effects = std::get<1>(GetParam());
    setSwitches(true, effects);
    enterQuietGame();
    m_rec->clear();
    c.run(this);
    if (effects)
        for (const char* file : c.files) EXPECT_TRUE(effectPlayed(file)) << file;
    else
        EXPECT_EQ(played(Op::PlayEffect), std::vector<std::string>{});
    EXPECT_EQ(m_rec->currentMusic(), kRes + "bgm_game.mp3");
    EXPECT_TRUE(m_rec->calls(Op::PlayMusic).empty());
}

INSTANTIATE_TEST_SUITE_P(Sounds, BoardSound,
                         ::testing::Combine(::testing::ValuesIn(kBoardSounds), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<BoardSound::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_EffectsOn" : "_EffectsOff");
                         });

TEST_F(SoundWiringTest, PausingTheGamePausesTheTrackAndResumingBringsItBack) {
    enterQuietGame();
    m_layer->playCallback(nullptr);
    EXPECT_TRUE(m_rec->isMusicPaused());
    m_layer->resumeGame();
    EXPECT_TRUE(m_rec->isMusicPlaying());
    // A game over pauses it; retrying resumes the same track without starting it again.
    fillFrom(0);
    stepFor(4.2f);
    ASSERT_TRUE(m_layer->m_bGameOver);
    EXPECT_TRUE(m_rec->isMusicPaused());
    m_layer->restart();
    EXPECT_TRUE(m_rec->isMusicPlaying());
    EXPECT_EQ(m_rec->calls(Op::PlayMusic).size(), 1u);
}

// ---- background and foreground ----

TEST_F(SoundWiringTest, BackgroundPausesTheGameAndTheTrackAndSaves) {
    bamboo::Director* d = bamboo::Director::getInstance();
    d->setApplication(&m_app);
    enterQuietGame();
    CGameData::sharedGameData()->cacheScore(4321);
    ASSERT_TRUE(CGameData::sharedGameData()->isDirty());
    ASSERT_EQ(m_layer->m_iSuspend, 0);

    platformEvent(InputEvent::EnterBackground);
    EXPECT_TRUE(d->isPaused());
    EXPECT_TRUE(m_rec->isMusicPaused());
    EXPECT_FALSE(m_rec->calls(Op::PauseMusic).empty());
    // The game is paused under its pause overlay, and saved.
    EXPECT_EQ(m_layer->m_iSuspend, 1);
    auto* pause = dynamic_cast<CPauseLayer*>(m_layer->getParent()->getChildByTag(CPauseLayer::TAG_PAUSE));
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(CGameData::sharedGameData()->isDirty());
    EXPECT_TRUE(bamboo::FileUtils::getInstance()->isFileExist(CGameData::getFilePath()));

    // Back in front the game waits, quiet, for the player to continue.
    platformEvent(InputEvent::EnterForeground);
    EXPECT_FALSE(d->isPaused());
    EXPECT_TRUE(m_rec->isMusicPaused());
    float before = CGameData::sharedGameData()->addGameTime(0);
    step(30);
    EXPECT_EQ(CGameData::sharedGameData()->addGameTime(0), before);
    pause->continueCallback(nullptr);
    step(40);
    EXPECT_TRUE(m_rec->isMusicPlaying());
    EXPECT_EQ(m_rec->currentMusic(), kRes + "bgm_game.mp3");
    EXPECT_EQ(m_rec->calls(Op::PlayMusic).size(), 1u);  // resumed, not restarted
    // The game goes on: its clock moves again.
    before = CGameData::sharedGameData()->addGameTime(0);
    step(30);
    EXPECT_GT(CGameData::sharedGameData()->addGameTime(0), before);

    // What was saved is what a later start reads.
    CGameData::purgeSharedGameData();
    EXPECT_EQ(CGameData::sharedGameData()->getCacheScore(), 4321);
}

TEST_F(SoundWiringTest, AGamePausedByThePlayerStaysPausedAfterTheForeground) {
    bamboo::Director::getInstance()->setApplication(&m_app);
    enterQuietGame();
    m_layer->playCallback(nullptr);
    platformEvent(InputEvent::EnterBackground);
    platformEvent(InputEvent::EnterForeground);
    EXPECT_EQ(m_layer->m_iSuspend, 1);
    const float before = CGameData::sharedGameData()->addGameTime(0);
    step(30);
    EXPECT_EQ(CGameData::sharedGameData()->addGameTime(0), before);
}

// Music switched off while the menu track plays (the settings screen pauses it): no later
// resume, neither of the game nor from the background, may bring it back.
TEST_F(SoundWiringTest, ATrackSilencedByTheMusicSwitchStaysSilent) {
    bamboo::Director::getInstance()->setApplication(&m_app);
    CMusicManage::playMusic(0);
    CSetting::sharedSetting()->setBgMusic(false);
    CMusicManage::pauseMusic();

    enterQuietGame();
    EXPECT_EQ(played(Op::PlayMusic), (std::vector<std::string>{kRes + "bgm_menu.mp3"}));
    m_layer->playCallback(nullptr);
    m_layer->resumeGame();
    EXPECT_FALSE(m_rec->isMusicPlaying());
    platformEvent(InputEvent::EnterBackground);
    platformEvent(InputEvent::EnterForeground);
    EXPECT_FALSE(m_rec->isMusicPlaying());

    // Switched on again, the next game starts its own track.
    CSetting::sharedSetting()->setBgMusic(true);
    enterGame();
    EXPECT_EQ(m_rec->currentMusic(), kRes + "bgm_game.mp3");
    EXPECT_TRUE(m_rec->isMusicPlaying());
}

// ---- damaged settings ----

TEST_F(SoundWiringTest, AGarbageSettingsFileReadsAsDefaultsAndTheGameGoesOn) {
    resetGameState();
    {
        std::ofstream out(m_dir + bamboo::UserDefault::fileName(), std::ios::binary);
        out << "\x01\x02{\"bgmusic\": fals" << '\xff';
    }
    enterQuietGame();
    EXPECT_EQ(m_rec->currentMusic(), kRes + "bgm_game.mp3");
    place(8, 0, 2);
    touchCell(InputEvent::TouchBegan, 8, 0);
    step();
    EXPECT_TRUE(effectPlayed("bird3.mp3"));
    // The defaults were written over it, so the next start finds a proper store.
    EXPECT_TRUE(bamboo::UserDefault::getInstance()->getBoolForKey(CSetting::KEY_HAVEFILE, false));
}

}  // namespace
