// The loading screen as the player sees it: the bar's background and the logo where the layout
// puts them at the phone sizes, the bar filling from the left, and a run that goes past loading
// to the next screen with every frame found.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessRunner.h"
#include "bamboo/backend/Backend.h"
#include "bamboo/backend/headless/HeadlessBackend.h"

namespace {

const std::string kOut = MOSSBELL_SCREENS_OUT_DIR;

class LoadingScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(kOut.c_str(), 0755);
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_dir = kOut + "/loading_" + name;
        ::mkdir(m_dir.c_str(), 0755);
        // Each test starts as a new device, whatever an earlier run left.
        std::system(("rm -rf '" + m_dir + "/data'").c_str());
    }

    ProcessResult mossbell(std::vector<std::string> args) {
        args.push_back("--data-dir");
        args.push_back(m_dir + "/data");
        return runProcess(MOSSBELL_EXE, args);
    }

    // Runs `frames` headless frames and returns the summary; the last frame goes to `png`.
    Json::Value run(int frames, const std::string& size, const std::string& lang,
                    const std::string& png = "") {
        std::vector<std::string> args = {"--headless", "--frames", std::to_string(frames), "--size", size,
                                         "--lang",     lang};
        if (!png.empty()) {
            args.push_back("--screenshot");
            args.push_back(png);
        }
        ProcessResult r = mossbell(args);
        EXPECT_EQ(r.status, 0) << r.err;
        Json::Value v;
        Json::CharReaderBuilder b;
        std::string errs;
        std::istringstream in(r.lastOutLine());
        EXPECT_TRUE(Json::parseFromStream(b, in, &v, &errs)) << r.out;
        return v;
    }

    static bool loadPng(const std::string& path, bamboo::Image* image) {
        std::ifstream f(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        bamboo::HeadlessBackend codec(1, 1, false);
        return !bytes.empty() && codec.decodeImage(bytes, *image);
    }

    std::string m_dir;
};

struct Rgb {
    int r, g, b;
};

// The frame pixel showing design point (x, y) of a screen, placed the way every screen places
// it (y follows SCALE_Y / POSITION_SCALE) and mapped by the fill-the-screen policy.
Rgb designPixel(const bamboo::Image& img, float x, float y) {
    const float w = static_cast<float>(img.width), h = static_cast<float>(img.height);
    const float view = std::max(w / 640, h / 1136);
    const float px = (w - 640 * view) / 2 + x * view;
    const float py = h - ((h - 1136 * view) / 2 + y * (h / 1136) / (w / 640) * view);
    const uint8_t* p = img.pixel(static_cast<int>(px), static_cast<int>(py));
    return {p[0], p[1], p[2]};
}

bool dark(const Rgb& c) { return c.r < 120 && c.g < 120 && c.b < 120; }
bool golden(const Rgb& c) { return c.r > 200 && c.g > 150 && c.b < 150; }
std::string str(const Rgb& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Design points, with the screen's layer lifted by 88: the bar runs from x 126 at y 315 and is
// about 28 high; the logo's panda face is white at (320, 603).
constexpr float kLift = 88;
constexpr float kBarY = 315 + kLift + 12;
constexpr float kFaceX = 320, kFaceY = 603 + kLift;

struct ScreenSize {
    const char* size;
    const char* lang;
};

class LoadingScreenAt : public LoadingScreen, public ::testing::WithParamInterface<ScreenSize> {};

TEST_P(LoadingScreenAt, ShowsTheBarBackgroundAndTheLogo) {
    const std::string png = m_dir + "/start.png";
    Json::Value s = run(3, GetParam().size, GetParam().lang, png);
    EXPECT_EQ(s["scene"].asString(), "loading");
    EXPECT_EQ(s["missing_frames"].asInt(), 0);
    bamboo::Image img;
    ASSERT_TRUE(loadPng(png, &img)) << png;

    // The bar's background, empty: dark inside, the lighter scenery just beyond both ends.
    for (float x : {140.f, 320.f, 500.f}) EXPECT_TRUE(dark(designPixel(img, x, kBarY))) << x;
    for (float x : {110.f, 530.f}) EXPECT_FALSE(dark(designPixel(img, x, kBarY))) << x;
    Rgb face = designPixel(img, kFaceX, kFaceY);
    EXPECT_TRUE(face.r > 230 && face.g > 230 && face.b > 230) << str(face);
}

TEST_P(LoadingScreenAt, BarFillsFromTheLeft) {
    // 28 frames: the fourth stage (70 %) has run, the last one not yet.
    const std::string png = m_dir + "/seventy.png";
    Json::Value s = run(28, GetParam().size, GetParam().lang, png);
    EXPECT_EQ(s["scene"].asString(), "loading");
    bamboo::Image img;
    ASSERT_TRUE(loadPng(png, &img)) << png;
    for (float x : {140.f, 320.f}) {
        Rgb c = designPixel(img, x, kBarY);
        EXPECT_TRUE(golden(c)) << x << " " << str(c);
    }
    EXPECT_TRUE(dark(designPixel(img, 500, kBarY)));
}

INSTANTIATE_TEST_SUITE_P(Phones, LoadingScreenAt,
                         ::testing::Values(ScreenSize{"640x1136", "en"}, ScreenSize{"720x1280", "en"},
                                           ScreenSize{"720x1280", "zh"}),
                         [](const ::testing::TestParamInfo<ScreenSize>& i) {
                             return std::string(i.param.lang) + "_" + i.param.size;
                         });

// The scenes the executable knows, from its refusal of an unknown one.
std::vector<std::string> knownScenes(const ProcessResult& r) {
    const std::string marker = "known scenes: ";
    std::vector<std::string> out;
    size_t at = r.err.find(marker);
    if (at == std::string::npos) return out;
    std::string list = r.err.substr(at + marker.size());
    list = list.substr(0, list.find('\n'));
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');) {
        name.erase(0, name.find_first_not_of(' '));
        out.push_back(name);
    }
    return out;
}

TEST_F(LoadingScreen, RunGoesPastLoadingWithEveryFrameFound) {
    std::vector<std::string> known =
        knownScenes(mossbell({"--headless", "--frames", "1", "--scene", "nosuch"}));
    ASSERT_NE(std::find(known.begin(), known.end(), "loading"), known.end());
    auto has = [&](const char* n) { return std::find(known.begin(), known.end(), n) != known.end(); };
    // The menu when there is one, else the game; with neither the finished loading screen stays.
    const std::string next = has("main_menu") ? "main_menu" : has("game") ? "game" : "loading";
    // The menu's first visit on a new device opens the help screen over it.
    const std::string first = next == "main_menu" && has("help") ? "help" : next;
    for (const char* lang : {"en", "zh"}) {
        Json::Value s = run(60, "640x1136", lang);
        EXPECT_EQ(s["scene"].asString(), std::string(lang) == "en" ? first : next) << lang;
        EXPECT_EQ(s["missing_frames"].asInt(), 0) << lang;
    }
}

}  // namespace
