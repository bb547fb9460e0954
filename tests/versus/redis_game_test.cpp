// The game's own fight clients on several mossbell-server processes sharing one redis-server
// (Debian's, started by the test on a private port; skipped with a message when it cannot
// start): who is online, logins that move between servers, and a server that hangs while a
// player is handed to it.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <thread>

#include "GameClientProcess.h"
#include "RedisServer.h"
#include "ServerProcess.h"

namespace versus {
namespace {

class SharedServers : public ::testing::Test {
protected:
    void SetUp() override {
        if (!redis.ready) GTEST_SKIP() << redis.problem;
    }
    ServerProcess& start() {
        servers.push_back(std::make_unique<ServerProcess>(
            std::vector<std::string>{"--redis-url", redis.url(), "--practice-after", "0"}));
        return *servers.back();
    }
    std::unique_ptr<GameClientProcess> client(const std::string& id, ServerProcess& server) {
        return std::make_unique<GameClientProcess>(id, server.versusPort());
    }
    // Asks for the online count until it is `count` (the servers trade their lists every second).
    bool awaitOnline(GameClientProcess& c, int count) {
        std::string wanted = "online " + std::to_string(count);
        for (int i = 0; i < 120; ++i) {
            c.command("online");
            auto line = c.await("online ", std::chrono::seconds(10));
            if (!line) return false;
            if (*line == wanted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return false;
    }
    std::string logs() const {
        std::string all;
        for (const auto& s : servers) all += "\n--- server\n" + s->log();
        return all;
    }

    RedisServer redis;
    std::vector<std::unique_ptr<ServerProcess>> servers;
};

TEST_F(SharedServers, TheOnlineCountCoversEveryServerAndForgetsOneThatDies) {
    ServerProcess& one = start();
    ServerProcess& two = start();
    ASSERT_TRUE(one.started() && two.started()) << logs();
    // Two meet on the first server; the third waits alone on the second.
    auto a = client("mossbell_a", one);
    ASSERT_TRUE(a->await("table ")) << a->transcript();
    auto b = client("mossbell_b", one);
    ASSERT_TRUE(b->await("rival mossbell_a")) << b->transcript() << logs();
    auto c = client("mossbell_c", two);
    ASSERT_TRUE(c->await("table ")) << c->transcript();
    EXPECT_TRUE(awaitOnline(*c, 3)) << c->transcript() << logs();
    EXPECT_TRUE(awaitOnline(*a, 3)) << a->transcript() << logs();

    // The second server dies without a word: its players drop out of the count.
    two.stop(SIGKILL);
    EXPECT_TRUE(c->await("disconnected")) << c->transcript();
    EXPECT_TRUE(awaitOnline(*a, 2)) << a->transcript() << logs();
}

TEST_F(SharedServers, ASecondLoginOnAnotherServerKicksTheFirst) {
    ServerProcess& one = start();
    ServerProcess& two = start();
    ServerProcess& three = start();
    ASSERT_TRUE(one.started() && two.started() && three.started()) << logs();
    // a waits on the first server; b, connected to the second, is seated there with a.
    auto a = client("mossbell_a", one);
    ASSERT_TRUE(a->await("table ")) << a->transcript();
    auto b = client("mossbell_b", two);
    ASSERT_TRUE(b->await("table ")) << b->transcript();
    ASSERT_TRUE(b->await("rival mossbell_a")) << b->transcript() << logs();
    ASSERT_TRUE(a->await("rival mossbell_b")) << a->transcript();

    // b again, on a third server: the old b (seated across servers) is kicked, a hears of it.
    auto b2 = client("mossbell_b", three);
    ASSERT_TRUE(b2->await("table ")) << b2->transcript();
    EXPECT_TRUE(b->await("kicked self")) << b->transcript() << logs();
    EXPECT_TRUE(a->await("kicked mossbell_b")) << a->transcript();

    // a again, on the third server too: the old a on the first is kicked.
    auto a2 = client("mossbell_a", three);
    EXPECT_TRUE(a->await("kicked self")) << a->transcript() << logs();
    EXPECT_TRUE(a2->await("table ")) << a2->transcript() << logs();
}

TEST_F(SharedServers, APlayerHandedToAServerThatHangsWaitsAtHomeInstead) {
    ServerProcess& one = start();
    ServerProcess& two = start();
    ASSERT_TRUE(one.started() && two.started()) << logs();
    auto a = client("mossbell_a", two);
    ASSERT_TRUE(a->await("table ")) << a->transcript();
    // The second server hangs with a waiting at its table, still listed as waiting.
    two.signal(SIGSTOP);
    auto b = client("mossbell_b", one);
    auto seated = b->await("table ", std::chrono::seconds(60));
    ASSERT_TRUE(seated) << b->transcript() << logs();
    EXPECT_EQ(seated->substr(seated->rfind(' ')), " 1") << b->transcript();
    // Back home b is matched as usual.
    auto c = client("mossbell_c", one);
    EXPECT_TRUE(c->await("rival mossbell_b")) << c->transcript() << logs();
    EXPECT_TRUE(b->await("rival mossbell_c")) << b->transcript();
    two.signal(SIGCONT);
    two.stop(SIGKILL);
}

TEST_F(SharedServers, PlayersLeftWaitingOnTwoServersAreBroughtTogether) {
    ServerProcess& one = start();
    ServerProcess& two = start();
    ASSERT_TRUE(one.started() && two.started()) << logs();
    auto a = client("mossbell_a", two);
    ASSERT_TRUE(a->await("table ")) << a->transcript();
    // While the second server hangs, b gives up on it and waits at home: two lone players.
    two.signal(SIGSTOP);
    auto b = client("mossbell_b", one);
    ASSERT_TRUE(b->await("table ", std::chrono::seconds(60))) << b->transcript() << logs();
    two.signal(SIGCONT);
    // Once both servers list their waiting player again, one of the two moves to the other.
    ASSERT_TRUE(b->await("rival mossbell_a", std::chrono::seconds(60))) << b->transcript() << logs();
    b->command("ready");
    a->command("ready");
    EXPECT_TRUE(a->await("start")) << a->transcript() << logs();
    EXPECT_TRUE(b->await("start")) << b->transcript();
}

// The server that seats b dies mid-match: b's own server tells b at once, as it would of a
// rival who left (the match is b's by forfeit), and b plays on there.
TEST_F(SharedServers, APlayerSeatedByAServerThatDiesWinsByForfeitAndStaysConnected) {
    ServerProcess& one = start();
    ServerProcess& two = start();
    ASSERT_TRUE(one.started() && two.started()) << logs();
    auto a = client("mossbell_a", one);
    ASSERT_TRUE(a->await("table ")) << a->transcript();
    auto b = client("mossbell_b", two);
    ASSERT_TRUE(b->await("rival mossbell_a")) << b->transcript() << logs();
    ASSERT_TRUE(a->await("rival mossbell_b")) << a->transcript();
    a->command("ready");
    b->command("ready");
    ASSERT_TRUE(b->await("start")) << b->transcript() << logs();
    b->command("point 30");
    ASSERT_TRUE(a->await("point mossbell_b 30")) << a->transcript();

    auto killed = std::chrono::steady_clock::now();
    one.stop(SIGKILL);
    ASSERT_TRUE(b->await("complete mossbell_a 0", std::chrono::seconds(5))) << b->transcript() << logs();
    EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(2)) << b->transcript();
    EXPECT_TRUE(b->await("finish 1")) << b->transcript();
    EXPECT_TRUE(b->await("leave mossbell_a")) << b->transcript();
    // Still connected, waiting on its own server: the next newcomer there meets b.
    auto c = client("mossbell_c", two);
    EXPECT_TRUE(c->await("rival mossbell_b")) << c->transcript() << logs();
    EXPECT_TRUE(b->await("rival mossbell_c")) << b->transcript();
    for (const std::string& line : b->history()) EXPECT_NE(line.rfind("disconnected", 0), 0u) << line;
}

}  // namespace
}  // namespace versus
