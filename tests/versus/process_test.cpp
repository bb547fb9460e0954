// The versus service inside the real mossbell-server, started by the test on free ports.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <optional>
#include <thread>

#include "ServerProcess.h"
#include "TestClient.h"

namespace versus {
namespace {

void ready(TestClient& c) {
    CM_MESSAGE m = c.request(CHANGE_STATE);
    m.set_playstate(READY);
    m.mutable_room()->set_id(1);
    c.send(m);
}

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
    EXPECT_EQ(seated->table().clients_size(), 1);
    // Its heartbeat, as the game's, while it waits.
    a.send(a.request(PING));
    auto rival = a.await(ENTER_TABLE);
    ASSERT_TRUE(rival) << server.log();
    EXPECT_NE(rival->client().id(), "mossbell_1");
    EXPECT_EQ(rival->client().name(), "Practice rival");
    EXPECT_EQ(rival->table().clients_size(), 2);

    ready(a);
    ASSERT_TRUE(a.await(GAME_START));
    int lastPoints = 0, points = 0, attacks = 0;
    std::optional<SM_MESSAGE> finish;
    auto pingAt = std::chrono::steady_clock::now();
    while (auto m = a.receive(std::chrono::seconds(30))) {
        if (std::chrono::steady_clock::now() > pingAt) {
            a.send(a.request(PING));
            pingAt += std::chrono::seconds(4);
        }
        if (m->opcode() == SEND_POINT) {
            EXPECT_EQ(m->client().id(), rival->client().id());
            EXPECT_GE(m->point(), lastPoints);
            lastPoints = m->point();
            ++points;
        } else if (m->opcode() == USE_PROP) {
            EXPECT_GE(m->data(), 4);
            EXPECT_LE(m->data(), 6);
            ++attacks;
        } else if (m->opcode() == FIGHT_COMPLETE && m->client().id() == rival->client().id()) {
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
    files.rlim_cur = std::max(files.rlim_cur, wanted);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);

    ServerProcess server({"--practice-after", "0", "--match-seconds", "10"});
    ASSERT_TRUE(server.started()) << server.log();
    TestClient a("mossbell_1", server.versusPort()), b("mossbell_2", server.versusPort());
    startMatch(a, b);
    std::vector<std::unique_ptr<TestClient>> idle;
    for (int i = 0; i < 10000; ++i) {
        idle.push_back(std::make_unique<TestClient>("idle", server.versusPort()));
        ASSERT_TRUE(idle.back()->connected()) << i;
    }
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
        if (text.find("mossbell_versus_connections 10002") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(text.find("mossbell_versus_connections 10002"), std::string::npos) << text;
    auto finish = b.await(GAME_FINISH, std::chrono::seconds(60));
    ASSERT_TRUE(finish);
    EXPECT_TRUE(a.await(GAME_FINISH));
}

}  // namespace
}  // namespace versus
