// Walks through the settings overlay, the help screen and the coin shop with the real
// executable: each step waits until the summary shows its screen and presses the buttons by
// name; swipes and the presses that must find a button dead or gone stay at the points the
// screens put them (design points plus the 88-unit lift of every screen's layer). Then the
// summary, the save file and the stored settings afterwards.
#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <string>
#include <vector>

#include "OverlayWalk.h"
#include "ScriptSteps.h"

namespace {

constexpr float kLift = 88;
// Help screen: the right arrow and return, pressed while the page moves, and a height to swipe at.
constexpr float kArrowY = 344 + 43 + kLift, kRightArrowX = 550 + 38;
constexpr float kHelpReturnX = 10 + 50, kHelpReturnY = 5 + 42 + kLift;
constexpr float kSwipeY = 600;
// Coin shop: where the daily pack's buy button stood, for the press that must find it gone.
constexpr float kDailyPackX = 100 + 440 * 2 / 3.f + 75, kDailyPackY = kLift + 160 + 505 - 700 / 6.f + 56;

// A finger's press at a design point, lifted a frame later.
ScriptSteps& tapAt(ScriptSteps& s, float x, float y) {
    const std::string point = std::to_string(x) + " " + std::to_string(y);
    return s.line("down 0 " + point).line("up 0 " + point);
}

class MenuWalk : public OverlayWalk {
protected:
    MenuWalk() : OverlayWalk("menu_") {}
    // The first start's gift and help screen out of the way, so the menu opens plainly.
    void firstStart() { run({"--scene", "main_menu"}, "", 20); }
    // The settings overlay over the menu, at rest.
    static ScriptSteps settings() {
        ScriptSteps s;
        s.on("main_menu").tap("mainmenu_option").settled("main_menu", R"(["settings"])");
        return s;
    }
};

// ---- settings ----

TEST_F(MenuWalk, SettingsSwitchesStoreTheSoundAndReturnGivesTheMenuBack) {
    firstStart();
    Json::Value v = run({"--scene", "main_menu"}, settings()
                                                      .tap("setting_sound")
                                                      .tap("setting_music")
                                                      .line("screenshot " + file("settings_both_off.png"))
                                                      .str());
    EXPECT_EQ(v["overlays"], names({"settings"})) << v;
    Json::Value stored = storedSettings();
    EXPECT_FALSE(stored["soundeffect"].asBool());
    EXPECT_FALSE(stored["bgmusic"].asBool());

    // Stored off, the switches start off: one press turns each on, sound first without music.
    v = run({"--scene", "main_menu"}, settings().tap("setting_sound").str());
    stored = storedSettings();
    EXPECT_TRUE(stored["soundeffect"].asBool());
    EXPECT_FALSE(stored["bgmusic"].asBool());
    // The menu answers again: the option button opens the overlay once more.
    ScriptSteps s = settings();
    s.tap("setting_music").tap("coin_return").on("main_menu");
    s.tap("mainmenu_option").settled("main_menu", R"(["settings"])").tap("coin_return").on("main_menu");
    v = run({"--scene", "main_menu"}, s.line("screenshot " + file("menu_after_settings.png")).str());
    EXPECT_TRUE(storedSettings()["bgmusic"].asBool());
    EXPECT_EQ(v["overlays"], names({})) << v;
    EXPECT_EQ(v["scene"], "main_menu");
}

TEST_F(MenuWalk, SettingsHelpIsPushedOverTheMenu) {
    firstStart();
    Json::Value v = run({"--scene", "main_menu"}, settings().tap("help").on("help").str());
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
    // The right arrow starts a half-second move; the arrow and return pressed where they stand
    // during it do nothing (a press by name would be refused: their menu takes no touches).
    ScriptSteps s;
    s.on("help").tap("arrow_right").until("help_moving", "true");
    tapAt(s, kRightArrowX, kArrowY).wait(4);
    tapAt(s, kHelpReturnX, kHelpReturnY).until("help_moving", "false").line("summary");
    // At rest both work: page 3, then back to the menu.
    s.tap("arrow_right").until("help_moving", "true").until("help_moving", "false").line("summary");
    s.tap("coin_return").on("main_menu");
    clearData();
    Json::Value end = run({"--scene", "main_menu"}, s.str());
    const std::vector<Json::Value> at = summaries();
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[0]["scene"], "help");
    EXPECT_EQ(at[0]["help_page"], 2);
    EXPECT_EQ(at[1]["help_page"], 3);
    EXPECT_EQ(end["scene"], "main_menu");
    EXPECT_EQ(end["scene_depth"], 1);
}

