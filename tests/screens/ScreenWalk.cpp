/*
 * Prepares a save, plays a script of taps on it in a separate game process and gives tests the
 * means to judge the result. The data directory links the steps: prepare writes it before walk
 * starts the game, and inspect reads it after the game has ended. walk also leaves the exit status
 * and both output streams in members, while loadPng and redPixels examine the screenshots its
 * script took. Taps supplies the points to press, as "x y" text that fits into a script line.
 */
#include "ScreenWalk.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Data/CGameData.h"
#include "ProcessRunner.h"
#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/core/FileUtils.h"

namespace {
constexpr float kLift = 88;

std::string xy(float x, float y) {
    std::ostringstream s;
    s << x << " " << y;
    return s.str();
}
}  // namespace

// At 640x1136 both scales are 1, so k = u = 1 and classic becomes "470 548" (460 + 88). At
// 720x1280 sx is 1.125 and sy about 1.127, which makes k about 1.0016 while u stays 1.
Taps::Taps(int w, int h) {
    // Images are sized by their frames' pixels over the content scale (SCALE_X), then scaled to
    // their slot: in script coordinates a w x h frame spans w x h * k, k = SCALE_Y / SCALE_X;
    // the round buttons, scaled by SCALE, span SCALE / SCALE_X of their frame.
    const float sx = w / 640.f, sy = h / 1136.f, k = sy / sx, u = std::min(sx, sy) / sx;
    // A lifted design y in script coordinates.
    auto y = [k](float design) { return (design + kLift) * k; };
    classic = xy(470, y(460));
    option = xy(480, y(175));
    const float propX[4] = {115, 255, 395, 535};
    for (int i = 0; i < 4; ++i) prop[i] = xy(propX[i], y(545) + 54 * k);
    start = xy(320, y(142) + 45 * k);
    back = xy(10 + 50, y(10) + 42 * k);
    getCoin = xy(375 + 76, y(295) + 36 * k);
    pause = xy(60, y(832));
    // Quit, restart and continue stacked from the bottom, 5 design units apart, 80 high each.
    const float gap = 5 * k, bx = 220 + 120, base = kLift * k;
    // At the default size the centres lie at y 133, 218 and 303, one button and one gap (85)
    // apart; gaps and heights both stretch with k.
    quit = xy(bx, base + gap + 40 * k);
    restart = xy(bx, base + 2 * gap + 80 * k + 40 * k);
    resume = xy(bx, base + 3 * gap + 160 * k + 40 * k);
    sound = xy(116 + 42 * u, y(154) + 44 * u);
    help = xy(116 + 38 * u, y(62) + 40 * u);
    // 80 is the left edge and 100 half the width; the 40 * k likewise climbs from the lower edge
    // to the middle.
    retry = xy(80 + 100, y(20) + 40 * k);
    home = xy(460 + 50, y(25) + 42 * k);
    share = xy(400 + 55 * k, y(120) + 48 * k);
}

void ScreenWalk::SetUp() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string out = MOSSBELL_SCREENS_OUT_DIR;
    ::mkdir(out.c_str(), 0755);
    // A parameterised test is called "Name/param", and mkdir makes one level at a time, so
    // "walk_Name" has to exist before the base class sets up the folder below it.
    const size_t slash = name.find('/');
    if (slash != std::string::npos) ::mkdir((out + "/walk_" + name.substr(0, slash)).c_str(), 0755);
    GameScreenTest::SetUp();
}

void ScreenWalk::prepare(const std::function<void(CGameData*)>& change) {
    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    files->setWritablePath(m_dir + "/data/");
    // Dropping the instance after the path has changed makes the next access load this test's
    // file, so a second prepare builds on the first. The game is another process and sees the
    // changes only through save().
    CGameData::purgeSharedGameData();
    CGameData* data = CGameData::sharedGameData();
    change(data);
    data->save();
    CGameData::purgeSharedGameData();
    files->setWritablePath("");
}

