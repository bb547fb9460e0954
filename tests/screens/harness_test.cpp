// The desktop executable as a whole process: the headless summary, screenshots, scripts, the
// refusals of bad input (exit status 2 before any frame runs) and the window backend under
// SDL's dummy video driver.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../unit/small_disk_fixture.h"
#include "ChildProcess.h"
#include "Data/CGameData.h"
#include "ProcessRunner.h"
#include "bamboo/backend/Backend.h"
#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/core/FileUtils.h"

namespace {

// Each test starts the built executable through mossbell() and judges it from outside, by its exit
// status, its two output streams and the files it leaves. SetUp first gives the test a folder of
// its own, and the scripts, screenshots and data directory of its runs go there. A script must be
// written with writeFile before the run that names it. The summary is the last output line, read
// by parseJson, and pictures are decoded by loadPng so that single pixels can be checked.
const std::string kOut = MOSSBELL_SCREENS_OUT_DIR;

class HarnessRun : public ::testing::Test {
protected:
    // mkdir makes one level only, so the root comes before the test's folder. Its result is not
    // checked, so a folder left by an earlier run is simply used again.
    void SetUp() override {
        ::mkdir(kOut.c_str(), 0755);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        // "ScriptTouchesAreDesignPoints/short" becomes "ScriptTouchesAreDesignPoints_short"; with
        // the slash kept, mkdir would need a parent folder that nobody made.
        std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests
        m_dir = kOut + "/" + name;
        ::mkdir(m_dir.c_str(), 0755);
    }

    // Runs mossbell with its own data directory, so nothing lands in $HOME.
    ProcessResult mossbell(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        // Added to every command line, the refused ones included. Runs within one test share the
        // same data directory, so a later run finds what an earlier one saved.
        args.push_back("--data-dir");
        args.push_back(m_dir + "/data");
        return runProcess(MOSSBELL_EXE, args, env);
    }

