// The versus service inside the real mossbell-server, started by the test on free ports.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "TestClient.h"

namespace versus {
namespace {

// Sends the ready state for room 1 and returns without waiting for an answer; its effect shows in
// a later GAME_START.
void ready(TestClient& c) {
    CM_MESSAGE m = c.request(CHANGE_STATE);
    m.set_playstate(READY);
    m.mutable_room()->set_id(1);
    c.send(m);
}

// Seats a before b, readies both, and returns once each has seen GAME_START. The ASSERT_ macros
// need a void function, and a failed one leaves only this helper, not the test that called it.
void startMatch(TestClient& a, TestClient& b) {
    ASSERT_TRUE(a.joinTable());
    ASSERT_TRUE(b.joinTable());
    ready(a);
    ready(b);
    ASSERT_TRUE(a.await(GAME_START));
    ASSERT_TRUE(b.await(GAME_START));
}

TEST(VersusProcess, SigtermEndsTheRunningMatchTellsTheClientsAndExitsCleanly) {
    ServerProcess server({"--practice-after", "0"});
    ASSERT_TRUE(server.started()) << server.log();
    TestClient a("mossbell_1", server.versusPort()), b("mossbell_2", server.versusPort());
    startMatch(a, b);
    // The clients are read only after stop() returns, so the finish, the kick and the close must
    // have been sent by the server on its way out.
    EXPECT_EQ(server.stop(SIGTERM), 0) << server.log();
    for (TestClient* c : {&a, &b}) {
        EXPECT_TRUE(c->await(GAME_FINISH));
        EXPECT_TRUE(c->await(KICK_CLIENT));
        EXPECT_TRUE(c->closedByServer());
    }
}

TEST(VersusProcess, SigtermExitsCleanlyWhateverTheThreadCount) {
    // An accept is always waiting at shutdown, and with nobody connected the drain ends before
    // its cancelled handler runs; its connection's context used to be gone before it was let
    // go (the sanitizer build reports that as a failed exit).
    for (const char* threads : {"1", "2"}) {
        ServerProcess server({"--practice-after", "0", "--threads", threads});
        ASSERT_TRUE(server.started()) << server.log();
        EXPECT_EQ(server.stop(SIGTERM), 0) << "threads " << threads << "\n" << server.log();
    }
}

TEST(VersusProcess, AServerKilledMidMatchLeavesItsClientsWithAClosedConnection) {
    ServerProcess server({"--practice-after", "0"});
    ASSERT_TRUE(server.started()) << server.log();
    TestClient a("mossbell_1", server.versusPort()), b("mossbell_2", server.versusPort());
    startMatch(a, b);
    // SIGKILL cannot be caught, so no finish or kick can be expected here; the system closes the
    // sockets, and that is all the clients are asked about.
    server.stop(SIGKILL);
    EXPECT_TRUE(a.closedByServer());
    EXPECT_TRUE(b.closedByServer());
}

TEST(VersusProcess, MetricsCarryTheVersusFigures) {
    ServerProcess server({"--practice-after", "0"});
    ASSERT_TRUE(server.started()) << server.log();
    TestClient a("mossbell_1", server.versusPort()), b("mossbell_2", server.versusPort());
    startMatch(a, b);
    // Published twice a second; wait for the running match to show.
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text = server.metrics();
        if (text.find("mossbell_versus_matches_running 1") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(text.find("mossbell_versus_matches_running 1"), std::string::npos) << text;
    EXPECT_NE(text.find("mossbell_versus_connections 2"), std::string::npos) << text;
    EXPECT_NE(text.find("mossbell_versus_frames_in_total"), std::string::npos) << text;
    EXPECT_NE(text.find("mossbell_versus_kicks_total"), std::string::npos) << text;

    // Streams that are not the protocol are counted as they close, and logged.
    const std::string bad[] = {std::string("\x05garbage", 8), std::string("\x80\x80\x80\x01", 4),
                               std::string("\x02\x10\x07", 3)};
    for (const std::string& bytes : bad) {
        TestClient intruder("intruder", server.versusPort());
        intruder.sendRaw(bytes);
        EXPECT_TRUE(intruder.closedByServer());
    }
    for (int i = 0; i < 100; ++i) {
        text = server.metrics();
        if (text.find("mossbell_versus_malformed_total 3") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(text.find("mossbell_versus_malformed_total 3"), std::string::npos) << text;
    EXPECT_NE(server.log().find("for streams that are not the protocol"), std::string::npos) << server.log();
}

}  // namespace
}  // namespace versus

namespace versus {
namespace {

TEST(VersusProcess, ALonePlayerPlaysAWholeMatchAgainstThePracticeRival) {
    ServerProcess server({"--practice-after", "1", "--match-seconds", "12", "--practice-pace", "0.5"});
    ASSERT_TRUE(server.started()) << server.log();
    TestClient a("mossbell_1", server.versusPort());
    auto seated = a.joinTable();
    ASSERT_TRUE(seated);
    // A table of one shows that the rival is not seated yet; its arrival comes as ENTER_TABLE,
    // with two at the table.
    EXPECT_EQ(seated->table().clients_size(), 1);
    // Its heartbeat, as the game's, while it waits.
    a.send(a.request(PING));
    auto rival = a.await(ENTER_TABLE);
    ASSERT_TRUE(rival) << server.log();
    EXPECT_NE(rival->client().id(), "mossbell_1");
    EXPECT_EQ(rival->client().name(), "Practice rival");
    EXPECT_EQ(rival->table().clients_size(), 2);

    // Only a is readied by the test, so GAME_START also shows that the rival got ready by itself.
    ready(a);
    ASSERT_TRUE(a.await(GAME_START));
    int lastPoints = 0, points = 0, attacks = 0;
    std::optional<SM_MESSAGE> finish;
    auto pingAt = std::chrono::steady_clock::now();
    // Ends with finish set on GAME_FINISH, or with finish still empty when receive() yields
    // nothing, which the ASSERT after the loop reports.
    while (auto m = a.receive(std::chrono::seconds(30))) {
        if (std::chrono::steady_clock::now() > pingAt) {
            a.send(a.request(PING));
            // Counted from the previous due time, not from now, so a late message does not shift
            // the schedule: a ping due at 4 s but sent at 5 s is still followed by one due at 8 s.
            pingAt += std::chrono::seconds(4);
        }
        if (m->opcode() == SEND_POINT) {
            EXPECT_EQ(m->client().id(), rival->client().id());
            // Scores are running totals that may repeat but not drop: 10, 30, 30 passes, 30, 20
            // fails.
            EXPECT_GE(m->point(), lastPoints);
            lastPoints = m->point();
            ++points;
        } else if (m->opcode() == USE_PROP) {
            EXPECT_GE(m->data(), 4);
            EXPECT_LE(m->data(), 6);
            ++attacks;
        } else if (m->opcode() == FIGHT_COMPLETE && m->client().id() == rival->client().id()) {
            // The rival's closing total must equal the last score it announced; a's own
            // FIGHT_COMPLETE is passed over.
            EXPECT_EQ(m->point(), lastPoints);
        } else if (m->opcode() == GAME_FINISH) {
            finish = m;
            break;
        }
    }
    ASSERT_TRUE(finish) << server.log();
    EXPECT_GT(points, 1);
    EXPECT_GT(lastPoints, 0);
    EXPECT_GE(attacks, 1);

    // Retry meets the same rival, ready again.
    ready(a);
    // No second joinTable() is needed: both are still seated after the finish.
    EXPECT_TRUE(a.await(GAME_START));
}

}  // namespace
}  // namespace versus

namespace versus {
namespace {

TEST(VersusProcess, TenThousandIdleConnectionsDoNotDisturbAMatch) {
    const rlim_t wanted = 10000 + 200;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_max < wanted)
        GTEST_SKIP() << "the descriptor limit (" << files.rlim_max << ") is below " << wanted;
    // Raises the soft limit without ever lowering it: 1024 becomes 10200, 65536 stays. This comes
    // before the server starts because a child process inherits the limit and needs a descriptor
    // for its end of each connection.
    files.rlim_cur = std::max(files.rlim_cur, wanted);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);

    ServerProcess server({"--practice-after", "0", "--match-seconds", "10"});
    ASSERT_TRUE(server.started()) << server.log();
    TestClient a("mossbell_1", server.versusPort()), b("mossbell_2", server.versusPort());
    startMatch(a, b);
    std::vector<std::unique_ptr<TestClient>> idle;
    // These clients connect but never join a table; the vector keeps their sockets open until the
    // test ends.
    for (int i = 0; i < 10000; ++i) {
        idle.push_back(std::make_unique<TestClient>("idle", server.versusPort()));
        ASSERT_TRUE(idle.back()->connected()) << i;
    }
    // Each score, 10 to 50, must reach b before the next is sent, so a lost or reordered one fails
    // at its own step.
    for (int point = 10; point <= 50; point += 10) {
        CM_MESSAGE m = a.request(SEND_POINT);
        m.set_point(point);
        a.send(m);
        auto got = b.await(SEND_POINT);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->point(), point);
    }
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text = server.metrics();
        // The 10000 idle clients plus a and b.
        if (text.find("mossbell_versus_connections 10002") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(text.find("mossbell_versus_connections 10002"), std::string::npos) << text;
    auto finish = b.await(GAME_FINISH, std::chrono::seconds(60));
    ASSERT_TRUE(finish);
    EXPECT_TRUE(a.await(GAME_FINISH));
}

// The online list of a thousand players is the largest answer there is: connections asking for
// it as fast as they can neither slow a running match nor get more than their share.
TEST(VersusProcess, ConnectionsFloodingTheOnlineListDoNotSlowAMatch) {
    using namespace std::chrono;
    const rlim_t wanted = 1000 + 200;
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_max < wanted)
        GTEST_SKIP() << "the descriptor limit (" << files.rlim_max << ") is below " << wanted;
    files.rlim_cur = std::max(files.rlim_cur, wanted);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);

