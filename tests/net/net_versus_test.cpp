// Versus matches across real (if virtual) networks: the server and two game clients each in a
// network namespace of their own, every client's link delayed, lossy or cut as a phone's is.
// The clients are the real game, headless at wall-clock pace, walked into the versus lobby by a
// script while the built-in player makes the moves; each run waits on what its summary says and
// ends once the match has ended for it.
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "Data/CGameData.h"
#include "NetRig.h"
#include "SavedPlayer.h"
#include "ScriptSteps.h"
#include "bamboo/core/FileUtils.h"

namespace {

const char* const VERSUS_PORT = "53777";
// The most frames (1/60 s each) a client waits for the lobby, a rival or its match's end: a
// minute, past the longest match and cut here; a run that never gets there ends with status 4.
constexpr int MATCH_FRAMES = 3600;

// How a client's run ends.
enum class Ending {
    RESULT,  // the game over with the match's result from the server
    MENU,    // back on the main menu after its match
};

struct Player {
    std::string name, dir;
    ProcessResult run;
    Json::Value summary;
};

class NetVersus : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = NetRig::unavailableReason();
        if (!why.empty()) GTEST_SKIP() << "no network rig here: " << why;
        char dir[] = "/tmp/mossbell-netvs-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_dir = dir;
    }
    void TearDown() override {
        server.stop(SIGKILL);
        rig.reset();
        if (!m_dir.empty() && !HasFailure()) runProcess("/bin/rm", {"-rf", m_dir});
    }

    void makeRig(const NetRig::Link& link) {
        rig = std::make_unique<NetRig>(2, link);
        ASSERT_EQ(rig->error(), "");
    }
    // The real server on the server host, with a short match and no practice rival.
    void startServer(int matchSeconds, const std::string& log = "server.log") {
        const std::vector<std::string> argv =
            rig->onServer({MOSSBELL_SERVER_PATH, "--bind", NetRig::serverAddress(), "--versus-port",
                           VERSUS_PORT, "--rank-port", "0", "--data-dir", m_dir, "--threads", "2",
                           "--match-seconds", std::to_string(matchSeconds), "--practice-after", "0"});
        ASSERT_TRUE(server.launch(argv, m_dir + "/" + log));
        ASSERT_TRUE(server.waitUntil(
            [this] { return server.log().find("mossbell-server running") != std::string::npos; }, 30))
            << server.log();
    }
    // A player with a name and 100 coins, past the first start, in its own folder.
    Player player(const std::string& name) {
        Player p;
        p.name = name;
        p.dir = m_dir + "/" + name;
        runProcess("/bin/mkdir", {"-p", p.dir + "/data"});
        saveNamedPlayer(p.dir + "/data", name, 100);
        return p;
    }
    // Into the lobby, ready once a rival is seated, and the built-in player plays until the
    // match has ended as `ending` says.
    void play(int client, Player* p, Ending ending) {
        ScriptSteps s;
        s.until("scene", "main_menu").tap("mainmenu_fight").until("scene", "versus_lobby", MATCH_FRAMES);
        s.until("versus.state", "1", MATCH_FRAMES).until("overlays", "[]").tap("challenge_startfight");
        s.until("scene", "game", MATCH_FRAMES);
        if (ending == Ending::RESULT)
            s.until("game_over", "true", MATCH_FRAMES).until("versus.state", "5");
        else
            s.until("scene", "main_menu", MATCH_FRAMES);
        s.line("screenshot " + p->dir + "/result.png");
        const std::string script = p->dir + "/script.txt";
        std::ofstream(script) << s.str();
        p->run = rig->runOnClient(
            client,
            {MOSSBELL_EXE, "--headless", "--realtime", "--autoplay", "--scene", "main_menu", "--data-dir",
             p->dir + "/data", "--script", script},
            {"SDL_AUDIODRIVER=dummy", "MOSSBELL_VERSUS_SERVER_IP=" + NetRig::serverAddress(),
             std::string("MOSSBELL_VERSUS_SERVER_PORT=") + VERSUS_PORT, "MOSSBELL_AUTOPLAY_INTERVAL=0.3"});
        std::ofstream(p->dir + "/log.txt") << p->run.err;
        Json::CharReaderBuilder builder;
        std::string errs;
        std::istringstream last(p->run.lastOutLine());
        Json::parseFromStream(builder, last, &p->summary, &errs);
    }
    // Both clients play at once; `during` runs beside them (a cut, a restart).
    void playBoth(Player* a, Player* b, Ending ending, const std::function<void()>& during = {}) {
        std::thread ta([&] { play(0, a, ending); }), tb([&] { play(1, b, ending); });
        if (during) during();
        ta.join();
        tb.join();
    }
    static bool overlay(const Json::Value& s, const std::string& name) {
        for (const Json::Value& o : s["overlays"])
            if (o.asString() == name) return true;
        return false;
    }
    // Both finished one match and agree on its points; at most one was paid the win.
    static void expectAgreedResult(const Player& a, const Player& b) {
        for (const Player* p : {&a, &b}) {
            ASSERT_EQ(p->run.status, 0) << p->name << "\n" << p->run.err;
            ASSERT_TRUE(p->summary.isMember("versus")) << p->name << " " << p->summary;
            EXPECT_EQ(p->summary["versus"]["state"].asInt(), 5) << p->name << " " << p->summary;
            EXPECT_TRUE(overlay(p->summary, "game_over")) << p->name << " " << p->summary;
        }
        const Json::Value &va = a.summary["versus"], &vb = b.summary["versus"];
        EXPECT_EQ(va["self_points"], vb["rival_points"]) << va << vb;
        EXPECT_EQ(va["rival_points"], vb["self_points"]) << va << vb;
        EXPECT_GT(va["self_points"].asInt() + vb["self_points"].asInt(), 0) << "nobody scored";
        const int paid = (a.summary["coins"].asInt() - 100) + (b.summary["coins"].asInt() - 100);
        EXPECT_LE(paid, 10) << "both were paid the win";
    }

    std::unique_ptr<NetRig> rig;
    ChildProcess server;
    std::string m_dir;
};

