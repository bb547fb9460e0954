// The versus service inside the real mossbell-server, started by the test on free ports.
#include <gtest/gtest.h>
#include <signal.h>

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
