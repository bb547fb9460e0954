// Special pieces and props through the real executable: a board restored from a saved game with
// special pieces and prop counts in it, the prop buttons tapped by --script, and the board and
// score of the summary afterwards (plus a frame mid-effect kept for people to look at).
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Data/CGameData.h"
#include "ProcessRunner.h"
#include "bamboo/backend/Backend.h"
#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/core/FileUtils.h"

namespace {

const std::string kOut = MOSSBELL_SCREENS_OUT_DIR;

// The board at 640 x 1136 in scene points (the game layer sits 88 above the scene's bottom).
constexpr float kLeft = 85, kBottom = 88 + 98, kCell = 67;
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

struct Special {
    int row, column, variant;
};

class SpecialScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(kOut.c_str(), 0755);
        m_dir = kOut + "/special_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::mkdir(m_dir.c_str(), 0755);
        std::system(("rm -rf '" + m_dir + "/data'").c_str());
        ::mkdir((m_dir + "/data").c_str(), 0755);
    }

    // Saves the board as the interrupted game (upper case: locked), with special variants on
    // the named cells and prop counts storm, rocket, key, wand.
    void saveGame(const std::vector<std::string>& rows, const std::vector<Special>& specials,
                  const std::vector<int>& props) {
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
                int variant = std::isupper(static_cast<unsigned char>(ch)) ? 1 : 0;
                for (const Special& s : specials)
                    if (s.row == r && s.column == c) variant = s.variant;
                CacheItem item(r, c, static_cast<int>(initials.find(static_cast<char>(std::tolower(ch)))),
                               variant);
                data->cacheItem(item);
            }
        for (size_t i = 0; i < props.size(); ++i) data->setPropsNum(static_cast<int>(i), props[i]);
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
    static std::string tap(int frame, int prop) {
        std::ostringstream s;
        s << frame << " down 0 " << propButton(prop) << "\n"
          << frame + 1 << " up 0 " << propButton(prop) << "\n";
        return s.str();
    }

    Json::Value run(int frames, const std::string& script) {
        const std::string path = m_dir + "/script.txt";
        std::ofstream(path) << script;
        std::vector<std::string> args = {
            "--headless", "--scene",       "game",     "--frames", std::to_string(frames),
            "--data-dir", m_dir + "/data", "--script", path};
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
    bool pictureTaken(const std::string& name) const {
        std::ifstream f(m_dir + "/" + name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        bamboo::Image image;
        bamboo::HeadlessBackend codec(1, 1, false);
        return !bytes.empty() && codec.decodeImage(bytes, image) && image.width == 640;
    }
    std::string m_dir;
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