    // Binary mode keeps control characters and line ends as given. The temporary stream closes at
    // the end of its statement, so the file is complete before a process reads it.
    std::string writeFile(const std::string& name, const std::string& text) {
        std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // EXPECT, because ASSERT cannot be used in a function that returns a value: after bad JSON the
    // test is marked failed but carries on with whatever was parsed.
    static Json::Value parseJson(const std::string& line) {
        Json::Value v;
        Json::CharReaderBuilder b;
        std::string errs;
        std::istringstream in(line);
        EXPECT_TRUE(Json::parseFromStream(b, in, &v, &errs)) << "not JSON: " << line << "\n" << errs;
        return v;
    }

    // The 1 x 1 headless backend serves only as the PNG decoder. False means the file could not be
    // opened or decoded; callers assert on the result before they touch a pixel.
    static bool loadPng(const std::string& path, bamboo::Image* image) {
        std::ifstream f(path, std::ios::binary);
        if (!f) return false;
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        bamboo::HeadlessBackend codec(1, 1, false);
        return codec.decodeImage(bytes, *image);
    }

    static bool fileExists(const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }

    // This test's folder, without a trailing slash; set in SetUp, so it is empty before that.
    std::string m_dir;
};

TEST_F(HarnessRun, HeadlessPrintsTheSummaryAsItsLastLine) {
    ProcessResult r = mossbell({"--headless", "--frames", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json::Value s = parseJson(r.lastOutLine());
    ASSERT_TRUE(s.isObject());
    // Presence is checked first because JsonCpp reads an absent member as null and null as 0, so a
    // summary without missing_frames would otherwise pass the check for 0 below.
    for (const char* member : {"frames", "scene", "draw_calls", "missing_frames", "live_nodes", "elapsed"})
        EXPECT_TRUE(s.isMember(member)) << member << " missing from " << r.lastOutLine();
    EXPECT_EQ(s["frames"].asInt(), 5);
    EXPECT_EQ(s["scene"].asString(), "loading");
    EXPECT_GE(s["draw_calls"].asInt(), 1);  // the background is drawn
    EXPECT_EQ(s["missing_frames"].asInt(), 0);
    EXPECT_GT(s["live_nodes"].asInt(), 0);
    // Without --dt a frame lasts 1/60 s, so five make about 0.0833 s; the tolerance takes up
    // rounding.
    EXPECT_NEAR(s["elapsed"].asDouble(), 5 / 60.0, 1e-5);
}

TEST_F(HarnessRun, SceneWallTimeCountsFromTheProcessStart) {
    // Loading hands over to the next screen after its stages; the figure is that screen's.
    auto before = std::chrono::steady_clock::now();
    // 45 frames must be enough to get past loading; the assertion on the scene below stops the
    // test if they are not.
    ProcessResult r = mossbell({"--headless", "--frames", "45"});
    // Measured around the whole child process, start and exit included, so it is an upper bound
    // for the time the child reports.
    double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    ASSERT_EQ(r.status, 0) << r.err;
    Json::Value s = parseJson(r.lastOutLine());
    ASSERT_NE(s["scene"].asString(), "loading") << r.lastOutLine();
    double sceneMs = s["scene_wall_ms"].asDouble();
    EXPECT_GT(sceneMs, 0);
    // Within the run as this test saw it, give or take the kernel's 10 ms start-time tick.
    EXPECT_LT(sceneMs, wallMs + 10) << r.lastOutLine();
}

TEST_F(HarnessRun, FixedFrameTimeSetsTheSimulatedTime) {
    ProcessResult r = mossbell({"--headless", "--frames", "4", "--dt", "0.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 4 frames of 0.5 s give 2.0, which binary floating point holds exactly, so no tolerance is
    // needed.
    EXPECT_DOUBLE_EQ(parseJson(r.lastOutLine())["elapsed"].asDouble(), 2.0);
}

TEST_F(HarnessRun, ScreenshotHasTheRequestedSizeAndTheScene) {
    std::string png = m_dir + "/out.png";
    ProcessResult r = mossbell({"--headless", "--frames", "3", "--size", "320x568", "--screenshot", png});
    ASSERT_EQ(r.status, 0) << r.err;
    bamboo::Image image;
    ASSERT_TRUE(loadPng(png, &image)) << png;
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 568);
    // The loading screen at half size: sky near the top, the bar's dark background where the
    // layout puts it.
    const uint8_t* sky = image.pixel(160, 100);
    // Blue must clearly exceed red, which a black, white or grey picture would fail.
    EXPECT_GT(sky[2], sky[0] + 30);
    // Rows count from the top: (160, 359) here is (320, 718) in a 640 x 1136 frame.
    const uint8_t* bar = image.pixel(160, 359);
    EXPECT_LT(bar[0], 120);
    EXPECT_LT(bar[1], 120);
    EXPECT_LT(bar[2], 120);
}

TEST_F(HarnessRun, UnwritableScreenshotFails) {
    ProcessResult r = mossbell({"--headless", "--frames", "1", "--screenshot", m_dir + "/no/such/dir/x.png"});
    // Status 1, not 2: the command line is valid and the failure comes from writing the file.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("x.png"), std::string::npos) << r.err;
}

TEST_F(HarnessRun, ASecondCopyOnTheSameDataDirectoryEnds) {
    ChildProcess first;
    // The log is appended to: an earlier run's lines must not pass for this start-up.
    std::remove((m_dir + "/first.log").c_str());
    ASSERT_TRUE(first.launch(
        {MOSSBELL_EXE, "--headless", "--realtime", "--frames", "100000", "--data-dir", m_dir + "/data"},
        m_dir + "/first.log"));
    // The game is started, so its lock is held, once the start-up has been logged.
    ASSERT_TRUE(
        first.waitUntil([&] { return first.log().find("content scale factor") != std::string::npos; }, 30))
        << first.log();
    ProcessResult second = mossbell({"--headless", "--frames", "3"});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
    EXPECT_EQ(second.out, "");  // it ended before running a frame
    first.stop(SIGTERM);
    // The lock goes with the process.
    EXPECT_EQ(mossbell({"--headless", "--frames", "3"}).status, 0);
}

// On a read-only data directory the game still runs, holds the first-start gift in memory and
// tells the player that the progress cannot be saved, over the menu the help screen returns to.
TEST_F(HarnessRun, AReadOnlyDataDirectoryIsToldToThePlayer) {
    SmallDisk disk;
    MOSSBELL_MOUNT_OR_SKIP(disk, 64 * 1024);
    ASSERT_TRUE(disk.setReadOnly(true));
    // The help screen's return button (Back would close the notice first, as it closes any
    // dialog on top).
    const std::string script =
        writeFile("ro.txt", "100 down 0 60 135\n102 up 0 60 135\n160 summary\n161 quit\n");
    ProcessResult r = runProcess(
        MOSSBELL_EXE, {"--headless", "--lang", "en", "--script", script, "--data-dir", disk.dir()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Read-only file system"), std::string::npos) << r.err;
    // The summary line of frame 160 (the last line is the one after quit).
    std::istringstream lines(r.out);
    Json::Value at160;
    for (std::string line; std::getline(lines, line);)
        if (line.find("\"overlays\"") != std::string::npos &&
            line.find("\"main_menu\"") != std::string::npos) {
            at160 = parseJson(line);
            break;
        }
    EXPECT_EQ(at160["overlays"], parseJson("[\"save_failed\"]")) << r.out;
    EXPECT_EQ(at160["coins"].asInt(), 300) << r.out;
}

TEST_F(HarnessRun, AScreenshotOnAFullDiskFails) {
    ProcessResult r = mossbell({"--headless", "--frames", "1", "--screenshot", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << r.err;
}

TEST_F(HarnessRun, ScriptRunsUntilItsLastEventAndTakesScreenshots) {
    std::string shot = m_dir + "/frame3.png";
    std::string script = writeFile("walk.txt",
                                   "# tap the middle, go away and come back\n"
                                   "1 down 0 320 568\n"
                                   "2 up 0 320 568\n"
                                   "3 screenshot " +
                                       shot +
                                       "\n"
                                       "4 background\n"
                                       "6 foreground\n"
                                       "9 back\n");
    // No --frames here: the script's last event bounds the run. Frames count from 0, so 0 to 8 are
    // the nine completed ones.
    ProcessResult r = mossbell({"--headless", "--script", script});
    ASSERT_EQ(r.status, 0) << r.err;
    // Back on the loading screen ends the game within frame 9, so that frame is not completed.
    EXPECT_EQ(parseJson(r.lastOutLine())["frames"].asInt(), 9);
    bamboo::Image image;
    ASSERT_TRUE(loadPng(shot, &image));
    // Without --size the frame is 640 x 1136.
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 1136);
}

// The pause button sits at design point (60, 920) at every aspect; a scripted tap there pauses
// the game, so the board and the score stand still from then on.
class HarnessAspect : public HarnessRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(HarnessAspect, ScriptTouchesAreDesignPoints) {
    std::string script = writeFile("pause.txt", "20 down 0 60 920\n21 up 0 60 920\n");
    // Plays the same script for a given number of frames. The tap is over by frame 21, so both
    // runs end after it.
    auto run = [&](const char* frames) {
        ProcessResult r = mossbell(
            {"--headless", "--scene", "game", "--size", GetParam(), "--frames", frames, "--script", script});
        EXPECT_EQ(r.status, 0) << r.err;
        return parseJson(r.lastOutLine());
    };
    Json::Value early = run("40"), late = run("900");
    // Without this, two summaries lacking a board would compare equal as null and the test would
    // prove nothing.
    ASSERT_TRUE(early.isMember("board")) << early;
    // Unpaused, 15 s of play clear groups and raise rows (the recorded game scores 2000 by 10 s).
    EXPECT_EQ(late["board"], early["board"]);
    EXPECT_EQ(late["score"].asInt(), early["score"].asInt());
}

INSTANTIATE_TEST_SUITE_P(Frames, HarnessAspect, ::testing::Values("640x1136", "640x960"),
                         [](const auto& info) {
                             // Converted to std::string because == on two const char* compares
                             // addresses, not text.
                             return std::string(info.param) == "640x960" ? "short" : "design";
                         });

TEST_F(HarnessRun, ScriptQuitEndsTheRunEarly) {
    std::string script = writeFile("quit.txt", "7 quit\n");
    ProcessResult r = mossbell({"--headless", "--frames", "100", "--script", script});
    ASSERT_EQ(r.status, 0) << r.err;
    Json::Value s = parseJson(r.lastOutLine());
    // The quit comes before frame 7 completes, which leaves frames 0 to 6.
    EXPECT_EQ(s["frames"].asInt(), 7);
    EXPECT_EQ(s["scene"].asString(), "loading");
}

// One bad command line and a piece of text that its error message must contain.
struct Refusal {
    std::vector<std::string> args;
    const char* mention;
};

class HarnessRefusal : public HarnessRun, public ::testing::WithParamInterface<Refusal> {};

TEST_P(HarnessRefusal, ExitsWithStatusTwoBeforeAnyFrame) {
    ProcessResult r = mossbell(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().mention), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");  // no summary: nothing ran
}

// " 5" is listed because common number parsers skip leading blanks and would accept it.
// "--headless" alone has neither a frame count nor a script to end it.
INSTANTIATE_TEST_SUITE_P(
    BadInput, HarnessRefusal,
    ::testing::Values(
        Refusal{{"--headless", "--frames", "1", "--bogus"}, "unknown option '--bogus'"},
        Refusal{{"--headless", "--frames", "soon"}, "--frames"},
        Refusal{{"--headless", "--frames", " 5"}, "--frames"},
        Refusal{{"--headless"}, "--headless needs --frames"},
        Refusal{{"--headless", "--frames", "1", "--scene", "nosuch"}, "known scenes: "},
        Refusal{{"--headless", "--frames", "1", "--resources", "/nonexistent/res"}, "/nonexistent/res"},
        Refusal{{"--headless", "--frames", "1", "--script", "/nonexistent/s.txt"}, "/nonexistent/s.txt"}));

TEST_F(HarnessRun, VersusModeBuildsTheVersusGame) {
    ProcessResult r = mossbell({"--headless", "--frames", "5", "--scene", "game", "--mode", "versus"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json::Value summary = parseJson(r.lastOutLine());
    EXPECT_EQ(summary["scene"].asString(), "game");
    // The scene is plainly "game" in this mode too, so this member is what shows that --mode took
    // effect.
    EXPECT_EQ(summary["mode"].asString(), "versus");
    EXPECT_EQ(summary["missing_frames"].asInt(), 0);
}

TEST_F(HarnessRun, ScriptLinesOfOnlyFormFeedsOrReturnsAreBlankAndHexPointsAreRefused) {
    std::string blank = writeFile("blank.txt", "\f\n\v\n\r\n3 back\n");
    ProcessResult r = mossbell({"--headless", "--frames", "5", "--script", blank});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string hex = writeFile("hex.txt", "\f\n1 down 0 0x10 5\n");
    r = mossbell({"--headless", "--frames", "5", "--script", hex});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("hex.txt:2:"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(HarnessRun, BadScriptLineIsNamedAndNothingRuns) {
    std::string script = writeFile("bad.txt", "0 down 0 1 2\n# fine so far\n5 jump 0 1 2\n");
    ProcessResult r = mossbell({"--headless", "--frames", "10", "--script", script});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("bad.txt:3: unknown event 'jump'"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// `until` holds the events after it back until the summary says so, and `tap` presses a named
// button; the menu's rank button asks a player without a name for one.
TEST_F(HarnessRun, UntilWaitsForTheSummaryAndTapPressesANamedButton) {
    std::string script = writeFile("rank.txt",
                                   "0 until scene main_menu 300\n0 tap mainmenu_rank\n"
                                   "2 until overlays [\"dialog\"] 60\n2 summary\n3 back\n");
    ProcessResult r = mossbell({"--headless", "--scene", "main_menu", "--script", script});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line, checkpoint;
    while (std::getline(lines, line))
        if (line.rfind("{", 0) == 0 && checkpoint.empty()) checkpoint = line;
    Json::Value mid = parseJson(checkpoint);
    EXPECT_EQ(mid["overlays"], parseJson("[\"dialog\"]")) << mid;
    // Back closes the dialog one frame after the checkpoint, and the run ends with that frame.
    Json::Value last = parseJson(r.lastOutLine());
    EXPECT_EQ(last["overlays"].size(), 0u) << last;
    EXPECT_EQ(last["frames"].asInt(), mid["frames"].asInt() + 1);
}

// What a script expects of the screen and never sees ends the run with status 4, the reason on
// standard error and the summary of where it stopped.
TEST_F(HarnessRun, AnUntilThatNeverHoldsOrATapOnNothingEndsWithStatusFour) {
    struct Case {
        const char* scene;
        const char* script;
        const char* error;
        long long frames;  // where the run stopped (-1: wherever the answer came)
    };
    // The about screen stays as it is (the main menu may open the help for a new player).
    const Case cases[] = {
        {"about", "2 until scene nowhere 30\n40 back\n",
         "s.txt:1: after 30 frames 'scene' is about, not nowhere", 32},
        {"about", "2 until no_such_key 1 5\n", "s.txt:1: after 5 frames 'no_such_key' is null, not 1", 7},
        // A member of a member: the versus members are there only in versus screens.
        {"about", "2 until versus.state 1 5\n", "s.txt:1: after 5 frames 'versus.state' is null, not 1", 7},
        {"about", "3 tap no_such_button\n",
         "s.txt:1: cannot tap at frame 3: no node named 'no_such_button' on screen", 3},
        // The global list, and its show-more button, are hidden while the local list shows.
        {"rank", "3 tap btn_showmore\n",
         "s.txt:1: cannot tap at frame 3: the node named 'btn_showmore' is hidden", 3},
        // Under the tip of a failed post the screen's buttons take no touches. Frames run
        // unpaced here, so the refused connection's answer may take thousands of them on a busy
        // machine; the wait ends as soon as it comes.
        {"rank", "0 until rank_waiting false 20000\n0 tap rank_global\n",
         "the node named 'rank_global' is a button whose menu takes no touches", -1},
    };
    // A player with a score to post, so that the rank screen tries.
    ::mkdir((m_dir + "/data").c_str(), 0755);
    bamboo::FileUtils::getInstance()->setWritablePath(m_dir + "/data/");
    CGameData::purgeSharedGameData();
    CGameData::sharedGameData()->setHighScore(300);
    CGameData::sharedGameData()->save();
    CGameData::purgeSharedGameData();
    bamboo::FileUtils::getInstance()->setWritablePath("");
    for (const Case& c : cases) {
        std::string script = writeFile("s.txt", c.script);
        // The rank screen posts nothing anywhere: nothing listens on port 1.
        ProcessResult r = mossbell({"--headless", "--scene", c.scene, "--script", script},
                                   {"MOSSBELL_RANK_SERVICE_HOST=127.0.0.1", "MOSSBELL_RANK_SERVICE_PORT=1"});
        EXPECT_EQ(r.status, 4) << c.script << r.err;
        EXPECT_NE(r.err.find(std::string("mossbell: ") + m_dir + "/s.txt:"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        Json::Value s = parseJson(r.lastOutLine());
        if (c.frames >= 0) {
            EXPECT_EQ(s["frames"].asInt64(), c.frames) << c.script << s;
        }
        EXPECT_EQ(s["scene"].asString(), c.scene);
    }
}

TEST_F(HarnessRun, WindowModeRunsUnderTheDummyDriverAndEndsAfterItsFrames) {
    std::string png = m_dir + "/window.png";
    ProcessResult r =
        mossbell({"--frames", "3", "--size", "200x300", "--screenshot", png}, {"SDL_VIDEODRIVER=dummy"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A window run with a frame count is a measurement: it ends with the summary too.
    Json::Value s = parseJson(r.lastOutLine());
    EXPECT_EQ(s["frames"].asInt(), 3);
    EXPECT_EQ(s["scene"].asString(), "loading");
    EXPECT_GT(s["scene_wall_ms"].asDouble(), 0);
    bamboo::Image image;
    ASSERT_TRUE(loadPng(png, &image)) << r.err;
    EXPECT_EQ(image.width, 200);
    EXPECT_EQ(image.height, 300);
    const uint8_t* p = image.pixel(100, 40);
    EXPECT_GT(p[2], p[0] + 30);  // the loading screen's sky
}

TEST_F(HarnessRun, WindowModeWithoutADisplayPointsToHeadless) {
    // The child must see neither an X11 nor a Wayland display, nor a chosen SDL driver; otherwise
    // a window could open and the error would never appear.
    ProcessResult r = mossbell({"--frames", "3"}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("mossbell: cannot open a display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

TEST_F(HarnessRun, VersionAndHelp) {
    ProcessResult v = mossbell({"--version"});
    EXPECT_EQ(v.status, 0);
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(v.out.rfind("mossbell ", 0), 0u) << v.out;
    ProcessResult h = mossbell({"--help"});
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("--script FILE"), std::string::npos);
    // The README documents the command line by quoting --help; keep them the same.
    std::ifstream readme(MOSSBELL_SOURCE_DIR "/README.md");
    std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
    // The whole help text must appear in the README byte for byte, so any change to --help needs
    // the same change there. The check for "--script FILE" above also rules out an empty help
    // text, which would be found in any file.
    EXPECT_NE(text.find(h.out), std::string::npos) << "README.md does not quote mossbell --help";
}

}  // namespace