    ServerProcess server({"--practice-after", "0"});
    ASSERT_TRUE(server.started()) << server.log();
    TestClient a("mossbell_1", server.versusPort()), b("mossbell_2", server.versusPort());
    startMatch(a, b);
    std::vector<std::unique_ptr<TestClient>> crowd;
    for (int i = 0; i < 1000; ++i) {
        crowd.push_back(std::make_unique<TestClient>("crowd_" + std::to_string(i), server.versusPort()));
        crowd.back()->send(crowd.back()->request(PING));
    }
    for (auto& c : crowd) ASSERT_TRUE(c->await(PING));
    // The lists are a snapshot a moment old: once it shows the whole crowd, the flood begins.
    bool whole = false;
    for (int i = 0; i < 100 && !whole; ++i) {
        TestClient& probe = *crowd.back();
        probe.send(probe.request(GET_ONLINE_COUNT));
        auto answer = probe.await(GET_ONLINE_COUNT);
        whole = answer && answer->clients_size() == 1000;
    }
    ASSERT_TRUE(whole);

    const int FLOODERS = 16;
    // A second of the match's scores as they relay with nobody else asking, then three beside
    // the flood.
    auto relay = [&](seconds length) {
        std::vector<double> ms;
        auto until = steady_clock::now() + length;
        for (int i = 1; steady_clock::now() < until; ++i) {
            CM_MESSAGE points = a.request(SEND_POINT);
            points.set_point(i);
            auto sent = steady_clock::now();
            a.send(points);
            if (!b.await(SEND_POINT, seconds(5))) break;
            ms.push_back(duration<double, std::milli>(steady_clock::now() - sent).count());
            std::this_thread::sleep_for(milliseconds(2));
        }
        std::sort(ms.begin(), ms.end());
        return ms;
    };
    auto percentile99 = [](const std::vector<double>& ms) {
        return ms.empty() ? 0 : ms[ms.size() * 99 / 100];
    };
    std::vector<double> quiet = relay(seconds(1));
    std::atomic<bool> stop{false};
    std::atomic<int> full{0}, refused{0};
    std::vector<std::thread> flooders;
    for (int f = 0; f < FLOODERS; ++f) {
        flooders.emplace_back([&, f] {
            TestClient& c = *crowd[f];
            while (!stop) {
                for (int i = 0; i < 4; ++i) c.send(c.request(GET_ONLINE_COUNT));
                for (int i = 0; i < 4; ++i) {
                    auto answer = c.await(GET_ONLINE_COUNT, seconds(5));
                    if (!answer) return;
                    if (answer->opresult() == SUCCESS && answer->clients_size() == 1000)
                        ++full;
                    else
                        ++refused;
                }
            }
        });
    }
    std::vector<double> flooded = relay(seconds(3));
    stop = true;
    for (auto& t : flooders) t.join();
    ASSERT_GT(flooded.size(), 200u) << server.log();
    // On a machine busy with other work the quiet figure says what the scheduler alone costs.
    double quietP99 = percentile99(quiet), floodedP99 = percentile99(flooded);
    // The askers of this process share the machine's cores with the server and with other
    // tests, so the bound is for the fault itself: a list built under the lobby's lock cost the
    // relay tens of milliseconds. The figure at rest (well under 1 ms) is the bench's to show.
    const double allowedMs = 10.0 + 2 * quietP99;
    EXPECT_LT(floodedP99, allowedMs) << "quiet p99 " << quietP99 << " ms, slowest " << flooded.back()
                                     << " ms; answered " << full << ", refused " << refused;
    // Each asker had its burst and a few a second after it, all of them whole lists; the rest
    // of what it asked waited in its own connection.
    EXPECT_GT(full.load(), 16 * 10);
    EXPECT_LT(full.load(), 16 * (10 + 4 * 4));
    EXPECT_EQ(refused.load(), 0);
}

}  // namespace
}  // namespace versus

