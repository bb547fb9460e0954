// The whole classic journey of a new player through the real executable, with the built-in
// player making the moves: first start (loading, menu, the gift, help and its pages), the
// settings, the lobby (coins bought in the shop, two props picked), a game played to its end
// with its figures and reward, retry, pause with its help, quit with the board kept, the lobby
// again and the resumed board, the menu and Back. A second process then starts from what the
// first saved. Each step waits until the summary shows the screen it leads to and presses its
// buttons by name. Every screen is kept as a screenshot in this test's folder.
#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>
#include <string>
#include <vector>

#include "Data/CGameData.h"
#include "ScreenWalk.h"
#include "ScriptSteps.h"

namespace {

// Where the daily pack's buy button stands in the shop, for the tap that must find it gone.
constexpr float kLift = 88;
const std::string kDailyPack = "468 " + std::to_string(kLift + 160 + 505 - 700 / 6.f + 56);
// Frames for the built-in player to play on between steps, so that the board kept and resumed
// is one it has changed.
constexpr int kPlay = 120;

// The checkpoints where the journey prints a summary, in order.
enum Checkpoint {
    HELP_OPENED,
    HELP_PAGE_2,
    HELP_PAGE_3,
    FIRST_MENU,
    SETTINGS,
    LOBBY,
    SHOP_BOUGHT,
    PROPS_PICKED,
    FIRST_GAME,
    GAME_OVER,
    RETRIED,
    PAUSED,
    PAUSE_HELP,
    PAUSED_AGAIN,
    MENU_AFTER_QUIT,
    RESUMED,
    RESUMED_PAUSED,
    LAST_MENU,
    CHECKPOINTS
};

// A finger from x 560 to 160 at height 600 over four frames, then the page at rest: the next
// help page.
ScriptSteps& swipeLeft(ScriptSteps& s, int page) {
    s.line("down 0 560 600");
    for (int i = 1; i <= 4; ++i) s.line("move 0 " + std::to_string(560 - 100 * i) + " 600");
    return s.line("up 0 160 600").until("help_page", std::to_string(page)).until("help_moving", "false");
}

// Each step waits until the screen it leads to is up; every summary is one checkpoint.
std::string journeyScript() {
    ScriptSteps s;
    // First start: loading, the menu with the gift, the help screen pushed over it, paged.
    s.until("scene", "loading").wait(20).line("screenshot 01-loading.png");
    s.on("help").line("summary").line("screenshot 02-help-1.png");                        // HELP_OPENED
    swipeLeft(s, 2).line("summary").line("screenshot 03-help-2.png");                     // HELP_PAGE_2
    swipeLeft(s, 3).line("summary").line("screenshot 04-help-3.png");                     // HELP_PAGE_3
    s.tap("coin_return").on("main_menu").line("summary").line("screenshot 05-menu.png");  // FIRST_MENU
    // Settings: sound off and on again.
    s.tap("mainmenu_option").settled("main_menu", R"(["settings"])").tap("setting_sound");
    s.line("summary").line("screenshot 06-settings-sound-off.png");  // SETTINGS
    s.tap("setting_sound").tap("coin_return").on("main_menu");
    // Lobby: coins from the shop's daily pack, then rocket and key.
    s.tap("mainmenu_classic").on("classic_lobby").line("summary").line("screenshot 07-lobby.png");  // LOBBY
    s.tap("coin_getcoin").settled("classic_lobby", R"(["shop"])").line("screenshot 08-shop.png");
    s.tap("getcoin_button_0").until("coins", "488").line("summary");  // SHOP_BOUGHT
    s.line("screenshot 09-shop-bought.png");
    s.tap("getcoin_return").on("classic_lobby", R"(["toast"])").tap("props_rocket").tap("props_key");
    s.line("summary").line("screenshot 10-lobby-props.png");  // PROPS_PICKED
    s.tap("classic_startgame").on("game").line("summary");    // FIRST_GAME
    s.wait(kPlay / 2).line("screenshot 11-game.png");
    // The game to its end, its figures, and retry.
    s.until("game_over", "true").on("game", R"(["game_over"])").line("summary");  // GAME_OVER
    s.wait(ScriptSteps::SLIDE_FRAMES).line("screenshot 12-game-over.png");
    s.tap("gameover_retry").on("game").line("summary").line("screenshot 13-retried.png");  // RETRIED
    // Pause, its help and back, then quit with the board kept.
    s.wait(kPlay).tap("classic_pause").settled("game", R"(["pause"])");
    s.line("summary").line("screenshot 14-paused.png");                             // PAUSED
    s.tap("help").on("help").line("summary").line("screenshot 15-pause-help.png");  // PAUSE_HELP
    s.tap("coin_return").settled("game", R"(["pause"])").line("summary");           // PAUSED_AGAIN
    s.tap("pause_quit")
        .on("main_menu")
        .line("summary")
        .line("screenshot 16-menu-after-quit.png");  // MENU_AFTER_QUIT
    // The lobby again: the game resumes the board that was kept; then back to the menu.
    s.tap("mainmenu_classic")
        .on("classic_lobby")
        .tap("classic_startgame")
        .on("game")
        .line("summary");  // RESUMED
    s.wait(ScriptSteps::SLIDE_FRAMES).line("screenshot 17-resumed.png");
    s.tap("classic_pause").settled("game", R"(["pause"])").line("summary");  // RESUMED_PAUSED
    s.tap("pause_quit").on("main_menu").line("summary").line("screenshot 18-menu-last.png");  // LAST_MENU
    s.line("back");
    return s.str();
}

std::vector<std::string> rowsOf(const Json::Value& v) {
    std::vector<std::string> out;
    for (const auto& r : v["board"]) out.push_back(r.asString());
    return out;
}

std::vector<int> propsOf(const Json::Value& v) {
    std::vector<int> out;
    for (const auto& p : v["props"]) out.push_back(p.asInt());
    return out;
}

std::vector<std::string> overlaysOf(const Json::Value& v) {
    std::vector<std::string> out;
    for (const auto& o : v["overlays"]) out.push_back(o.asString());
    return out;
}

using Names = std::vector<std::string>;

class Journey : public ScreenWalk {
protected:
    // A new device, except for a full board without a group left for the first classic game,
    // so that it ends within seconds: the built-in player's own games last many minutes.
    void newDevice() { saveGame(quietBoard(9)); }
    static std::vector<std::string> args() {
        return {"--autoplay", "--store", "grant", "--today", "2026-12-24"};
    }
    // Every summary line the last run printed, in order.
    std::vector<Json::Value> summaries() const {
        std::vector<Json::Value> out;
        std::istringstream in(m_out);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] != '{') continue;
            Json::Value v;
            Json::CharReaderBuilder b;
            std::string errs;
            std::istringstream l(line);
            if (Json::parseFromStream(b, l, &v, &errs)) out.push_back(v);
        }
        return out;
    }
};

