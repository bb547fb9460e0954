// Special pieces and props through the real executable: a board restored from a saved game with
// special pieces and prop counts in it, the prop buttons tapped by --script, and the board and
// score of the summary afterwards (plus a frame mid-effect kept for people to look at).
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameScreenTest.h"
#include "bamboo/backend/Backend.h"
#include "bamboo/backend/headless/HeadlessBackend.h"

namespace {

// The middle of a prop button: buttons are 80 x 88 at design x 30, 175, 320, 465 on the bar.
std::string propButton(int prop) {
    static const int kX[] = {30, 175, 465, 320};  // storm, rocket, key, wand
    std::ostringstream s;
    s << kX[prop] + 40 << " " << 88 + 44;
    return s.str();
}

// Fifteen pieces and no group; row 7 has a gap at column 3.
const std::vector<std::string> kBoard = {".......", ".......", ".......", ".......", ".......",
                                         ".......", "m.....p", "cbm.bmc", "ppcmbcm"};

class SpecialScreen : public GameScreenTest {
protected:
    SpecialScreen() : GameScreenTest("special_") {}

    static std::string tap(int frame, int prop) {
        std::ostringstream s;
        s << frame << " down 0 " << propButton(prop) << "\n"
          << frame + 1 << " up 0 " << propButton(prop) << "\n";
        return s.str();
    }

    bool pictureTaken(const std::string& name) const {
        std::ifstream f(m_dir + "/" + name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        bamboo::Image image;
        bamboo::HeadlessBackend codec(1, 1, false);
        return !bytes.empty() && codec.decodeImage(bytes, image) && image.width == 640;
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
    Json::Value v = run(160, s.str());
    // Three of the group and three of the light's ring, 200 each.
    EXPECT_EQ(v["score"].asInt(), 1200);
    EXPECT_EQ(rows(v)[7], "cb...mc");
    EXPECT_EQ(rows(v)[8], "pp...cm");
    EXPECT_TRUE(pictureTaken("light.png"));
}

TEST_F(SpecialScreen, TheRocketBurnsTheBottomRowOnceItHasFlown) {
    saveGame(kBoard, {}, {0, 1, 0, 0});
    const std::string script = tap(10, 1) + "40 screenshot " + m_dir + "/rocket.png\n";
    Json::Value early = run(95, script);  // 1.4 s after the tap: not yet
    EXPECT_EQ(early["score"].asInt(), 0);
    EXPECT_EQ(rows(early)[8], "ppcmbcm");
    // 1 s after the burn the row goes; the points scored bring a new row up soon after.
    Json::Value v = run(165, script);
    EXPECT_EQ(v["score"].asInt(), 7 * 200);
    // The burnt row went and the rows above fell into its place.
    EXPECT_EQ(rows(v)[7], "m.....p");
    EXPECT_EQ(rows(v)[8], "cbm.bmc");
    EXPECT_TRUE(pictureTaken("rocket.png"));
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
