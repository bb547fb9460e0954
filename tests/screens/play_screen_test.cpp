// Playing the classic game through the real executable: a board restored from a saved game
// (written through the player data, as the game writes it), touches fed by --script, and the
// board and score of the summary afterwards. One run per thing the player sees.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Data/CGameData.h"
#include "ProcessRunner.h"
#include "bamboo/core/FileUtils.h"

namespace {

const std::string kOut = MOSSBELL_SCREENS_OUT_DIR;

// The board at 640 x 1136: its left edge and the bottom of row 8 in scene points (the game
// layer sits 88 above the scene's bottom), and the cell size.
constexpr float kLeft = 85, kBottom = 88 + 98, kCell = 67;

// A board of fifteen pieces (so no row is fed in until points are scored), no group on it:
//   row 6  m.....p
//   row 7  cbm.bmc
//   row 8  ppcmbcm
const std::vector<std::string> kBoard = {".......", ".......", ".......", ".......", ".......", ".......",
                                         "m.....p", "cbm.bmc", "ppcmbcm"};

class PlayScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(kOut.c_str(), 0755);
        m_dir = kOut + "/play_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::mkdir(m_dir.c_str(), 0755);
        std::system(("rm -rf '" + m_dir + "/data'").c_str());
        ::mkdir((m_dir + "/data").c_str(), 0755);
    }
    // Saves `rows` as the interrupted game the next start restores (upper case: locked).
    void saveBoard(const std::vector<std::string>& rows) {
        bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
        files->setWritablePath(m_dir + "/data/");
        CGameData::purgeSharedGameData();
        CGameData* data = CGameData::sharedGameData();
        data->clearCache();
        const std::string initials = "pmcbreg";
        for (int r = 8; r >= 0; --r)
            for (int c = 0; c < 7; ++c) {
                const char ch = rows[r][c];
                if (ch == '.') continue;
                CacheItem item(r, c, static_cast<int>(initials.find(static_cast<char>(std::tolower(ch)))),
                               std::isupper(static_cast<unsigned char>(ch)) ? 1 : 0);
                data->cacheItem(item);
            }
        data->cacheScore(0);
        data->save();
        CGameData::purgeSharedGameData();
        files->setWritablePath("");
    }
    static std::string at(int row, int column) {
        std::ostringstream s;
        s << kLeft + (column + 0.5f) * kCell << " " << kBottom + (8 - row + 0.5f) * kCell;
        return s.str();
    }
    // A finger that goes down on the first cell at `frame`, one cell per frame, and lifts.
    static std::string dragScript(int frame, const std::vector<std::pair<int, int>>& cells) {
        std::ostringstream s;
        s << frame << " down 0 " << at(cells.front().first, cells.front().second) << "\n";
        for (size_t i = 1; i < cells.size(); ++i)
            s << frame + static_cast<int>(i) << " move 0 " << at(cells[i].first, cells[i].second) << "\n";
        s << frame + static_cast<int>(cells.size()) << " up 0 " << at(cells.back().first, cells.back().second) << "\n";
        return s.str();
    }
    Json::Value run(int frames, const std::string& script, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--headless", "--scene", "game", "--frames", std::to_string(frames),
                                         "--data-dir", m_dir + "/data"};
        if (!script.empty()) {
            const std::string path = m_dir + "/moves.txt";
            std::ofstream(path) << script;
            args.push_back("--script");
            args.push_back(path);
        }
        args.insert(args.end(), extra.begin(), extra.end());
        ProcessResult r = runProcess(MOSSBELL_EXE, args, {"SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(r.status, 0) << r.err;
        Json::Value v;
        Json::CharReaderBuilder b;
        std::string errs;
        std::istringstream in(r.lastOutLine());
        EXPECT_TRUE(Json::parseFromStream(b, in, &v, &errs)) << r.out << r.err;
        return v;
    }
    static std::vector<std::string> rows(const Json::Value& summary) {
        std::vector<std::string> out;
        for (const auto& r : summary["board"]) out.push_back(r.asString());
        return out;
    }
    std::string m_dir;
};

TEST_F(PlayScreen, TheRestoredBoardWaitsUntouched) {
    saveBoard(kBoard);
    Json::Value v = run(120, "");
    EXPECT_EQ(rows(v), kBoard);
    EXPECT_EQ(v["score"].asInt(), 0);
}

TEST_F(PlayScreen, DraggingAPieceIntoAGapMakesAGroupThatIsClearedForSixHundred) {
    saveBoard(kBoard);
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
    saveBoard(kBoard);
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
    saveBoard({".......", ".......", ".......", ".......", ".......", ".......", "B......", "cbm.bmc", "ppcmbcm"});
    // The same gesture on a free piece afterwards does move it (the touches do reach the board).
    const std::string script = dragScript(10, {{6, 0}, {5, 0}, {5, 1}, {5, 2}, {5, 3}}) +
                               dragScript(30, {{8, 2}, {7, 3}}) + dragScript(50, {{7, 6}, {6, 6}, {6, 5}, {6, 4}, {6, 3}});
    Json::Value v = run(90, script);
    EXPECT_EQ(rows(v)[6], "B......");
    EXPECT_EQ(rows(v)[7], "cbmcbm.");
    EXPECT_EQ(rows(v)[8], "ppcmbcm");
    EXPECT_EQ(v["score"].asInt(), 0);
}

TEST_F(PlayScreen, AGroupOfFiveWithALockLeavesOnePieceAndScoresEightHundred) {
    // Four bears and a locked one in row 7 over a full row 8; the fifth bear drops in on the right.
    saveBoard({".......", ".......", ".......", ".......", ".......", "......b", "c.....c", "bbBb..m",
               "cmpcmpc"});
    const std::string script = dragScript(10, {{5, 6}, {5, 5}, {5, 4}, {6, 4}});
    Json::Value v = run(160, script);
    EXPECT_EQ(v["score"].asInt(), 800);
    // The unlocked bear stays (as the fire piece); the cat above the cleared ones falls.
    EXPECT_EQ(rows(v)[7], "c.b...m");
    EXPECT_EQ(rows(v)[6], "......c");
}

TEST_F(PlayScreen, TheBuiltInPlayerScoresOnTheRestoredBoard) {
    saveBoard(kBoard);
    Json::Value idle = run(1200, "");
    Json::Value played = run(1200, "", {"--autoplay"});
    EXPECT_EQ(idle["score"].asInt(), 0);
    EXPECT_GE(played["score"].asInt(), 600);
    EXPECT_FALSE(played["game_over"].asBool());
}

}  // namespace
