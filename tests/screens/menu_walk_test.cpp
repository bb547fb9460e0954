// Walks through the main menu, the classic lobby and the game's pause and game-over overlays
// with the real executable: what the player data hold afterwards, what the summary shows on
// screen, and a few pixels of the refusal blink. The steps wait on the summary and press the
// buttons by name.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Data/CGameData.h"
#include "ScreenWalk.h"
#include "ScriptSteps.h"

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

TEST_F(Walk, FirstStartGivesThreeHundredCoinsOnce) {
    Json::Value first = walk("", ScriptSteps().on("help").line("screenshot first.png").str());
    // The first start also opens the help screen over the menu.
    EXPECT_EQ(first["scene"].asString(), "help");
    EXPECT_EQ(first["coins"].asInt(), 300);
    EXPECT_EQ(first["scene_depth"].asInt(), 2);
    EXPECT_EQ(first["missing_frames"].asInt(), 0);
    inspect([](CGameData* d) {
        EXPECT_FALSE(d->isFirstPlay());
        EXPECT_EQ(d->getCoin(), 300);
    });
    // The first start's help comes a tenth of a second after the menu; half a second later the
    // second start's menu is still bare.
    Json::Value second = walk("", ScriptSteps().on("main_menu").wait(30).line("screenshot second.png").str());
    EXPECT_EQ(second["scene"].asString(), "main_menu");
    EXPECT_EQ(second["scene_depth"].asInt(), 1);
    EXPECT_EQ(second["coins"].asInt(), 300);
}

// A classic game whose saved board is full and has no group: it ends 4 s after it starts (two
// full-board checks 2 s apart) with its overlay, which has slid in.
ScriptSteps gameOver() {
    return ScriptSteps().until("game_over", "true").settled("game", R"(["game_over"])");
}

TEST_F(Walk, BackOnTheMainMenuSavesBeforeTheGameEnds) {
    saveGame(quietBoard(9));
    prepare([](CGameData* d) {
        returning(50)(d);
        d->cacheScore(5000);
    });
    // Return clears the finished game's score in memory only; Back on the menu writes it.
    const std::string s =
        gameOver().tap("coin_return").on("main_menu").line("back").line("screenshot never.png").str();
    Json::Value end = walk("game", s);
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
        Json::Value over =
            walk("game", gameOver().line("screenshot over-" + std::to_string(r.score) + ".png").str());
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
    // A new game rises three rows on an empty board.
    const std::string retry =
        gameOver().tap("gameover_retry").on("game").until("pieces", "21").line("screenshot retry.png").str();
    Json::Value again = walk("game", retry);
    EXPECT_EQ(again["scene"].asString(), "game");
    EXPECT_FALSE(again["game_over"].asBool());
    EXPECT_TRUE(overlaysOf(again).empty());
    EXPECT_EQ(again["score"].asInt(), 0);
    EXPECT_EQ(again["pieces"].asInt(), 21);

    saveGame(quietBoard(9));
    Json::Value menu =
        walk("game", gameOver().tap("coin_return").on("main_menu").line("screenshot home.png").str());
    EXPECT_EQ(menu["scene"].asString(), "main_menu");
    EXPECT_EQ(menu["scene_depth"].asInt(), 1);
    EXPECT_TRUE(overlaysOf(menu).empty());
}

// From the menu into a classic game with nothing picked: the game's first frame is up.
ScriptSteps& openGame(ScriptSteps& s) {
    return s.on("main_menu").tap("mainmenu_classic").on("classic_lobby").tap("classic_startgame").on("game");
}
ScriptSteps openGame() {
    ScriptSteps s;
    openGame(s);
    return s;
}
// Pause, then `button` of the pause overlay.
ScriptSteps& pauseAnd(ScriptSteps& s, const std::string& button) {
    return s.tap("classic_pause").settled("game", R"(["pause"])").tap(button);
}

