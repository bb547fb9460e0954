// Special pieces and props through the real executable: a board restored from a saved game with
// special pieces and prop counts in it, the prop buttons pressed by name by --script, and the board and
// score of the summary afterwards, and frames mid-effect (kept for people to look at) that must
// show the effect where it happens and nothing elsewhere.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameScreenTest.h"
#include "bamboo/backend/Backend.h"
#include "bamboo/backend/headless/HeadlessBackend.h"

namespace {

// The prop buttons on the game's bar, by name: storm, rocket, key, wand.
const char* const kPropButton[] = {"item_storm", "item_rocket", "item_key", "item_wand"};

// Fifteen pieces and no group; row 7 has a gap at column 3.
const std::vector<std::string> kBoard = {".......", ".......", ".......", ".......", ".......",
                                         ".......", "m.....p", "cbm.bmc", "ppcmbcm"};

class SpecialScreen : public GameScreenTest {
protected:
    SpecialScreen() : GameScreenTest("special_") {}

    // A press on a prop's button at `frame`, lifted the frame after.
    static std::string tap(int frame, int prop) {
        return std::to_string(frame) + " tap " + kPropButton[prop] + "\n";
    }

    // A frame the script saved; a failure when it is missing or not a whole 640 x 1136 frame.
    bamboo::Image picture(const std::string& name) const {
        std::ifstream f(m_dir + "/" + name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        bamboo::Image image;
        bamboo::HeadlessBackend codec(1, 1, false);
        EXPECT_TRUE(!bytes.empty() && codec.decodeImage(bytes, image)) << name;
        EXPECT_EQ(image.width, 640) << name;
        EXPECT_EQ(image.height, 1136) << name;
        return image;
    }

    // Share of the pixels of the 40 x 40 box in the middle of a cell that differ clearly in a and
    // b (1 when either frame is missing).
    static double cellChanged(const bamboo::Image& a, const bamboo::Image& b, int row, int column) {
        if (a.width != 640 || b.width != 640 || a.height != 1136 || b.height != 1136) return 1;
        std::istringstream in(at(row, column));
        float px = 0, py = 0;
        in >> px >> py;
        const int cx = static_cast<int>(px), cy = 1136 - static_cast<int>(py);  // frame rows run down
        int n = 0;
        for (int y = cy - 20; y < cy + 20; ++y)
            for (int x = cx - 20; x < cx + 20; ++x) {
                const uint8_t* p = a.pixel(x, y);
                const uint8_t* q = b.pixel(x, y);
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60) ++n;
            }
        return n / 1600.0;
    }

    // The same for a cell the blast must leave alone while the board shakes: the least share
    // over the board's shake offsets (up to 7 pixels either way), so only a real change counts.
    static double cellChangedShaken(const bamboo::Image& a, const bamboo::Image& b, int row, int column) {
        if (a.width != 640 || b.width != 640 || a.height != 1136 || b.height != 1136) return 1;
        std::istringstream in(at(row, column));
        float px = 0, py = 0;
        in >> px >> py;
        const int cx = static_cast<int>(px), cy = 1136 - static_cast<int>(py);
        double least = 1;
        for (int sy = -7; sy <= 7; ++sy)
            for (int sx = -7; sx <= 7; ++sx) {
                int n = 0;
                for (int y = cy - 20; y < cy + 20; ++y)
                    for (int x = cx - 20; x < cx + 20; ++x) {
                        const uint8_t* p = a.pixel(x, y);
                        const uint8_t* q = b.pixel(x + sx, y + sy);
                        if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60) ++n;
                    }
                least = std::min(least, n / 1600.0);
            }
        return least;
    }
};

TEST_F(SpecialScreen, AClearedLightBlowsUpItsNeighbours) {
    // The bottom monkey of column 3 is a light; the monkey on top of column 0 goes over to the
    // gap in row 7 and makes a group of three with it.
    saveGame(kBoard, {{8, 3, 2}}, {});
    std::ostringstream s;
    s << "10 down 0 " << at(6, 0) << "\n11 move 0 " << at(6, 1) << "\n12 move 0 " << at(6, 2)
      << "\n13 move 0 " << at(6, 3) << "\n14 up 0 " << at(6, 3) << "\n";
    s << "138 screenshot " << m_dir << "/light.png\n";  // just after the blast
    Json::Value v = run(160, "5 screenshot " + m_dir + "/light_before.png\n" + s.str());
    // Three of the group and three of the light's ring, 200 each.
    EXPECT_EQ(v["score"].asInt(), 1200);
    EXPECT_EQ(rows(v)[7], "cb...mc");
    EXPECT_EQ(rows(v)[8], "pp...cm");
    // The frame shows the blast: the ring's cells have changed, a cell away from it has not
    // (it only shakes with the board).
    const bamboo::Image before = picture("light_before.png"), after = picture("light.png");
    EXPECT_GT(cellChanged(before, after, 8, 4), 0.3);
    EXPECT_GT(cellChanged(before, after, 7, 4), 0.3);
    EXPECT_LT(cellChangedShaken(before, after, 6, 6), 0.05);
    EXPECT_LT(cellChangedShaken(before, after, 8, 0), 0.05);
}

TEST_F(SpecialScreen, TheRocketBurnsTheBottomRowOnceItHasFlown) {
    saveGame(kBoard, {}, {0, 1, 0, 0});
    const std::string script = "5 screenshot " + m_dir + "/rocket_before.png\n" + tap(10, 1) +
                               "40 screenshot " + m_dir + "/rocket.png\n";
    Json::Value early = run(95, script);  // 1.4 s after the tap: not yet
    EXPECT_EQ(early["score"].asInt(), 0);
    EXPECT_EQ(rows(early)[8], "ppcmbcm");
    // 1 s after the burn the row goes; the points scored bring a new row up soon after.
    Json::Value v = run(165, script);
    EXPECT_EQ(v["score"].asInt(), 7 * 200);
    // The burnt row went and the rows above fell into its place.
    EXPECT_EQ(rows(v)[7], "m.....p");
    EXPECT_EQ(rows(v)[8], "cbm.bmc");
    // Mid-flight the rocket is over the bottom row, and the rows above are as they were.
    const bamboo::Image before = picture("rocket_before.png"), flying = picture("rocket.png");
    double overRow = 0;
    for (int c = 0; c < 7; ++c) overRow = std::max(overRow, cellChanged(before, flying, 8, c));
    EXPECT_GT(overRow, 0.3);
    EXPECT_LT(cellChanged(before, flying, 6, 0), 0.05);
    EXPECT_LT(cellChanged(before, flying, 7, 2), 0.05);
}

TEST_F(SpecialScreen, TheKeyOpensEveryLock) {
    saveGame(
        {".......", ".......", ".......", ".......", ".......", ".......", "B.....P", "cbm.bmc", "ppcmbcm"},
        {}, {0, 0, 1, 0});
    Json::Value v = run(90, tap(10, 2));
    EXPECT_EQ(v["score"].asInt(), 2 * 200);
    EXPECT_EQ(rows(v)[6], "b.....p");
}

TEST_F(SpecialScreen, AnEmptyPropDoesNothing) {
    saveGame(kBoard, {}, {0, 0, 0, 0});
    Json::Value v = run(200, tap(10, 1) + tap(20, 0));
    EXPECT_EQ(v["score"].asInt(), 0);
    EXPECT_EQ(rows(v), kBoard);
}

}  // namespace
