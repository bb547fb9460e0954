// The whole classic journey of a new player through the real executable, with the built-in
// player making the moves: first start (loading, menu, the gift, help and its pages), the
// settings, the lobby (coins bought in the shop, two props picked), a game played to its end
// with its figures and reward, retry, pause with its help, quit with the board kept, the lobby
// again and the resumed board, the menu and Back. A second process then starts from what the
// first saved. Every screen is kept as a screenshot in this test's folder.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Data/CGameData.h"
#include "ScreenWalk.h"

namespace {

const Taps kTaps;
constexpr float kLift = 88;
// Help: its return button; settings: the sound switch and return; shop: the daily pack's
// buy button and return.
const std::string kHelpReturn = "60 " + std::to_string(5 + 42 + kLift);
const std::string kSoundSwitch = "410 " + std::to_string(220 + 28 + kLift);
const std::string kSettingsReturn = "470 " + std::to_string(22 + 42 + kLift);
const std::string kDailyPack = "468 " + std::to_string(kLift + 160 + 505 - 700 / 6.f + 56);
const std::string kShopReturn = "320 " + std::to_string(90 + 35 + kLift);

// A finger from x 560 to 160 at height 600 over four frames: the next help page.
std::string swipeLeft(int frame) {
    std::ostringstream s;
    s << frame << " down 0 560 600\n";
    for (int i = 1; i <= 4; ++i) s << frame + i << " move 0 " << 560 - 100 * i << " 600\n";
    s << frame + 5 << " up 0 160 600\n";
    return s.str();
}

// Frames of the journey's milestones.
constexpr int kGameStart = 340;          // the lobby's start is pressed
constexpr int kOver = kGameStart + 420;  // the first game is over by then
constexpr int kRetried = kOver + 60;
constexpr int kPaused = kRetried + 180;
constexpr int kMenuAgain = kPaused + 150;
constexpr int kResumed = kMenuAgain + 34;  // the first frame of the resumed game
constexpr int kMenuLast = kResumed + 160;
constexpr int kBack = kMenuLast + 20;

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
const int kCheckpointFrame[CHECKPOINTS] = {45,           100,           140,
                                           165,          200,           250,
                                           290,          330,           kGameStart + 60,
                                           kOver,        kRetried,      kPaused + 40,
                                           kPaused + 65, kPaused + 85,  kMenuAgain,
                                           kResumed,     kResumed + 90, kMenuLast};

std::string journeyScript() {
    std::ostringstream s;
    // First start: loading, the menu with the gift, the help screen pushed over it.
    s << "20 screenshot 01-loading.png\n60 screenshot 02-help-1.png\n"
      << swipeLeft(70) << "100 screenshot 03-help-2.png\n"
      << swipeLeft(110) << "140 screenshot 04-help-3.png\n"
      << "150 tap " << kHelpReturn << "\n165 screenshot 05-menu.png\n";
    // Settings: sound off and on again.
    s << "170 tap " << kTaps.option << "\n190 tap " << kSoundSwitch
      << "\n200 screenshot 06-settings-sound-off.png\n"
      << "205 tap " << kSoundSwitch << "\n215 tap " << kSettingsReturn << "\n";
    // Lobby: coins from the shop's daily pack, then rocket and key.
    s << "230 tap " << kTaps.classic << "\n250 screenshot 07-lobby.png\n"
      << "255 tap " << kTaps.getCoin << "\n270 screenshot 08-shop.png\n"
      << "275 tap " << kDailyPack << "\n290 screenshot 09-shop-bought.png\n"
      << "295 tap " << kShopReturn << "\n310 tap " << kTaps.prop[1] << "\n320 tap " << kTaps.prop[2] << "\n"
      << "330 screenshot 10-lobby-props.png\n"
      << kGameStart << " tap " << kTaps.start << "\n"
      << kGameStart + 60 << " screenshot 11-game.png\n";
    // The game to its end, its figures, and retry.
    s << kOver << " screenshot 12-game-over.png\n"
      << kOver + 5 << " tap " << kTaps.retry << "\n"
      << kRetried << " screenshot 13-retried.png\n";
    // Pause, its help and back, then quit with the board kept.
    s << kPaused << " tap " << kTaps.pause << "\n"
      << kPaused + 40 << " screenshot 14-paused.png\n"
      << kPaused + 45 << " tap " << kTaps.help << "\n"
      << kPaused + 65 << " screenshot 15-pause-help.png\n"
      << kPaused + 70 << " tap " << kHelpReturn << "\n"
      << kPaused + 90 << " tap " << kTaps.quit << "\n"
      << kMenuAgain << " screenshot 16-menu-after-quit.png\n";
    // The lobby again: the game resumes the board that was kept; then back to the menu.
    s << kMenuAgain + 5 << " tap " << kTaps.classic << "\n"
      << kMenuAgain + 30 << " tap " << kTaps.start << "\n"
      << kResumed + 30 << " screenshot 17-resumed.png\n"
      << kResumed + 35 << " tap " << kTaps.pause << "\n"
      << kResumed + 100 << " tap " << kTaps.quit << "\n"
      << kMenuLast << " screenshot 18-menu-last.png\n";
    for (int frame : kCheckpointFrame) s << frame << " summary\n";
    s << kBack << " back\n";
    // In frame order, as the harness reads them.
    std::vector<std::pair<long long, std::string>> lines;
    std::istringstream in(s.str());
    for (std::string line; std::getline(in, line);) lines.emplace_back(std::stoll(line), line);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::string out;
    for (const auto& l : lines) out += l.second + "\n";
    return out;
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
    std::ostringstream again;
    again << "60 summary\n70 tap " << kTaps.classic << "\n90 tap " << kTaps.getCoin << "\n105 tap "
          << kDailyPack << "\n120 summary\n125 tap " << kShopReturn << "\n135 tap " << kTaps.start
          << "\n140 summary\n141 screenshot 19-second-start-game.png\n";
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
