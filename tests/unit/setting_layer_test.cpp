// The settings overlay: switches that show and store the player's sound settings, music that
// starts or pauses at once, and the buttons to the help and about screens.
#include <gtest/gtest.h>

#include "Data/CSetting.h"
#include "Screens/CSettingLayer.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemToggle.h"
#include "menu_fixture.h"

namespace {

using Op = bamboo::RecordingAudioDevice::Op;

// Opens the overlay with known stored settings, works its toggles or callbacks directly, and then
// looks at the store, the recorded audio calls and the running scene. The helper that opens it
// writes the settings before creating the layer, because the toggles are expected to show them.
// The two stored-value helpers discard what is held in memory and load again, so they tell what
// was really saved.
class SettingsOverlay : public menu_test::ScreenTest {
protected:
    // Stored switches first, then the overlay over a plain screen, as the main menu opens it.
    CSettingLayer* open(bool music, bool sound) {
        CSetting::sharedSetting()->setBgMusic(music);
        CSetting::sharedSetting()->setSoundEffect(sound);
        m_scene = runEmptyScene();
        // The name lets a test recognise this screen once the pushed ones are popped.
        m_scene->setSceneName("below");
        CSettingLayer* layer = CSettingLayer::create(bamboo::Color4B(0, 0, 0, 80));
        // A GoogleTest ASSERT cannot be used in a function that returns a value, so a null layer
        // is passed on.
        EXPECT_NE(layer, nullptr);
        if (layer) m_scene->addChild(layer, 302);
        step();
        return layer;
    }
    // Stored values as a fresh start reads them.
    static bool storedMusic() {
        // Drops the settings object and reloads the store beneath it; otherwise the answer could
        // be a value that was set but never saved.
        CSetting::purgeSharedSetting();
        bamboo::UserDefault::getInstance()->reload();
        return CSetting::sharedSetting()->getBgMusic();
    }
    static bool storedSound() {
        CSetting::purgeSharedSetting();
        bamboo::UserDefault::getInstance()->reload();
        return CSetting::sharedSetting()->getSoundEffect();
    }

    bamboo::Scene* m_scene = nullptr;
};

struct Stored {
    bool music, sound;
};
// The base is already a test fixture, so only the parameter interface is added. That lets the same
// helpers serve both TEST_F and TEST_P.
class SettingsSwitches : public SettingsOverlay, public ::testing::WithParamInterface<Stored> {};

TEST_P(SettingsSwitches, ShowTheStoredStates) {
    CSettingLayer* layer = open(GetParam().music, GetParam().sound);
    ASSERT_NE(layer, nullptr);
    // Index 0 is the "on" face of a toggle and index 1 the "off" face.
    EXPECT_EQ(layer->getMusicToggle()->getSelectedIndex(), GetParam().music ? 0u : 1u);
    EXPECT_EQ(layer->getSoundToggle()->getSelectedIndex(), GetParam().sound ? 0u : 1u);
    EXPECT_STREQ(layer->overlayName(), "settings");
}

INSTANTIATE_TEST_SUITE_P(States, SettingsSwitches,
                         ::testing::Values(Stored{true, true}, Stored{false, true}, Stored{true, false},
                                           Stored{false, false}));

TEST_F(SettingsOverlay, TurningSoundOnStoresItAndLeavesMusicAlone) {
    CSettingLayer* layer = open(false, false);
    ASSERT_EQ(layer->getSoundToggle()->getSelectedIndex(), 1u);
    layer->getSoundToggle()->activate();
    EXPECT_EQ(layer->getSoundToggle()->getSelectedIndex(), 0u);
    EXPECT_TRUE(storedSound());
    EXPECT_FALSE(storedMusic());
    // Music is stored as off, so turning on sound effects must not start a track.
    EXPECT_TRUE(m_rec->calls(Op::PlayMusic).empty());
    layer->getSoundToggle()->activate();
    EXPECT_FALSE(storedSound());
}

TEST_F(SettingsOverlay, TurningMusicOnStoresItAndStartsTheMenuTrack) {
    CSettingLayer* layer = open(false, true);
    ASSERT_EQ(layer->getMusicToggle()->getSelectedIndex(), 1u);
    layer->getMusicToggle()->activate();
    EXPECT_TRUE(storedMusic());
    // Exactly one call: the track starts once per switch, and the size check guards the index
    // below.
    ASSERT_EQ(m_rec->calls(Op::PlayMusic).size(), 1u);
    EXPECT_EQ(m_rec->calls(Op::PlayMusic)[0].path, game_test::resources() + "bgm_menu.mp3");
    // Off again: stored off and the track paused.
    layer->getMusicToggle()->activate();
    EXPECT_FALSE(storedMusic());
    EXPECT_FALSE(m_rec->calls(Op::PauseMusic).empty());
    EXPECT_TRUE(storedSound());
}

TEST_F(SettingsOverlay, HelpAndAboutArePushedOverTheScreenAndReturnIsRemoved) {
    CSettingLayer* layer = open(true, true);
    layer->helpCallback(nullptr);
    // A pushed scene becomes the running one during the next step, so each push and pop is
    // followed by one.
    step();
    EXPECT_EQ(runningSceneName(), "help");
    bamboo::Director::getInstance()->popScene();
    step();
    layer->aboutCallback(nullptr);
    step();
    EXPECT_EQ(runningSceneName(), "about");
    bamboo::Director::getInstance()->popScene();
    step();
    EXPECT_EQ(runningSceneName(), "below");
    layer->returnCallback(nullptr);
    step();
    // The overlay was the scene's only child, so an empty list means that it removed itself.
    EXPECT_TRUE(m_scene->getChildren().empty());
}

}  // namespace