// A phone on a slow mobile link: 80 ms (± 20) each way and 2 % of packets lost on both
// clients' links. TCP carries it; the match must end the same for both.
TEST_F(NetVersus, AMatchOverDelayedLossyLinksEndsTheSameForBoth) {
    makeRig({80, 20});
    ASSERT_TRUE(rig->setLoss(0, 2) && rig->setLoss(1, 2)) << rig->error();
    startServer(12);
    Player ann = player("Ann"), bo = player("Bo");
    playBoth(&ann, &bo, Ending::RESULT);
    expectAgreedResult(ann, bo);
}

// The rig itself: a cut link carries nothing, and carries again once restored.
TEST_F(NetVersus, ACutLinkCarriesNothingUntilRestored) {
    makeRig({0, 0});
    startServer(12);
    const std::vector<std::string> probe = {
        "/usr/bin/timeout", "2", "/bin/bash", "-c",
        "exec 3<>/dev/tcp/" + NetRig::serverAddress() + "/" + VERSUS_PORT};
    EXPECT_EQ(rig->runOnClient(0, probe).status, 0);
    ASSERT_TRUE(rig->setCut(0, true)) << rig->error();
    EXPECT_NE(rig->runOnClient(0, probe).status, 0) << "a cut link connected";
    EXPECT_EQ(rig->runOnClient(1, probe).status, 0) << "the other client's link was cut too";
    ASSERT_TRUE(rig->setCut(0, false)) << rig->error();
    EXPECT_EQ(rig->runOnClient(0, probe).status, 0);
}

