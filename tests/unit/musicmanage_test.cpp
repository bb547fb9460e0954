// Sound by index: the right file for every index, the two switches read at every call (effects
// off silences the touch sounds too, music off starts no track), pause whatever the switches say,
// resume only with music on, and out-of-range indices refused without a sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/CMusicManage.h"
#include "Data/CSetting.h"
#include "bamboo/backend/headless/RecordingAudioDevice.h"
#include "bamboo/core/Director.h"
#include "game_fixture.h"

using bamboo::RecordingAudioDevice;
using Op = RecordingAudioDevice::Op;

namespace {

const std::string kRes = game_test::resources();

class MusicManageTest : public game_test::GameTest {
protected:
    void SetUp() override { setUpGame(64, 64, false); }

    std::vector<std::string> paths(Op op) const { return played(op); }
};

struct SoundCase {
    int index;
    const char* file;
};

// Every effect other code plays by number.
const SoundCase kEffects[] = {
    {0, "bird1.mp3"},         {1, "bird2.mp3"},           {2, "bird3.mp3"},       {3, "bird4.mp3"},
    {4, "bird5.mp3"},         {5, "bird6.mp3"},           {6, "bird7.mp3"},       {7, "bomb.mp3"},
    {8, "click_classic.mp3"}, {9, "drop_crash.mp3"},      {10, "drop.mp3"},       {11, "five_fire.mp3"},
    {12, "four_merge.mp3"},   {13, "lightning_bomb.mp3"}, {14, "lose_point.mp3"}, {15, "lose.mp3"},
    {16, "pause.mp3"},        {17, "point_bomb.mp3"},     {18, "six_merge.mp3"},  {19, "strom.mp3"},
    {20, "three_bomb.mp3"},   {21, "three_merge.mp3"},    {22, "unlock.mp3"},     {23, "warning_die.mp3"},
};

class EffectIndex : public MusicManageTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(EffectIndex, PlaysItsFileOnceWithoutLooping) {
    CMusicManage::playSoundEffect(GetParam().index);
    auto calls = m_rec->calls(Op::PlayEffect);
    ASSERT_EQ(calls.size(), 1u) << "missing resource " << GetParam().file << "?";
    EXPECT_EQ(calls[0].path, kRes + GetParam().file);
    EXPECT_FALSE(calls[0].loop);
}

INSTANTIATE_TEST_SUITE_P(Table, EffectIndex, ::testing::ValuesIn(kEffects));

TEST_F(MusicManageTest, TracksLoopAndReplaceEachOther) {
    CMusicManage::preLoadMusic();
    EXPECT_EQ(paths(Op::PreloadMusic), (std::vector<std::string>{kRes + "bgm_menu.mp3", kRes + "bgm_game.mp3",
                                                                 kRes + "bgm_fight.mp3"}));
    CMusicManage::playMusic(0);
    CMusicManage::playMusic(1);
    auto plays = m_rec->calls(Op::PlayMusic);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_TRUE(plays[0].loop && plays[1].loop);
    EXPECT_EQ(m_rec->currentMusic(), kRes + "bgm_game.mp3");
}

TEST_F(MusicManageTest, EffectsOffSilencesEveryIndexButNotTheMusic) {
    CSetting::sharedSetting()->setSoundEffect(false);
    for (const SoundCase& c : kEffects) CMusicManage::playSoundEffect(c.index);
    CMusicManage::playMusic(1);
    EXPECT_TRUE(m_rec->calls(Op::PlayEffect).empty());
    EXPECT_EQ(m_rec->currentMusic(), kRes + "bgm_game.mp3");
}

TEST_F(MusicManageTest, MusicOffStartsNoTrackUntilSwitchedOn) {
    CSetting::sharedSetting()->setBgMusic(false);
    CMusicManage::playMusic(1);  // entering a game
    CMusicManage::playSoundEffect(8);
    EXPECT_TRUE(m_rec->calls(Op::PlayMusic).empty());
    EXPECT_EQ(m_rec->calls(Op::PlayEffect).size(), 1u);

    // The settings screen switches music on and starts the menu track; the switch is read anew.
    CSetting::sharedSetting()->setBgMusic(true);
    CMusicManage::playMusic(0);
    EXPECT_EQ(paths(Op::PlayMusic), (std::vector<std::string>{kRes + "bgm_menu.mp3"}));
}

TEST_F(MusicManageTest, PauseIgnoresTheSwitchesResumeOnlyTheMusicSwitch) {
    CMusicManage::playMusic(0);
    CSetting::sharedSetting()->setSoundEffect(false);
    CMusicManage::pauseMusic();
    EXPECT_TRUE(m_rec->isMusicPaused());
    CMusicManage::resumeMusic();  // back from the background; effects off does not matter
    EXPECT_FALSE(m_rec->isMusicPaused());

    // Music switched off: pausing still works, but the silenced track is not brought back.
    CSetting::sharedSetting()->setBgMusic(false);
    CMusicManage::pauseMusic();
    EXPECT_TRUE(m_rec->isMusicPaused());
    CMusicManage::resumeMusic();
    EXPECT_TRUE(m_rec->isMusicPaused());
    EXPECT_EQ(m_rec->calls(Op::PauseMusic).size(), 2u);
    EXPECT_EQ(m_rec->calls(Op::ResumeMusic).size(), 1u);
    EXPECT_EQ(m_rec->currentMusic(), kRes + "bgm_menu.mp3");
}

TEST_F(MusicManageTest, IndicesOutsideTheTablesPlayNothing) {
    for (int bad : {-1, CMusicManage::SOUND_EFFECT_COUNT, 1000}) CMusicManage::playSoundEffect(bad);
    for (int bad : {-1, CMusicManage::BG_MUSIC_COUNT}) CMusicManage::playMusic(bad);
    EXPECT_TRUE(m_rec->calls().empty());
}

}  // namespace