// ---- coin shop ----

class ShopWalk : public OverlayWalk {
protected:
    ShopWalk() : OverlayWalk("shop_") {}
    // A lobby run on `day` with the store answering `store`: the shop opened, and once it is
    // at rest, `steps`.
    Json::Value inShop(const std::string& day, const std::string& store,
                       const std::function<void(ScriptSteps&)>& steps) {
        ScriptSteps s;
        s.on("classic_lobby").tap("coin_getcoin").settled("classic_lobby", R"(["shop"])");
        steps(s);
        return run({"--scene", "classic_lobby", "--store", store, "--today", day}, s.str());
    }
};

TEST_F(ShopWalk, TheDailyPackIsBoughtOnceADay) {
    // Bought: 188 coins saved, and the button is gone the next frame, so a second press where it
    // stood buys nothing.
    Json::Value v = inShop("2026-12-24", "grant", [this](ScriptSteps& s) {
        tapAt(s.tap("getcoin_button_0"), kDailyPackX, kDailyPackY);
        s.wait(12).line("screenshot " + file("shop_daily_bought.png"));
    });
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
    v = inShop("2026-12-24", "grant", [this](ScriptSteps& s) {
        tapAt(s, kDailyPackX, kDailyPackY).wait(10).line("screenshot " + file("shop_daily_gone.png"));
    });
    EXPECT_EQ(v["coins"], 188);
    EXPECT_EQ(savedCoins(), 188);
    // The next day it is back.
    v = inShop("2026-12-25", "grant",
               [](ScriptSteps& s) { s.tap("getcoin_button_0").until("coins", "376"); });
    EXPECT_EQ(v["coins"], 376);
    EXPECT_EQ(savedCoins(), 376);
}

TEST_F(ShopWalk, PacksThreeAndEightCreditTheirCoins) {
    // Pack 3 is on screen; pack 8 is at the bottom of the list, reached by dragging it up.
    Json::Value v = inShop("2026-12-24", "grant", [this](ScriptSteps& s) {
        s.tap("getcoin_button_3").until("coins", "500");
        s.line("down 0 320 300");
        for (int i = 1; i <= 30; ++i) s.line("move 0 320 " + std::to_string(300 + 20 * i));
        s.wait(10).line("up 0 320 900").wait(20).line("screenshot " + file("shop_scrolled.png"));
        s.tap("getcoin_button_8").until("coins", std::to_string(500 + 6666));
    });
    EXPECT_EQ(v["coins"], 500 + 6666);
    EXPECT_EQ(savedCoins(), 7166);
    // Only the daily pack records a date.
    EXPECT_EQ(storedSettings()["day"], 0);
}

TEST_F(ShopWalk, ADeclinedPurchaseChangesNothing) {
    Json::Value v = inShop("2026-12-24", "decline", [](ScriptSteps& s) {
        s.tap("getcoin_button_0").wait(8).tap("getcoin_button_1").until("overlays", R"(["shop","toast"])");
        s.wait(10).line("summary");
    });
    EXPECT_EQ(v["coins"], 0);
    EXPECT_EQ(v["overlays"], names({"shop", "toast"})) << v;
    EXPECT_TRUE(shows(v, "Purchase declined")) << v;
    EXPECT_EQ(savedCoins(), 0);
    EXPECT_EQ(storedSettings()["day"], 0);
}

TEST_F(ShopWalk, ClosingGivesTheLobbyItsButtonsBack) {
    // After return the lobby's get-coin answers again.
    auto close = [this](ScriptSteps& s) {
        s.tap("getcoin_button_1").until("coins", "110").tap("getcoin_return");
        s.on("classic_lobby", R"(["toast"])").line("screenshot " + file("lobby_after_shop.png"));
    };
    Json::Value v = inShop("2026-12-24", "grant", close);
    // The purchase's message outlasts the shop.
    EXPECT_EQ(v["overlays"], names({"toast"})) << v;
    EXPECT_EQ(v["coins"], 110);
    v = inShop("2026-12-24", "grant", [&close](ScriptSteps& s) {
        close(s);
        s.tap("coin_getcoin").on("classic_lobby", R"(["shop","toast"])");
    });
    EXPECT_EQ(v["overlays"], names({"shop", "toast"})) << v;
}

}  // namespace