TEST_F(Walk, StartingWithNothingPickedTakesNoCoins) {
    prepare([](CGameData* d) {
        returning(100)(d);
        d->setPropsNum(1, 2);
    });
    ScriptSteps s;
    s.on("main_menu").tap("mainmenu_classic").on("classic_lobby").line("screenshot lobby.png");
    s.tap("classic_startgame").on("game").until("pieces", "21").line("screenshot game.png");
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
    // The blink's first tick comes 0.3 s after a refusal: the price and the coins are red then,
    // and the pictures are taken two frames past it.
    ScriptSteps s;
    s.on("main_menu").tap("mainmenu_classic").on("classic_lobby");
    s.tap("props_strom").wait(20).line("screenshot storm.png");
    s.wait(46).tap("props_rocket").wait(8).tap("props_key").wait(8);
    s.tap("props_wand").wait(20).line("screenshot wand.png");
    s.tap("classic_startgame").on("game").line("screenshot game.png");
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
    // Two seconds of play first, so that the board has moved on from its first rows.
    ScriptSteps s = openGame();
    s.wait(120);
    pauseAnd(s, "pause_quit").on("main_menu").line("screenshot menu.png");
    Json::Value menu = walk("main_menu", s.str());
    EXPECT_EQ(menu["scene"].asString(), "main_menu");
    EXPECT_EQ(menu["scene_depth"].asInt(), 1);
    int kept = 0;
    inspect([&](CGameData* d) { kept = d->getCacheItemCount(); });
    EXPECT_GT(kept, 0);

    Json::Value resumed = walk("main_menu", openGame().line("screenshot resumed.png").str());
    EXPECT_EQ(resumed["scene"].asString(), "game");
    EXPECT_EQ(resumed["pieces"].asInt(), kept);
}

TEST_F(Walk, PauseContinueAndRestartDoNotKeepTheBoard) {
    for (const std::string way : {"pause_continue", "pause_restart"}) {
        prepare(returning(0));
        ScriptSteps s = openGame();
        s.wait(120);
        pauseAnd(s, way).on("game").line("screenshot after.png");
        Json::Value game = walk("main_menu", s.str());
        EXPECT_EQ(game["scene"].asString(), "game") << way;
        EXPECT_TRUE(overlaysOf(game).empty()) << way;
        inspect([&](CGameData* d) { EXPECT_EQ(d->getCacheItemCount(), 0) << way; });
    }
}

TEST_F(Walk, ClosingTheWindowInAGameKeepsTheBoard) {
    // The same game (the board's draws are not seeded) played for two seconds, then closed there.
    prepare(returning(0));
    const std::vector<std::string> board =
        rowsOf(walk("main_menu", openGame().wait(120).line("screenshot before.png").str()));
    ASSERT_EQ(board.size(), 9u);
    prepare(returning(0));
    walk("main_menu", openGame().wait(121).line("quit").str());
    inspect([](CGameData* d) { EXPECT_GT(d->getCacheItemCount(), 0); });
    Json::Value resumed = walk("main_menu", openGame().line("screenshot resumed.png").str());
    EXPECT_EQ(resumed["scene"].asString(), "game");
    EXPECT_EQ(rowsOf(resumed), board);
}

TEST_F(Walk, TwentyGamesLeaveNoScenesBehind) {
    prepare(returning(0));
    ScriptSteps s;
    for (int game = 0; game < 20; ++game) pauseAnd(openGame(s), "pause_quit");
    s.on("main_menu").line("screenshot end.png");
    Json::Value end = walk("main_menu", s.str());
    EXPECT_EQ(end["scene"].asString(), "main_menu");
    EXPECT_EQ(end["scene_depth"].asInt(), 1);
    // Nothing but the menu is alive either.
    Json::Value fresh = walk("main_menu", ScriptSteps().on("main_menu").line("screenshot fresh.png").str());
    EXPECT_EQ(end["live_nodes"].asInt(), fresh["live_nodes"].asInt());
}

}  // namespace
