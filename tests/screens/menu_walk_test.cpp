// Walks through the main menu, the classic lobby and the game's pause and game-over overlays
// with the real executable: what the player data hold afterwards, what the summary shows on
// screen, and a few pixels of the refusal blink.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Data/CGameData.h"
#include "ScreenWalk.h"

namespace {

using Walk = ScreenWalk;

std::vector<std::string> rowsOf(const Json::Value& s) {
    std::vector<std::string> out;
    for (const auto& r : s["board"]) out.push_back(r.asString());
    return out;
}

std::vector<int> propsOf(const Json::Value& s) {
    std::vector<int> out;
    for (const auto& p : s["props"]) out.push_back(p.asInt());
    return out;
}

std::vector<std::string> overlaysOf(const Json::Value& s) {
    std::vector<std::string> out;
    for (const auto& o : s["overlays"]) out.push_back(o.asString());
    return out;
}

// Player data as a returning player has them: no first-start gift, the given coins.
std::function<void(CGameData*)> returning(int coins) {
    return [coins](CGameData* d) {
        d->endFirstPlay();
        d->subCoin(d->getCoin());
        d->addCoin(coins);
    };
}

const Taps kTaps;

TEST_F(Walk, FirstStartGivesThreeHundredCoinsOnce) {
    Json::Value first = walk("", "60 screenshot first.png\n");
    EXPECT_EQ(first["scene"].asString(), "main_menu");
    EXPECT_EQ(first["coins"].asInt(), 300);
    EXPECT_EQ(first["scene_depth"].asInt(), 1);
    EXPECT_EQ(first["missing_frames"].asInt(), 0);
    inspect([](CGameData* d) {
        EXPECT_FALSE(d->isFirstPlay());
        EXPECT_EQ(d->getCoin(), 300);
    });
    Json::Value second = walk("", "60 screenshot second.png\n");
    EXPECT_EQ(second["scene"].asString(), "main_menu");
    EXPECT_EQ(second["coins"].asInt(), 300);
}

// A classic game whose saved board is full and has no group: it ends 4 s after it starts (two
// full-board checks 2 s apart), and its overlay has slid in by frame 300.
constexpr int kOverFrame = 300;

TEST_F(Walk, BackOnTheMainMenuSavesBeforeTheGameEnds) {
    saveGame(quietBoard(9));
    prepare([](CGameData* d) {
        returning(50)(d);
        d->cacheScore(5000);
    });
    // Return clears the finished game's score in memory only; Back on the menu writes it.
    std::ostringstream s;
    s << kOverFrame << " tap " << kTaps.home << "\n"
      << kOverFrame + 20 << " back\n"
      << kOverFrame + 40 << " screenshot never.png\n";
    Json::Value end = walk("game", s.str());
    std::ifstream never(file("never.png"));
    EXPECT_FALSE(never.good()) << "the game went on after Back";
    EXPECT_EQ(end["scene"].asString(), "main_menu");
    inspect([](CGameData* d) {
        EXPECT_EQ(d->getCacheScore(), 0);
        EXPECT_EQ(d->getHighScore(0), 5000);
        EXPECT_EQ(d->getCacheItemCount(), 0);
    });
}

TEST_F(Walk, GameOverPaysTenCoinsFromTwoHundredThousandPoints) {
    struct Reward {
        int score, reward;
    };
    for (const Reward& r : {Reward{199999, 0}, Reward{200000, 10}}) {
        saveGame(quietBoard(9));
        prepare([&](CGameData* d) {
            returning(50)(d);
            d->cacheScore(r.score);
        });
        std::ostringstream s;
        s << kOverFrame << " screenshot over-" << r.score << ".png\n";
        Json::Value over = walk("game", s.str());
        EXPECT_TRUE(over["game_over"].asBool()) << r.score;
        EXPECT_EQ(overlaysOf(over), (std::vector<std::string>{"game_over"})) << r.score;
        EXPECT_EQ(over["coins"].asInt(), 50 + r.reward) << r.score;
        // Credited and saved with the finished game.
        inspect([&](CGameData* d) {
            EXPECT_EQ(d->getCoin(), 50 + r.reward) << r.score;
            EXPECT_EQ(d->getHighScore(0), r.score);
        });
    }
}

TEST_F(Walk, RetryStartsAgainAndReturnGoesToTheMenu) {
    saveGame(quietBoard(9));
    prepare([](CGameData* d) {
        returning(0)(d);
        d->cacheScore(3000);
    });
    std::ostringstream retry;
    retry << kOverFrame << " tap " << kTaps.retry << "\n" << kOverFrame + 30 << " screenshot retry.png\n";
    Json::Value again = walk("game", retry.str());
    EXPECT_EQ(again["scene"].asString(), "game");
    EXPECT_FALSE(again["game_over"].asBool());
    EXPECT_TRUE(overlaysOf(again).empty());
    EXPECT_EQ(again["score"].asInt(), 0);
    // A new game rises three rows on an empty board.
    EXPECT_EQ(again["pieces"].asInt(), 21);

    saveGame(quietBoard(9));
    std::ostringstream home;
    home << kOverFrame << " tap " << kTaps.home << "\n" << kOverFrame + 10 << " screenshot home.png\n";
    Json::Value menu = walk("game", home.str());
    EXPECT_EQ(menu["scene"].asString(), "main_menu");
    EXPECT_EQ(menu["scene_depth"].asInt(), 1);
    EXPECT_TRUE(overlaysOf(menu).empty());
}

// Opens a classic game from the menu with nothing picked; the game is running from frame 20.
std::string openGame() {
    std::ostringstream s;
    s << "2 tap " << kTaps.classic << "\n10 tap " << kTaps.start << "\n";
    return s.str();
}

TEST_F(Walk, StartingWithNothingPickedTakesNoCoins) {
    prepare([](CGameData* d) {
        returning(100)(d);
        d->setPropsNum(1, 2);
    });
    std::ostringstream s;
    s << "2 tap " << kTaps.classic << "\n8 screenshot lobby.png\n10 tap " << kTaps.start
      << "\n40 screenshot game.png\n";
    Json::Value game = walk("main_menu", s.str());
    EXPECT_EQ(game["scene"].asString(), "game");
    EXPECT_EQ(game["coins"].asInt(), 100);
    EXPECT_EQ(propsOf(game), (std::vector<int>{0, 2, 0, 0}));
    // Only the game is left: quitting it builds a new menu.
    EXPECT_EQ(game["scene_depth"].asInt(), 1);
}

TEST_F(Walk, LobbyRefusesWhatTheCoinsDoNotCover) {
    prepare(returning(100));
    // Storm (160) refused; rocket (50) and key (40) taken; wand (30) refused; then start.
    std::ostringstream s;
    s << "2 tap " << kTaps.classic << "\n"
      << "10 tap " << kTaps.prop[0]
      << "\n"
      // First blink tick 0.3 s after the refusal: the storm price and the coins are red.
      << "32 screenshot storm.png\n"
      << "80 tap " << kTaps.prop[1] << "\n"
      << "90 tap " << kTaps.prop[2] << "\n"
      << "100 tap " << kTaps.prop[3] << "\n"
      << "122 screenshot wand.png\n"
      << "300 tap " << kTaps.start << "\n"
      << "320 screenshot game.png\n";
    Json::Value game = walk("main_menu", s.str());
    EXPECT_EQ(game["scene"].asString(), "game");
    EXPECT_EQ(game["coins"].asInt(), 10);
    EXPECT_EQ(propsOf(game), (std::vector<int>{0, 1, 1, 0}));

    // Price labels sit at design y 650 (plus the lift) over each prop; the coins at (200, 322).
    auto priceRed = [](const bamboo::Image& img, float x) {
        return redPixels(img, x - 40, 740, x + 40, 770);
    };
    bamboo::Image storm, wand;
    ASSERT_TRUE(loadPng("storm.png", &storm));
    ASSERT_TRUE(loadPng("wand.png", &wand));
    EXPECT_GT(priceRed(storm, 115), 20);
    EXPECT_EQ(priceRed(storm, 255), 0);
    EXPECT_GT(redPixels(storm, 200, 395, 300, 425), 20);
    EXPECT_GT(priceRed(wand, 535), 20);
    for (float x : {115.f, 255.f, 395.f}) EXPECT_EQ(priceRed(wand, x), 0) << x;
}

TEST_F(Walk, PauseQuitKeepsTheBoardForTheNextClassicGame) {
    prepare(returning(0));
    std::ostringstream s;
    s << openGame() << "150 tap " << kTaps.pause << "\n200 screenshot pause.png\n200 tap " << kTaps.quit
      << "\n220 screenshot menu.png\n";
    Json::Value menu = walk("main_menu", s.str());
    EXPECT_EQ(menu["scene"].asString(), "main_menu");
    EXPECT_EQ(menu["scene_depth"].asInt(), 1);
    int kept = 0;
    inspect([&](CGameData* d) { kept = d->getCacheItemCount(); });
    EXPECT_GT(kept, 0);

    Json::Value resumed = walk("main_menu", openGame() + "40 screenshot resumed.png\n");
    EXPECT_EQ(resumed["scene"].asString(), "game");
    EXPECT_EQ(resumed["pieces"].asInt(), kept);
}

TEST_F(Walk, PauseContinueAndRestartDoNotKeepTheBoard) {
    for (const std::string& way : {kTaps.resume, kTaps.restart}) {
        prepare(returning(0));
        std::ostringstream s;
        s << openGame() << "150 tap " << kTaps.pause << "\n200 tap " << way << "\n260 screenshot after.png\n";
        Json::Value game = walk("main_menu", s.str());
        EXPECT_EQ(game["scene"].asString(), "game") << way;
        EXPECT_TRUE(overlaysOf(game).empty()) << way;
        inspect([&](CGameData* d) { EXPECT_EQ(d->getCacheItemCount(), 0) << way; });
    }
}

TEST_F(Walk, ClosingTheWindowInAGameKeepsTheBoard) {
    // The same game (the board's draws are not seeded) played to frame 150, then closed there.
    prepare(returning(0));
    const std::vector<std::string> board =
        rowsOf(walk("main_menu", openGame() + "150 screenshot before.png\n"));
    ASSERT_EQ(board.size(), 9u);
    prepare(returning(0));
    walk("main_menu", openGame() + "151 quit\n");
    inspect([](CGameData* d) { EXPECT_GT(d->getCacheItemCount(), 0); });
    Json::Value resumed = walk("main_menu", openGame() + "16 screenshot resumed.png\n");
    EXPECT_EQ(resumed["scene"].asString(), "game");
    EXPECT_EQ(rowsOf(resumed), board);
}

TEST_F(Walk, TwentyGamesLeaveNoScenesBehind) {
    prepare(returning(0));
    std::ostringstream s;
    for (int game = 0; game < 20; ++game) {
        const int f = game * 80;
        s << f + 2 << " tap " << kTaps.classic << "\n"
          << f + 10 << " tap " << kTaps.start << "\n"
          << f + 30 << " tap " << kTaps.pause << "\n"
          << f + 70 << " tap " << kTaps.quit << "\n";
    }
    s << 20 * 80 + 5 << " screenshot end.png\n";
    Json::Value end = walk("main_menu", s.str());
    EXPECT_EQ(end["scene"].asString(), "main_menu");
    EXPECT_EQ(end["scene_depth"].asInt(), 1);
    // Nothing but the menu is alive either.
    Json::Value fresh = walk("main_menu", "5 screenshot fresh.png\n");
    EXPECT_EQ(end["live_nodes"].asInt(), fresh["live_nodes"].asInt());
}

}  // namespace