TEST_F(Journey, ANewPlayerPlaysTheClassicGameAndComesBackToEverything) {
    newDevice();
    const Json::Value end = walk("", journeyScript(), args());
    const std::vector<Json::Value> at = summaries();
    ASSERT_EQ(at.size(), static_cast<size_t>(CHECKPOINTS) + 1) << m_out;

    // First start: the gift, and the help screen over the menu, paged by swipes.
    EXPECT_EQ(at[HELP_OPENED]["scene"], "help");
    EXPECT_EQ(at[HELP_OPENED]["scene_depth"], 2);
    EXPECT_EQ(at[HELP_OPENED]["coins"], 300);
    EXPECT_EQ(at[HELP_PAGE_2]["help_page"], 2);
    EXPECT_EQ(at[HELP_PAGE_3]["help_page"], 3);
    EXPECT_EQ(at[FIRST_MENU]["scene"], "main_menu");
    EXPECT_EQ(at[FIRST_MENU]["scene_depth"], 1);
    const Json::Value menuNodes = at[FIRST_MENU]["live_nodes"];
    EXPECT_EQ(overlaysOf(at[SETTINGS]), Names{"settings"});

    // Lobby: 188 coins from the daily pack, 90 spent on rocket and key when the game starts.
    EXPECT_EQ(at[LOBBY]["scene"], "classic_lobby");
    EXPECT_EQ(at[SHOP_BOUGHT]["coins"], 488);
    // The purchase's message shows a moment, over the shop and then the lobby.
    EXPECT_EQ(overlaysOf(at[SHOP_BOUGHT]), (Names{"shop", "toast"}));
    EXPECT_EQ(overlaysOf(at[PROPS_PICKED]), Names{"toast"});
    EXPECT_EQ(at[FIRST_GAME]["scene"], "game");
    EXPECT_EQ(at[FIRST_GAME]["scene_depth"], 1);
    EXPECT_EQ(at[FIRST_GAME]["coins"], 398);
    EXPECT_EQ(propsOf(at[FIRST_GAME]), (std::vector<int>{0, 1, 1, 0}));

    // The game ends with its figures up and no reward below 200000 points; retry starts afresh.
    EXPECT_TRUE(at[GAME_OVER]["game_over"].asBool());
    EXPECT_EQ(overlaysOf(at[GAME_OVER]), Names{"game_over"});
    EXPECT_EQ(at[GAME_OVER]["coins"], 398);
    EXPECT_EQ(at[RETRIED]["scene"], "game");
    EXPECT_FALSE(at[RETRIED]["game_over"].asBool());
    EXPECT_EQ(overlaysOf(at[RETRIED]), Names{});
    EXPECT_NE(rowsOf(at[RETRIED]), quietBoard(9));

    // Pause, its help pushed over the game and popped back to the paused game.
    EXPECT_EQ(overlaysOf(at[PAUSED]), Names{"pause"});
    EXPECT_EQ(at[PAUSE_HELP]["scene"], "help");
    EXPECT_EQ(at[PAUSE_HELP]["scene_depth"], 2);
    EXPECT_EQ(at[PAUSED_AGAIN]["scene"], "game");
    EXPECT_EQ(overlaysOf(at[PAUSED_AGAIN]), Names{"pause"});

    // Quit keeps the board; the lobby's next game resumes it where it was.
    EXPECT_EQ(at[MENU_AFTER_QUIT]["scene"], "main_menu");
    EXPECT_EQ(at[MENU_AFTER_QUIT]["scene_depth"], 1);
    EXPECT_EQ(at[MENU_AFTER_QUIT]["live_nodes"], menuNodes);
    EXPECT_EQ(at[RESUMED]["scene"], "game");
    EXPECT_EQ(rowsOf(at[RESUMED]), rowsOf(at[PAUSED_AGAIN]));
    EXPECT_EQ(at[RESUMED]["score"], at[PAUSED_AGAIN]["score"]);

    // Back on the menu nothing is left behind; Back ends the game with every node gone.
    EXPECT_EQ(at[LAST_MENU]["scene"], "main_menu");
    EXPECT_EQ(at[LAST_MENU]["scene_depth"], 1);
    EXPECT_EQ(at[LAST_MENU]["live_nodes"], menuNodes);
    EXPECT_EQ(end["live_nodes"], 0);
    EXPECT_EQ(end["missing_frames"], 0);
    for (int c = 0; c < CHECKPOINTS; ++c) EXPECT_EQ(at[c]["missing_frames"], 0) << "checkpoint " << c;

    // A second process starts from what the first saved: no gift and no help, the same coins
    // and props, the board of the last quit, the settings, and the daily pack already bought.
    // The board as the save file keeps it (row 0 first), which the next game restores.
    std::vector<std::string> kept(9, ".......");
    inspect([&kept](CGameData* d) {
        const std::string initials = "pmcbreg";
        for (int i = 0; i < d->getCacheItemCount(); ++i) {
            const CacheItem item = d->getCacheItem(i);
            const char c = initials[static_cast<size_t>(item.type)];
            kept[static_cast<size_t>(item.row)][static_cast<size_t>(item.column)] =
                item.variant == 1 ? static_cast<char>(c - 'a' + 'A') : c;
        }
    });
    EXPECT_EQ(kept, rowsOf(at[RESUMED_PAUSED]));
    // The shop's daily pack is gone today: a tap where its button stood buys nothing.
    ScriptSteps again;
    again.on("main_menu")
        .wait(ScriptSteps::SLIDE_FRAMES)
        .line("summary")
        .tap("mainmenu_classic")
        .on("classic_lobby");
    again.tap("coin_getcoin").settled("classic_lobby", R"(["shop"])").line("tap " + kDailyPack, 4);
    again.line("summary").tap("getcoin_return").on("classic_lobby").tap("classic_startgame").on("game");
    again.line("summary").line("screenshot 19-second-start-game.png");
    walk("", again.str(), {"--store", "grant", "--today", "2026-12-24"});
    const std::vector<Json::Value> next = summaries();
    ASSERT_EQ(next.size(), 4u) << m_out;
    EXPECT_EQ(next[0]["scene"], "main_menu");
    EXPECT_EQ(next[0]["scene_depth"], 1);
    EXPECT_EQ(next[0]["live_nodes"], menuNodes);
    EXPECT_EQ(next[0]["coins"], 398);
    EXPECT_EQ(propsOf(next[0]), propsOf(at[LAST_MENU]));
    EXPECT_EQ(next[1]["coins"], 398);  // the daily pack's button is gone today
    EXPECT_EQ(next[2]["scene"], "game");
    EXPECT_EQ(rowsOf(next[2]), kept);
    EXPECT_EQ(next[2]["score"], at[RESUMED_PAUSED]["score"]);
    inspect([](CGameData* d) { EXPECT_FALSE(d->isFirstPlay()); });
}

}  // namespace
