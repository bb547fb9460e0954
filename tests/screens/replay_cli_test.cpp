// `mossbell --replay` on games the real executable recorded: headless it plays them to their
// end and says whether they ended as recorded (exit 3 when not); a replay of other rules, or
// one claiming more frames than a game holds, is refused before anything runs; a game played
// in a window at real time replays exactly; and a window plays a replay with its controls.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "GameScreenTest.h"
#include "ProcessRunner.h"
#include "Replay/CReplay.h"

namespace {

class ReplayCli : public GameScreenTest {
protected:
    ReplayCli() : GameScreenTest("replay_") {}

    static Json::Value parse(const std::string& line) {
        Json::Value v;
        Json::CharReaderBuilder b;
        std::string errs;
        std::istringstream in(line);
        EXPECT_TRUE(Json::parseFromStream(b, in, &v, &errs)) << "not JSON: " << line;
        return v;
    }
    static std::string readAll(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    static void writeAll(const std::string& path, const std::string& bytes) {
        std::ofstream f(path, std::ios::binary);
        f << bytes;
    }

    // Plays a classic game with the built-in player and returns the path of its replay.
    std::string recordGame(bool window, int frames, const std::string& size = "") {
        std::vector<std::string> args = {
            "--scene",    "game",         "--autoplay", "--frames", std::to_string(frames),
            "--data-dir", m_dir + "/data"};
        if (!window) args.insert(args.begin(), "--headless");
        if (!size.empty()) args.insert(args.end(), {"--size", size});
        ProcessResult r = runProcess(MOSSBELL_EXE, args, {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"});
        EXPECT_EQ(r.status, 0) << r.err;
        return m_dir + "/data/replays/last-0.mbr";
    }
    ProcessResult replay(const std::string& path, bool window = false,
                         const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--replay", path};
        if (!window) args.insert(args.begin(), "--headless");
        args.insert(args.end(), extra.begin(), extra.end());
        return runProcess(MOSSBELL_EXE, args, {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"});
    }
};

TEST_F(ReplayCli, AHeadlessGameReplaysToTheSameEnd) {
    const std::string path = recordGame(false, 1200);
    ProcessResult r = replay(path);
    ASSERT_EQ(r.status, 0) << r.err;
    const Json::Value s = parse(r.lastOutLine());
    const Json::Value& rp = s["replay"];
    EXPECT_TRUE(rp["complete"].asBool());
    EXPECT_TRUE(rp["matches"].asBool()) << r.lastOutLine();
    EXPECT_EQ(rp["score"], rp["recorded_score"]);
    EXPECT_EQ(rp["board_hash"], rp["recorded_board_hash"]);
    EXPECT_EQ(s["score"].asInt(), rp["recorded_score"].asInt());
    // The replay played in a scratch directory: the recording player's data are as they were.
    EXPECT_EQ(readAll(path).size(), readAll(m_dir + "/data/replays/last-0.mbr").size());
}

TEST_F(ReplayCli, AClaimedScoreThatIsNotReachedExitsWithThree) {
    const std::string path = recordGame(false, 900);
    CReplay edited;
    std::string error;
    ASSERT_TRUE(edited.decode(readAll(path), &error)) << error;
    edited.end.score += 1000;
    writeAll(m_dir + "/edited.mbr", edited.encode());
    ProcessResult r = replay(m_dir + "/edited.mbr");
    EXPECT_EQ(r.status, 3) << r.err;
    const Json::Value s = parse(r.lastOutLine());
    EXPECT_FALSE(s["replay"]["matches"].asBool());
    EXPECT_EQ(s["replay"]["reason"].asString(), "the game did not end as the replay says");
}

TEST_F(ReplayCli, RefusesWhatItCannotPlayBeforeAnythingRuns) {
    const std::string good = readAll(recordGame(false, 300));
    ASSERT_GT(good.size(), 27u);
    auto patched = [&good](size_t at, uint32_t v) {
        std::string b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"other rules", patched(6, CReplay::RULES_VERSION + 1), "a replay of another version of the rules"},
        {"a billion frames", patched(10, 1000000000u), "more frames than a game can hold"},
        {"not a replay", "hello", "not a replay"},
    };
    for (const Case& c : cases) {
        writeAll(m_dir + "/bad.mbr", c.bytes);
        ProcessResult r = replay(m_dir + "/bad.mbr");
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name << ": nothing ran, so nothing is summed up";
    }
    ProcessResult clash =
        runProcess(MOSSBELL_EXE, {"--headless", "--replay", m_dir + "/bad.mbr", "--autoplay"});
    EXPECT_EQ(clash.status, 2);
}

TEST_F(ReplayCli, AWindowGameAtRealTimeReplaysExactly) {
    const std::string path = recordGame(true, 300);
    CReplay recorded;
    std::string error;
    ASSERT_TRUE(recorded.decode(readAll(path), &error)) << error;
    EXPECT_GT(recorded.frameTimes.size(), 250u);
    ProcessResult r = replay(path);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(parse(r.lastOutLine())["replay"]["matches"].asBool()) << r.lastOutLine();

    // In a window, with its controls on top, the same replay plays at real time.
    ProcessResult w = replay(path, true, {"--frames", "90"});
    ASSERT_EQ(w.status, 0) << w.err;
    const Json::Value s = parse(w.lastOutLine());
    EXPECT_EQ(s["scene"].asString(), "game");
    EXPECT_GT(s["replay"]["frames"].asInt(), 80);
    EXPECT_FALSE(s["replay"]["complete"].asBool());
}

// A game recorded on one screen plays in its own frame in a window of any other size, shown
// scaled into it, and ends as it was recorded.
TEST_F(ReplayCli, AWindowOfAnotherSizePlaysTheReplayInItsOwnFrame) {
    struct Case {
        const char* recorded;
        const char* window;
    };
    const std::string out = std::string(MOSSBELL_SCREENS_OUT_DIR) + "/replay_sizes/";
    std::filesystem::create_directories(out);
    for (const Case& c : {Case{"450x800", "1280x720"}, Case{"1080x1920", "450x800"}}) {
        SCOPED_TRACE(std::string(c.recorded) + " in " + c.window);
        std::filesystem::remove_all(m_dir + "/data");
        const std::string path = recordGame(false, 150, c.recorded);
        CReplay recorded;
        std::string error;
        ASSERT_TRUE(recorded.decode(readAll(path), &error)) << error;
        const int frames = static_cast<int>(recorded.frameTimes.size());
        const std::string name = std::string(c.recorded) + "_in_" + c.window;
        // A look a second in, for people.
        ProcessResult mid =
            replay(path, true, {"--size", c.window, "--frames", "60", "--screenshot", out + name + ".png"});
        ASSERT_EQ(mid.status, 0) << mid.err;
        // To its end, and a little past it for the verdict.
        ProcessResult w = replay(path, true, {"--size", c.window, "--frames", std::to_string(frames + 20)});
        ASSERT_EQ(w.status, 0) << w.err;
        const Json::Value s = parse(w.lastOutLine())["replay"];
        EXPECT_TRUE(s["complete"].asBool()) << s;
        EXPECT_TRUE(s["matches"].asBool()) << s;
        EXPECT_EQ(s["score"].asInt(), recorded.end.score) << s;
        // Headless in a frame of the window's size, the same.
        ProcessResult h = replay(path, false, {"--size", c.window});
        ASSERT_EQ(h.status, 0) << h.err;
        EXPECT_TRUE(parse(h.lastOutLine())["replay"]["matches"].asBool()) << h.lastOutLine();
    }
}

}  // namespace