namespace versus {
namespace {

// Practice boards that misbehave, stood in for by small scripts: the server reaps them without
// waiting on them, kills those that do not end, and leaves nothing of theirs behind.
class PracticeWorkers : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/mossbell-workers-XXXXXX";
        ASSERT_TRUE(::mkdtemp(dir));
        m_dir = dir;
        ::mkdir((m_dir + "/tmp").c_str(), 0700);
    }
    void TearDown() override {
        ::unsetenv("MOSSBELL_PRACTICE_BOARD");
        std::string cleanup = "rm -rf '" + m_dir + "'";
        EXPECT_EQ(std::system(cleanup.c_str()), 0);
    }
    // A board program running `body` after saying who it is and where its files go.
    std::string board(const std::string& body) {
        std::string path = m_dir + "/board.sh";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f,
                     "#!/bin/sh\necho $$ > '%s/pid'\nwhile [ $# -gt 0 ]; do [ \"$1\" = --data-dir ] && "
                     "echo \"$2\" > '%s/dir'; shift; done\n%s\n",
                     m_dir.c_str(), m_dir.c_str(), body.c_str());
        std::fclose(f);
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::string readFile(const std::string& name) {
        std::string text;
        if (FILE* f = std::fopen((m_dir + "/" + name).c_str(), "r")) {
            char line[512];
            if (std::fgets(line, sizeof line, f)) text = line;
            std::fclose(f);
        }
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    // Plays up to the start of a match against the practice rival, whose board then runs.
    void playThePracticeRival(const std::string& program, ServerProcess& server, TestClient& a) {
        ASSERT_TRUE(a.joinTable());
        a.send(a.request(PING));
        auto rival = a.await(ENTER_TABLE);
        ASSERT_TRUE(rival) << server.log();
        ready(a);
        ASSERT_TRUE(a.await(GAME_START));
        for (int i = 0; i < 200 && readFile("pid").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(readFile("pid").empty()) << program;
    }
    // Whether the process has gone and been reaped (a zombie still answers kill()).
    static bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }
    static bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // A newcomer's first answer: the accepting thread and the lobby's clock are not held up.
    static bool newcomerAnswered(ServerProcess& server) {
        TestClient c("mossbell_new", server.versusPort());
        c.send(c.request(PING));
        return c.await(PING, std::chrono::milliseconds(500)).has_value();
    }

    std::string m_dir;
};

TEST_F(PracticeWorkers, AWorkerIgnoringItsEndIsKilledWithoutStallingTheServer) {
    // Deaf to its input closing and to SIGTERM.
    std::string program = board("trap '' TERM\necho 'points 5'\nwhile :; do sleep 0.05; done");
    ::setenv("MOSSBELL_PRACTICE_BOARD", program.c_str(), 1);
    ::setenv("TMPDIR", (m_dir + "/tmp").c_str(), 1);
    ServerProcess server({"--practice-after", "1", "--match-seconds", "2"});
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(server.started()) << server.log();
    TestClient a("mossbell_1", server.versusPort());
    playThePracticeRival(program, server, a);
    pid_t pid = std::atoi(readFile("pid").c_str());
    std::string dir = readFile("dir");
    EXPECT_EQ(dir.rfind(m_dir + "/tmp/mossbell-practice-", 0), 0u) << dir;
    // The match ends and the board is told to stop; it does not.
    ASSERT_TRUE(a.await(GAME_FINISH)) << server.log();
    EXPECT_TRUE(newcomerAnswered(server)) << server.log();
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] { return gone(pid); })) << "pid " << pid;
    EXPECT_TRUE(within(std::chrono::seconds(1), [&] { return !std::filesystem::exists(dir); })) << dir;
    EXPECT_TRUE(newcomerAnswered(server)) << server.log();
}

