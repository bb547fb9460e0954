// Playing the classic game through the real executable: a board restored from a saved game
// (written through the player data, as the game writes it), touches fed by --script, and the
// board and score of the summary afterwards. One run per thing the player sees.
#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>
#include <string>
#include <vector>

#include "GameScreenTest.h"

namespace {

// A board of fifteen pieces (so no row is fed in until points are scored), no group on it:
//   row 6  m.....p
//   row 7  cbm.bmc
//   row 8  ppcmbcm
const std::vector<std::string> kBoard = {".......", ".......", ".......", ".......", ".......",
                                         ".......", "m.....p", "cbm.bmc", "ppcmbcm"};

class PlayScreen : public GameScreenTest {
protected:
    PlayScreen() : GameScreenTest("play_") {}
    // A finger that goes down on the first cell at `frame`, one cell per frame, and lifts.
    static std::string dragScript(int frame, const std::vector<std::pair<int, int>>& cells) {
        std::ostringstream s;
        s << frame << " down 0 " << at(cells.front().first, cells.front().second) << "\n";
        for (size_t i = 1; i < cells.size(); ++i)
            s << frame + static_cast<int>(i) << " move 0 " << at(cells[i].first, cells[i].second) << "\n";
        s << frame + static_cast<int>(cells.size()) << " up 0 " << at(cells.back().first, cells.back().second)
          << "\n";
        return s.str();
    }
};

TEST_F(PlayScreen, TheRestoredBoardWaitsUntouched) {
    saveGame(kBoard);
    Json::Value v = run(120, "");
    EXPECT_EQ(rows(v), kBoard);
    EXPECT_EQ(v["score"].asInt(), 0);
}

TEST_F(PlayScreen, DraggingAPieceIntoAGapMakesAGroupThatIsClearedForSixHundred) {
    saveGame(kBoard);
    // The monkey on top of the left column goes over to the gap in row 7 and falls into it.
    const std::string script = dragScript(10, {{6, 0}, {6, 1}, {6, 2}, {6, 3}});
    Json::Value dropped = run(40, script);
    EXPECT_EQ(rows(dropped)[6], "......p");
    EXPECT_EQ(rows(dropped)[7], "cbmmbmc");
    Json::Value cleared = run(160, script);
    EXPECT_EQ(cleared["score"].asInt(), 600);
    EXPECT_EQ(cleared["pieces"].asInt(), 12);
}

TEST_F(PlayScreen, FastMovesOverPiecesStopNextToThemGoingRightAndStayGoingLeft) {
    saveGame(kBoard);
    std::ostringstream s;
    // The pig on top of column 6 flicked left onto the monkey of column 0: it stays.
    s << "10 down 0 " << at(6, 6) << "\n11 move 0 " << at(6, 0) << "\n12 up 0 " << at(6, 0) << "\n";
    // The monkey flicked right onto the pig: it stops in the free cell nearest the finger.
    s << "20 down 0 " << at(6, 0) << "\n21 move 0 " << at(6, 6) << "\n22 up 0 " << at(6, 6) << "\n";
    Json::Value v = run(60, s.str());
    EXPECT_EQ(rows(v)[6], ".....mp");
    EXPECT_EQ(rows(v)[7], "cbm.bmc");
    EXPECT_EQ(rows(v)[8], "ppcmbcm");
}

TEST_F(PlayScreen, LockedAndBuriedPiecesStayWhereTheyAre) {
    // The locked bear on top and the buried cat in the middle of row 8 cannot be taken.
    saveGame(
        {".......", ".......", ".......", ".......", ".......", ".......", "B......", "cbm.bmc", "ppcmbcm"});
    // The same gesture on a free piece afterwards does move it (the touches do reach the board).
    const std::string script = dragScript(10, {{6, 0}, {5, 0}, {5, 1}, {5, 2}, {5, 3}}) +
                               dragScript(30, {{8, 2}, {7, 3}}) +
                               dragScript(50, {{7, 6}, {6, 6}, {6, 5}, {6, 4}, {6, 3}});
    Json::Value v = run(90, script);
    EXPECT_EQ(rows(v)[6], "B......");
    EXPECT_EQ(rows(v)[7], "cbmcbm.");
    EXPECT_EQ(rows(v)[8], "ppcmbcm");
    EXPECT_EQ(v["score"].asInt(), 0);
}

TEST_F(PlayScreen, AGroupOfFiveWithALockLeavesOnePieceAndScoresEightHundred) {
    // Four bears and a locked one in row 7 over a full row 8; the fifth bear drops in on the right.
    saveGame(
        {".......", ".......", ".......", ".......", ".......", "......b", "c.....c", "bbBb..m", "cmpcmpc"});
    const std::string script = dragScript(10, {{5, 6}, {5, 5}, {5, 4}, {6, 4}});
    Json::Value v = run(160, script);
    EXPECT_EQ(v["score"].asInt(), 800);
    // The unlocked bear stays (as the fire piece); the cat above the cleared ones falls.
    EXPECT_EQ(rows(v)[7], "c.b...m");
    EXPECT_EQ(rows(v)[6], "......c");
}

TEST_F(PlayScreen, TheBuiltInPlayerScoresOnTheRestoredBoard) {
    saveGame(kBoard);
    Json::Value idle = run(1200, "");
    Json::Value played = run(1200, "", {"--autoplay"});
    EXPECT_EQ(idle["score"].asInt(), 0);
    EXPECT_GE(played["score"].asInt(), 600);
    EXPECT_FALSE(played["game_over"].asBool());
}

}  // namespace
