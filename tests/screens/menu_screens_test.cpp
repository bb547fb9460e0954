// Walks through the settings overlay, the help screen and the coin shop with the real
// executable: taps and swipes at the places the screens put their buttons (design points plus
// the 88-unit lift of every screen's layer), then the summary, the save file and the stored
// settings afterwards.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "OverlayWalk.h"

namespace {

constexpr float kLift = 88;
// Main menu: the option button.
constexpr float kOptionX = 480, kOptionY = 175 + kLift;
// Settings overlay: the switches, help, about and return.
constexpr float kSwitchX = 350 + 60, kMusicY = 325 + 28 + kLift, kSoundY = 220 + 28 + kLift;
constexpr float kHelpButtonX = 150, kHelpButtonY = 104 + 40 + kLift;
constexpr float kSettingsReturnX = 420 + 50, kSettingsReturnY = 22 + 42 + kLift;
// Help screen: the arrows and return, and a height to swipe at.
constexpr float kArrowY = 344 + 43 + kLift, kRightArrowX = 550 + 38;
constexpr float kHelpReturnX = 10 + 50, kHelpReturnY = 5 + 42 + kLift;
constexpr float kSwipeY = 600;
// Classic lobby: get-coin. Coin shop: the buy button of row r of the list at rest at its top,
// and return.
constexpr float kGetCoinX = 375 + 76, kGetCoinY = 295 + 36 + kLift;
constexpr float kBuyX = 100 + 440 * 2 / 3.f + 75;
constexpr float kShopReturnX = 320, kShopReturnY = 90 + 35 + kLift;
float buyY(int row) { return kLift + 160 + 505 - (row + 1) * 700 / 6.f + 56; }

class MenuWalk : public OverlayWalk {
protected:
    MenuWalk() : OverlayWalk("menu_") {}
    // The first start's gift and help screen out of the way, so the menu opens plainly.
    void firstStart() { run({"--scene", "main_menu"}, "", 20); }
};

// ---- settings ----

TEST_F(MenuWalk, SettingsSwitchesStoreTheSoundAndReturnGivesTheMenuBack) {
    firstStart();
    std::string s = tap(5, kOptionX, kOptionY) + tap(15, kSwitchX, kSoundY) + tap(25, kSwitchX, kMusicY);
    s += "35 screenshot " + file("settings_both_off.png") + "\n";
    Json::Value v = run({"--scene", "main_menu"}, s);
    EXPECT_EQ(v["overlays"], names({"settings"})) << v;
    Json::Value stored = storedSettings();
    EXPECT_FALSE(stored["soundeffect"].asBool());
    EXPECT_FALSE(stored["bgmusic"].asBool());

    // Stored off, the switches start off: one press turns each on, sound first without music.
    v = run({"--scene", "main_menu"}, tap(5, kOptionX, kOptionY) + tap(15, kSwitchX, kSoundY));
    stored = storedSettings();
    EXPECT_TRUE(stored["soundeffect"].asBool());
    EXPECT_FALSE(stored["bgmusic"].asBool());
    s = tap(5, kOptionX, kOptionY) + tap(15, kSwitchX, kMusicY) + tap(25, kSettingsReturnX, kSettingsReturnY);
    // The menu answers again: the option button opens the overlay once more.
    s += tap(35, kOptionX, kOptionY) + tap(45, kSettingsReturnX, kSettingsReturnY);
    v = run({"--scene", "main_menu"}, s + "60 screenshot " + file("menu_after_settings.png") + "\n");
    EXPECT_TRUE(storedSettings()["bgmusic"].asBool());
    EXPECT_EQ(v["overlays"], names({})) << v;
    EXPECT_EQ(v["scene"], "main_menu");
}

TEST_F(MenuWalk, SettingsHelpIsPushedOverTheMenu) {
    firstStart();
    Json::Value v =
        run({"--scene", "main_menu"}, tap(5, kOptionX, kOptionY) + tap(15, kHelpButtonX, kHelpButtonY), 30);
    EXPECT_EQ(v["scene"], "help");
    EXPECT_EQ(v["scene_depth"], 2);
    EXPECT_EQ(v["help_page"], 1);
}

// ---- help ----

// The first start opens the help screen over the menu; these walks swipe through it.
class HelpWalk : public MenuWalk {
protected:
    // Runs `script` on the first start's help screen for `frames` frames.
    Json::Value onHelp(const std::string& script, int frames) {
        clearData();
        return run({"--scene", "main_menu"}, script, frames);
    }
};

TEST_F(HelpWalk, ASwipeOfAThirdAndOneUnitTurnsThePageInAThirdOfASecond) {
    // Released at frame 25; (640 - 214) / 1280 s is 20 frames.
    const std::string s = drag(20, 560, kSwipeY, -214, 0, 4);
    Json::Value moving = onHelp(s, 25 + 18);
    EXPECT_EQ(moving["scene"], "help");
    EXPECT_EQ(moving["help_page"], 2);
    EXPECT_TRUE(moving["help_moving"].asBool());
    Json::Value rest = onHelp(s, 25 + 23);
    EXPECT_EQ(rest["help_page"], 2);
    EXPECT_FALSE(rest["help_moving"].asBool());
}

TEST_F(HelpWalk, OneUnitLessSnapsBackInASixthOfASecond) {
    const std::string s = drag(20, 560, kSwipeY, -213, 0, 4);
    Json::Value moving = onHelp(s, 25 + 8);
    EXPECT_EQ(moving["help_page"], 1);
    EXPECT_TRUE(moving["help_moving"].asBool());
    Json::Value rest = onHelp(s, 25 + 13);
    EXPECT_EQ(rest["help_page"], 1);
    EXPECT_FALSE(rest["help_moving"].asBool());
}

TEST_F(HelpWalk, TheFirstPageRightAndTheLastPageLeftSnapBack) {
    Json::Value v = onHelp(drag(20, 60, kSwipeY, 500, 0, 4), 80);
    EXPECT_EQ(v["help_page"], 1);
    std::string s = drag(20, 600, kSwipeY, -500, 0, 4) + drag(60, 600, kSwipeY, -500, 0, 4);
    v = onHelp(s, 100);
    EXPECT_EQ(v["help_page"], 3);
    v = onHelp(s + drag(100, 600, kSwipeY, -500, 0, 4) + "150 screenshot " + file("help_page3.png") + "\n",
               151);
    EXPECT_EQ(v["help_page"], 3);
    EXPECT_FALSE(v["help_moving"].asBool());
}

TEST_F(HelpWalk, ArrowsAndReturnAreDeadWhilePagesMove) {
    // The right arrow starts a half-second move; the arrow and return pressed during it do nothing.
    std::string s =
        tap(20, kRightArrowX, kArrowY) + tap(26, kRightArrowX, kArrowY) + tap(32, kHelpReturnX, kHelpReturnY);
    Json::Value v = onHelp(s, 60);
    EXPECT_EQ(v["scene"], "help");
    EXPECT_EQ(v["help_page"], 2);
    // At rest both work: page 3, then back to the menu.
    s += tap(60, kRightArrowX, kArrowY);
    v = onHelp(s, 100);
    EXPECT_EQ(v["help_page"], 3);
    v = onHelp(s + tap(100, kHelpReturnX, kHelpReturnY), 110);
    EXPECT_EQ(v["scene"], "main_menu");
    EXPECT_EQ(v["scene_depth"], 1);
}

// ---- coin shop ----

class ShopWalk : public OverlayWalk {
protected:
    ShopWalk() : OverlayWalk("shop_") {}
    // A lobby run on `day` with the store answering `store`, the shop opened at frame 5.
    Json::Value inShop(const std::string& day, const std::string& store, const std::string& script,
                       int frames = -1) {
        return run({"--scene", "classic_lobby", "--store", store, "--today", day},
                   tap(5, kGetCoinX, kGetCoinY) + script, frames);
    }
};

TEST_F(ShopWalk, TheDailyPackIsBoughtOnceADay) {
    // Bought: 188 coins saved, and the button is gone the next frame, so a second tap buys nothing.
    Json::Value v = inShop("2026-12-24", "grant",
                           tap(20, kBuyX, buyY(0)) + tap(30, kBuyX, buyY(0)) + "45 screenshot " +
                               file("shop_daily_bought.png") + "\n");
    EXPECT_EQ(v["coins"], 188);
    // What came of it shows over the shop for a moment.
    EXPECT_EQ(v["overlays"], names({"shop", "toast"})) << v;
    EXPECT_TRUE(shows(v, "+188 coins")) << v;
    EXPECT_EQ(savedCoins(), 188);
    Json::Value stored = storedSettings();
    EXPECT_EQ(stored["year"], 2026);
    EXPECT_EQ(stored["month"], 12);
    EXPECT_EQ(stored["day"], 24);
    // Reopened the same day: still gone.
    v = inShop("2026-12-24", "grant", tap(20, kBuyX, buyY(0)), 40);
    EXPECT_EQ(savedCoins(), 188);
    // The next day it is back.
    v = inShop("2026-12-25", "grant", tap(20, kBuyX, buyY(0)), 40);
    EXPECT_EQ(v["coins"], 376);
    EXPECT_EQ(savedCoins(), 376);
}

TEST_F(ShopWalk, PacksThreeAndEightCreditTheirCoins) {
    // Pack 3 is on screen; pack 8 is at the bottom of the list, reached by dragging it up.
    const std::string s = tap(20, kBuyX, buyY(3)) + drag(30, 320, 300, 0, 600, 30, 10) + "90 screenshot " +
                          file("shop_scrolled.png") + "\n" + tap(95, kBuyX, kLift + 160 + 56);
    Json::Value v = inShop("2026-12-24", "grant", s, 110);
    EXPECT_EQ(v["coins"], 500 + 6666);
    EXPECT_EQ(savedCoins(), 7166);
    // Only the daily pack records a date.
    EXPECT_EQ(storedSettings()["day"], 0);
}

TEST_F(ShopWalk, ADeclinedPurchaseChangesNothing) {
    Json::Value v = inShop("2026-12-24", "decline", tap(20, kBuyX, buyY(0)) + tap(30, kBuyX, buyY(1)), 50);
    EXPECT_EQ(v["coins"], 0);
    EXPECT_EQ(v["overlays"], names({"shop", "toast"})) << v;
    EXPECT_TRUE(shows(v, "Purchase declined")) << v;
    EXPECT_EQ(savedCoins(), 0);
    EXPECT_EQ(storedSettings()["day"], 0);
}

TEST_F(ShopWalk, ClosingGivesTheLobbyItsButtonsBack) {
    // After return the lobby's get-coin answers again.
    const std::string s = tap(20, kBuyX, buyY(1)) + tap(30, kShopReturnX, kShopReturnY) + "40 screenshot " +
                          file("lobby_after_shop.png") + "\n";
    Json::Value v = inShop("2026-12-24", "grant", s, 41);
    // The purchase's message outlasts the shop.
    EXPECT_EQ(v["overlays"], names({"toast"})) << v;
    EXPECT_EQ(v["coins"], 110);
    v = inShop("2026-12-24", "grant", s + tap(45, kGetCoinX, kGetCoinY), 60);
    EXPECT_EQ(v["overlays"], names({"shop", "toast"})) << v;
}

}  // namespace