TEST_F(PracticeWorkers, AWorkerFloodingOneEndlessLineIsStopped) {
    std::string program = board("exec cat /dev/zero");
    ::setenv("MOSSBELL_PRACTICE_BOARD", program.c_str(), 1);
    ServerProcess server({"--practice-after", "1", "--match-seconds", "30"});
    ASSERT_TRUE(server.started()) << server.log();
    TestClient a("mossbell_1", server.versusPort());
    playThePracticeRival(program, server, a);
    pid_t pid = std::atoi(readFile("pid").c_str());
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] { return gone(pid); })) << "pid " << pid;
    // The match runs on with the rival's last points.
    EXPECT_TRUE(newcomerAnswered(server)) << server.log();
    a.send(a.request(PING));
    EXPECT_TRUE(a.await(PING));
}

TEST_F(PracticeWorkers, TheRealBoardLeavesNothingBehind) {
    ::setenv("TMPDIR", (m_dir + "/tmp").c_str(), 1);
    ServerProcess server({"--practice-after", "1", "--match-seconds", "3", "--practice-pace", "0.5"});
    ::unsetenv("TMPDIR");
    ASSERT_TRUE(server.started()) << server.log();
    TestClient a("mossbell_1", server.versusPort());
    ASSERT_TRUE(a.joinTable());
    a.send(a.request(PING));
    ASSERT_TRUE(a.await(ENTER_TABLE));
    ready(a);
    ASSERT_TRUE(a.await(GAME_START));
    auto left = [&] {
        return std::distance(std::filesystem::directory_iterator(m_dir + "/tmp"),
                             std::filesystem::directory_iterator());
    };
    EXPECT_TRUE(within(std::chrono::seconds(5), [&] { return left() == 1; })) << "the board's own";
    ASSERT_TRUE(a.await(GAME_FINISH)) << server.log();
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] { return left() == 0; }));
}

}  // namespace
}  // namespace versus