void ScreenWalk::inspect(const std::function<void(CGameData*)>& look) {
    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    files->setWritablePath(m_dir + "/data/");
    CGameData::purgeSharedGameData();
    // The instance is purged right after this call, so `look` must copy what it needs and not keep
    // the pointer.
    look(CGameData::sharedGameData());
    CGameData::purgeSharedGameData();
    files->setWritablePath("");
}

Json::Value ScreenWalk::walk(const std::string& scene, const std::string& script,
                             const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--data-dir", m_dir + "/data"};
    if (!m_windowed) args.insert(args.begin(), "--headless");
    if (!scene.empty()) {
        args.push_back("--scene");
        args.push_back(scene);
    }
    std::ostringstream expanded;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        long long frame;
        std::string verb;
        // Blank lines and comments have no leading frame number and go through unchanged, which
        // leaves it to the game to judge them.
        if (!(words >> frame >> verb)) {
            expanded << line << "\n";
        } else if (verb == "screenshot") {
            std::string name;
            words >> name;
            expanded << frame << " screenshot " << file(name) << "\n";
        } else if (std::string x, y; verb == "tap" && words >> x >> y) {
            // A tap at a point; a tap of a named button is the harness's own.
            expanded << frame << " down 0 " << x << " " << y << "\n"
                     << frame + 2 << " up 0 " << x << " " << y << "\n";
        } else {
            // "20 tap pause_quit" ends here, since reading a second coordinate fails, whereas "20
            // tap 60 920" became a down at frame 20 and an up at 22.
            expanded << line << "\n";
        }
    }
    const std::string path = m_dir + "/walk.txt";
    std::ofstream(path) << expanded.str();
    args.push_back("--script");
    args.push_back(path);
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
    env.insert(env.end(), m_env.begin(), m_env.end());
    ProcessResult r = runProcess(MOSSBELL_EXE, args, env);
    // Stored before the expectations, which do not stop the test, so a caller can still look at a
    // failed run.
    m_status = r.status;
    m_err = r.err;
    m_out = r.out;
    EXPECT_EQ(r.status, 0) << r.err;
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errs;
    std::istringstream last(r.lastOutLine());
    EXPECT_TRUE(Json::parseFromStream(b, last, &v, &errs)) << r.out << r.err;
    return v;
}

std::vector<std::string> ScreenWalk::quietBoard(int rows) {
    // Four kinds in a diagonal pattern: no two neighbours are equal.
    std::vector<std::string> out(9, ".......");
    const std::string kinds = "pmcb";
    // Fills from the last row upwards; `rows` must be 0 to 9. One step sideways or up changes r +
    // c by 1 and so the kind: with 3 rows, row 6 starts at kinds[2] and reads "cbpmcbp".
    for (int r = 9 - rows; r < 9; ++r)
        for (int c = 0; c < 7; ++c) out[r][c] = kinds[(r + c) % 4];
    return out;
}

bool ScreenWalk::loadPng(const std::string& path, bamboo::Image* image) const {
    std::ifstream f(file(path), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    bamboo::HeadlessBackend codec(1, 1, false);
    // A file that could not be opened yields no bytes and gives false before the decoder is asked.
    return !bytes.empty() && codec.decodeImage(bytes, *image);
}

int ScreenWalk::redPixels(const bamboo::Image& img, float x0, float y0, float x1, float y1) {
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    // The larger ratio makes the design area cover the whole frame, centred, with any excess cut
    // off at the edges.
    const float view = std::max(w / 640, h / 1136);
    int n = 0;
    // Steps are design units, ends included, so the result counts samples and not image pixels: a
    // box of 80 x 30 units takes 81 * 31 = 2511.
    for (float y = y0; y <= y1; y += 1)
        for (float x = x0; x <= x1; x += 1) {
            const int px = static_cast<int>((w - 640 * view) / 2 + x * view);
            // Script y grows upwards and image rows downwards: at 640x1136, y 740 is row 396. y 0
            // gives row 1136, just outside, which the next check skips.
            const int py = static_cast<int>(h - ((h - 1136 * view) / 2 + y * view));
            if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
            const uint8_t* p = img.pixel(px, py);
            if (p[0] > 150 && p[1] < 80 && p[2] < 80) ++n;
        }
    return n;
}
