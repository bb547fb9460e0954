/*
 * Writes a board as an interrupted game, plays it in the real executable and reads the board back
 * from the summary. SetUp() makes the test's folder, saveGame() fills its data directory through
 * the game's own CGameData, and run() starts a separate process on that directory. The two sides
 * share nothing but those files, so saveGame() has to come before the run() that should restore
 * it.
 */
#include "GameScreenTest.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "Data/CGameData.h"
#include "ProcessRunner.h"
#include "bamboo/core/FileUtils.h"

namespace {

// The board at 640 x 1136: its left edge and the bottom of row 8 in scene points (the game
// layer sits 88 above the scene's bottom), and the cell size.
constexpr float kLeft = 85, kBottom = 88 + 98, kCell = 67;

}  // namespace

void GameScreenTest::SetUp() {
    const std::string out = MOSSBELL_SCREENS_OUT_DIR;
    ::mkdir(out.c_str(), 0755);
    m_dir = out + "/" + m_prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ::mkdir(m_dir.c_str(), 0755);
    // Only the data is wiped, so no earlier save is restored; other files in the test's folder
    // stay.
    std::system(("rm -rf '" + m_dir + "/data'").c_str());
    ::mkdir((m_dir + "/data").c_str(), 0755);
}

// Needs at least 9 rows of 7 characters, as the indexes aren't checked. The shared CGameData is
// purged on both sides of the work, so that neither an instance from before nor this one outlives
// the change of writable path.
void GameScreenTest::saveGame(const std::vector<std::string>& rows, const std::vector<SavedSpecial>& specials,
                              const std::vector<int>& props) {
    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    files->setWritablePath(m_dir + "/data/");
    CGameData::purgeSharedGameData();
    CGameData* data = CGameData::sharedGameData();
    data->clearCache();
    const std::string initials = "pmcbreg";
    for (int r = 8; r >= 0; --r)
        for (int c = 0; c < 7; ++c) {
            // A letter's place in `initials` is the animal's number: 'c' gives 2 with variant 0,
            // 'C' gives 2 with variant 1.
            const char ch = rows[r][c];
            if (ch == '.') continue;
            int variant = std::isupper(static_cast<unsigned char>(ch)) ? 1 : 0;
            // A special overrides the variant from the letter's case, and the last match wins. One
            // named on a '.' cell has no effect.
            for (const SavedSpecial& s : specials)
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

std::string GameScreenTest::at(int row, int column) {
    std::ostringstream s;
    // Rows count down from the top while y grows upwards, hence 8 - row: at(8, 0) gives "118.5
    // 219.5" and at(0, 6) gives "520.5 755.5".
    s << kLeft + (column + 0.5f) * kCell << " " << kBottom + (8 - row + 0.5f) * kCell;
    return s.str();
}

Json::Value GameScreenTest::run(int frames, const std::string& script,
                                const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--headless",           "--scene",    "game",         "--frames",
                                     std::to_string(frames), "--data-dir", m_dir + "/data"};
    if (!script.empty()) {
        const std::string path = m_dir + "/script.txt";
        std::ofstream(path) << script;
        args.push_back("--script");
        args.push_back(path);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    ProcessResult r = runProcess(MOSSBELL_EXE, args, {"SDL_AUDIODRIVER=dummy"});
    // These checks don't stop the test, so a failed run still returns whatever could be parsed.
    EXPECT_EQ(r.status, 0) << r.err;
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errs;
    std::istringstream in(r.lastOutLine());
    EXPECT_TRUE(Json::parseFromStream(b, in, &v, &errs)) << r.out << r.err;
    return v;
}

// A summary without a board gives an empty list, so check the size before indexing.
std::vector<std::string> GameScreenTest::rows(const Json::Value& summary) {
    std::vector<std::string> out;
    for (const auto& r : summary["board"]) out.push_back(r.asString());
    return out;
}