namespace versus {
namespace {

TEST(VersusProcess, PracticeRivalsStopAtTheCapAndLonePlayersWaitForAPerson) {
    ServerProcess server({"--practice-after", "1", "--practice-max", "1"});
    ASSERT_TRUE(server.started()) << server.log();
    TestClient a("mossbell_1", server.versusPort());
    ASSERT_TRUE(a.joinTable());
    auto rival = a.await(ENTER_TABLE, std::chrono::seconds(10));
    ASSERT_TRUE(rival) << server.log();
    EXPECT_EQ(rival->client().name(), "Practice rival");

    TestClient b("mossbell_2", server.versusPort());
    auto alone = b.joinTable();
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->table().clients_size(), 1);
    // Well past the time a rival would have come, none has.
    EXPECT_FALSE(b.await(ENTER_TABLE, std::chrono::milliseconds(2500)));
    std::string text = server.metrics();
    EXPECT_NE(text.find("mossbell_versus_practice_rivals 1"), std::string::npos) << text;
    // A person still meets them.
    TestClient c("mossbell_3", server.versusPort());
    auto met = c.joinTable();
    ASSERT_TRUE(met);
    EXPECT_EQ(met->table().clients_size(), 2);
    auto joined = b.await(ENTER_TABLE);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->client().id(), "mossbell_3");
}

}  // namespace
}  // namespace versus