// A cut far longer than any drop a match can bridge: the silent player forfeits, the rival is
// told it won and is paid, and the player who was cut off is neither shown a win nor paid.
TEST_F(NetVersus, ALinkCutForLongerThanTheSilenceLimitForfeitsTheMatch) {
    makeRig({80, 20});
    startServer(40);
    Player ann = player("Ann"), bo = player("Bo");
    // Well into the match (started within a few seconds), Ann's link goes dead for 25 s.
    playBoth(&ann, &bo, Ending::RESULT, [&] {
        std::this_thread::sleep_for(std::chrono::seconds(12));
        ASSERT_TRUE(rig->setCut(0, true)) << rig->error();
        std::this_thread::sleep_for(std::chrono::seconds(25));
        ASSERT_TRUE(rig->setCut(0, false)) << rig->error();
    });
    for (const Player* p : {&ann, &bo}) ASSERT_EQ(p->run.status, 0) << p->name << "\n" << p->run.err;
    const Json::Value& vb = bo.summary["versus"];
    ASSERT_TRUE(vb.isObject()) << bo.summary;
    EXPECT_EQ(vb["state"].asInt(), 5) << bo.summary;
    EXPECT_TRUE(overlay(bo.summary, "game_over")) << bo.summary;
    EXPECT_GT(vb["time_left"].asDouble(), 0) << "the forfeit came only with the clock's end";
    EXPECT_EQ(bo.summary["coins"].asInt(), 110) << "the rival of a forfeit wins";
    EXPECT_EQ(ann.summary["coins"].asInt(), 100) << "the one who was cut off was paid";
    const Json::Value& va = ann.summary["versus"];
    if (va.isObject() && va["state"].asInt() == 5) {
        EXPECT_LE(va["self_points"].asInt(), va["rival_points"].asInt()) << "the one cut off was shown a win";
    }
    // Back after the seat was given up, Ann is told how the match ended rather than left
    // waiting: her game is over with her forfeit's 0 against Bo's points.
    ASSERT_TRUE(va.isObject()) << ann.summary;
    EXPECT_EQ(va["state"].asInt(), 5) << ann.summary;
    EXPECT_TRUE(overlay(ann.summary, "game_over")) << ann.summary;
    EXPECT_EQ(va["self_points"].asInt(), 0) << ann.summary;
    EXPECT_EQ(va["rival_points"], vb["self_points"]) << va << vb;
    EXPECT_NE(ann.run.err.find("versus: resume ended with 2"), std::string::npos)
        << "the returning client was not told the match is over";
}

// A phone moving from Wi-Fi to mobile data: its connection is reset and there is no network
// for 5 s. The client gets back into its seat on its own; the match ends normally, the same
// for both, with the points Ann made before, during and after the gap.
TEST_F(NetVersus, AFiveSecondDropMidMatchIsBridgedAndThePointsKept) {
    makeRig({80, 20});
    startServer(25);
    Player ann = player("Ann"), bo = player("Bo");
    playBoth(&ann, &bo, Ending::RESULT, [&] {
        std::this_thread::sleep_for(std::chrono::seconds(14));
        ASSERT_TRUE(rig->setCut(0, true)) << rig->error();
        // Sockets killed where the phone is: the game sees its connection fail at once.
        rig->runOnClient(0, {"/usr/bin/ss", "-K", "dst", NetRig::serverAddress()});
        std::this_thread::sleep_for(std::chrono::seconds(5));
        ASSERT_TRUE(rig->setCut(0, false)) << rig->error();
    });
    expectAgreedResult(ann, bo);
    EXPECT_NE(ann.run.err.find("versus: resumed"), std::string::npos) << "no resume ran:\n" << ann.run.err;
    EXPECT_GT(ann.summary["versus"]["self_points"].asInt(), 0) << ann.summary;
}

// The server is killed and started again mid-match: both players are told that the match
// could not go on and are back on the main menu, instead of a board waiting for ever.
TEST_F(NetVersus, AServerRestartedMidMatchIsShownToBothPlayers) {
    makeRig({80, 20});
    startServer(40);
    Player ann = player("Ann"), bo = player("Bo");
    playBoth(&ann, &bo, Ending::MENU, [&] {
        std::this_thread::sleep_for(std::chrono::seconds(12));
        server.stop(SIGKILL);
        startServer(40, "server-again.log");
    });
    for (const Player* p : {&ann, &bo}) {
        ASSERT_EQ(p->run.status, 0) << p->name << "\n" << p->run.err;
        EXPECT_NE(p->run.err.find("versus: the match could not be resumed"), std::string::npos)
            << p->name << "\n"
            << p->run.err;
        EXPECT_EQ(p->summary["scene"].asString(), "main_menu") << p->name << " " << p->summary;
        EXPECT_EQ(p->summary["coins"].asInt(), 100) << p->name << " was paid for a match nobody finished";
    }
}

