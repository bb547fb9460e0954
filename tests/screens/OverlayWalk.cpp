/*
 * Plays the real game as a child process on the test's own data directory. SetUp fixes m_dir, from
 * which the other paths are built; tap and drag return script text, which run writes to a file and
 * plays, keeping the output in m_out for summaries to parse. savedCoins and storedSettings read
 * the data directory instead, so they belong after a run.
 */
#include "OverlayWalk.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Data/CGameData.h"
#include "ProcessRunner.h"
#include "bamboo/core/FileUtils.h"

void OverlayWalk::SetUp() {
    const std::string out = MOSSBELL_SCREENS_OUT_DIR;
    ::mkdir(out.c_str(), 0755);
    m_dir = out + "/" + m_prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ::mkdir(m_dir.c_str(), 0755);
    clearData();
}

void OverlayWalk::clearData() {
    std::system(("rm -rf '" + m_dir + "/data'").c_str());
    ::mkdir((m_dir + "/data").c_str(), 0755);
}

bool OverlayWalk::shows(const Json::Value& summary, const std::string& text) {
    for (const Json::Value& t : summary["texts"])
        if (t["text"].asString() == text) return true;
    return false;
}

Json::Value OverlayWalk::names(const std::vector<std::string>& list) {
    // Made an array from the start: a default Value is null, so an empty list would not equal an
    // empty JSON array.
    Json::Value v(Json::arrayValue);
    for (const std::string& n : list) v.append(n);
    return v;
}

std::string OverlayWalk::tap(int frame, float x, float y) {
    std::ostringstream s;
    s << frame << " down 0 " << x << " " << y << "\n" << frame + 1 << " up 0 " << x << " " << y << "\n";
    return s.str();
}

std::string OverlayWalk::drag(int frame, float x0, float y0, float dx, float dy, int steps, int hold) {
    std::ostringstream s;
    s << frame << " down 0 " << x0 << " " << y0 << "\n";
    // drag(10, 100, 200, 60, 0, 3, 5) moves to x 120, 140 and 160 at frames 11 to 13 and lifts at
    // 10 + 3 + 5 + 1 = 19.
    for (int i = 1; i <= steps; ++i)
        s << frame + i << " move 0 " << x0 + dx * i / steps << " " << y0 + dy * i / steps << "\n";
    s << frame + steps + hold + 1 << " up 0 " << x0 + dx << " " << y0 + dy << "\n";
    return s.str();
}

Json::Value OverlayWalk::run(const std::vector<std::string>& args, const std::string& script, int frames) {
    std::vector<std::string> all = {"--headless", "--data-dir", m_dir + "/data"};
    all.insert(all.end(), args.begin(), args.end());
    // The game refuses --headless with neither a frame count nor a script, so a negative count
    // needs a script.
    if (frames >= 0) {
        all.push_back("--frames");
        all.push_back(std::to_string(frames));
    }
    if (!script.empty()) {
        const std::string path = m_dir + "/script" + std::to_string(++m_runs) + ".txt";
        // The temporary stream closes at the end of this statement, so the script is written out
        // before the game starts.
        std::ofstream(path) << script;
        all.push_back("--script");
        all.push_back(path);
    }
    ProcessResult r = runProcess(MOSSBELL_EXE, all, {"SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.status, 0) << r.err;
    m_out = r.out;
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errs;
    std::istringstream in(r.lastOutLine());
    EXPECT_TRUE(Json::parseFromStream(b, in, &v, &errs)) << r.out << r.err;
    return v;
}

std::vector<Json::Value> OverlayWalk::summaries() const {
    std::vector<Json::Value> out;
    std::istringstream in(m_out);
    for (std::string line; std::getline(in, line);) {
        Json::Value v;
        Json::CharReaderBuilder b;
        std::string errs;
        std::istringstream one(line);
        // Other output may stand between the summaries; a line that is no JSON object is passed
        // over without failing the test.
        if (!line.empty() && line[0] == '{' && Json::parseFromStream(b, one, &v, &errs)) out.push_back(v);
    }
    return out;
}

int OverlayWalk::savedCoins() {
    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    files->setWritablePath(m_dir + "/data/");
    // The path is set first, then the cached instance dropped, so that the next access loads this
    // test's save; the second purge keeps it from reaching later readers.
    CGameData::purgeSharedGameData();
    const int coins = CGameData::sharedGameData()->getCoin();
    CGameData::purgeSharedGameData();
    files->setWritablePath("");
    return coins;
}

Json::Value OverlayWalk::storedSettings() {
    std::ifstream f(m_dir + "/data/UserDefault.json");
    Json::Value v;
    if (!f) return v;
    Json::CharReaderBuilder b;
    std::string errs;
    Json::parseFromStream(b, f, &v, &errs);
    return v;
}