// Figures, outside CI (bench/net/run-net-figures): MOSSBELL_NET_MATCHES matches (default 20)
// under MOSSBELL_NET_CONDITION: "none", "loss" (2 % both links), "cut" (Ann's link cut for
// 5 s mid-match), "drop" (the same with her connection reset) or "relay" (versus_load, at
// MOSSBELL_VERSUS_LOAD, relaying scores between two players behind 80 ms links).
TEST_F(NetVersus, DISABLED_Figures) {
    const char* env = std::getenv("MOSSBELL_NET_CONDITION");
    const std::string condition = env ? env : "none";
    const int matches =
        std::getenv("MOSSBELL_NET_MATCHES") ? std::atoi(std::getenv("MOSSBELL_NET_MATCHES")) : 20;
    makeRig({80, 20});
    if (condition == "relay") {
        startServer(40);
        const char* load = std::getenv("MOSSBELL_VERSUS_LOAD");
        ASSERT_NE(load, nullptr) << "MOSSBELL_VERSUS_LOAD names versus_load";
        ProcessResult r = rig->runOnClient(0, {load, "--host", NetRig::serverAddress(), "--port", VERSUS_PORT,
                                               "--matches", "2", "--seconds", "20", "--rate", "10"});
        std::printf("relay at 80 ms +- 20 ms per link:\n%s%s", r.out.c_str(), r.err.c_str());
        return;
    }
    if (condition == "loss") {
        ASSERT_TRUE(rig->setLoss(0, 2) && rig->setLoss(1, 2)) << rig->error();
    }
    int completed = 0;
    std::vector<long> resumes;
    for (int i = 0; i < matches; ++i) {
        startServer(14, "server-" + std::to_string(i) + ".log");
        Player ann = player("Ann" + std::to_string(i)), bo = player("Bo" + std::to_string(i));
        playBoth(&ann, &bo, Ending::RESULT, [&] {
            if (condition != "cut" && condition != "drop") return;
            std::this_thread::sleep_for(std::chrono::seconds(12));
            ASSERT_TRUE(rig->setCut(0, true)) << rig->error();
            if (condition == "drop")
                rig->runOnClient(0, {"/usr/bin/ss", "-K", "dst", NetRig::serverAddress()});
            std::this_thread::sleep_for(std::chrono::seconds(5));
            ASSERT_TRUE(rig->setCut(0, false)) << rig->error();
        });
        const Json::Value &va = ann.summary["versus"], &vb = bo.summary["versus"];
        const bool ok = ann.run.status == 0 && bo.run.status == 0 && va.isObject() && vb.isObject() &&
                        va["state"].asInt() == 5 && vb["state"].asInt() == 5 &&
                        overlay(ann.summary, "game_over") && overlay(bo.summary, "game_over") &&
                        va["self_points"] == vb["rival_points"] && va["rival_points"] == vb["self_points"];
        completed += ok;
        // "resume ended with 1 after N tries, X ms": X counts from the drop, 5 s of it the cut.
        const std::string& log = ann.run.err;
        size_t at = log.find("versus: resume ended with 1");
        long ms = -1;
        if (at != std::string::npos) {
            size_t comma = log.find(", ", at);
            if (comma != std::string::npos) ms = std::atol(log.c_str() + comma + 2);
            resumes.push_back(ms - 5000);
        }
        std::printf("%s match %d: %s, Ann %d, Bo %d, resumed %ld ms after the link's return\n",
                    condition.c_str(), i + 1, ok ? "completed" : "NOT completed", va["self_points"].asInt(),
                    vb["self_points"].asInt(), ms < 0 ? -1 : ms - 5000);
        std::fflush(stdout);
        server.stop(SIGTERM);
    }
    std::sort(resumes.begin(), resumes.end());
    std::printf("%s: %d of %d matches completed", condition.c_str(), completed, matches);
    if (!resumes.empty())
        std::printf("; resumed after the link's return: median %ld ms, max %ld ms (%zu resumes)",
                    resumes[resumes.size() / 2], resumes.back(), resumes.size());
    std::printf("\n");
}

}  // namespace
