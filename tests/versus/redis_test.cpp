// Two mossbell-server processes sharing matchmaking through a real redis-server (Debian's),
// started on a private port for the test; skipped with a message when it cannot start.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "RedisServer.h"
#include "ServerProcess.h"
#include "TestClient.h"

namespace versus {
namespace {

// Sends the ready state for room 1 without waiting; a match starts once both players have done
// this.
void ready(TestClient& c) {
    CM_MESSAGE m = c.request(CHANGE_STATE);
    m.set_playstate(READY);
    m.mutable_room()->set_id(1);
    c.send(m);
}

TEST(VersusRedis, PlayersOnTwoServersMeetAndPlayAMatch) {
    RedisServer redis;
    if (!redis.ready) GTEST_SKIP() << redis.problem;
    // The shared Redis URL is the only link between the two servers; each listens on its own port.
    ServerProcess one({"--redis-url", redis.url(), "--practice-after", "0", "--match-seconds", "3"});
    ServerProcess two({"--redis-url", redis.url(), "--practice-after", "0", "--match-seconds", "3"});
    ASSERT_TRUE(one.started()) << one.log();
    ASSERT_TRUE(two.started()) << two.log();

    TestClient a("mossbell_1", one.versusPort());
    // a must be seated before b connects: the checks below expect a alone at first, then b's first
    // answer to list two clients with a at index 0.
    auto first = a.joinTable();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->table().clients_size(), 1);
    TestClient b("mossbell_2", two.versusPort());
    auto second = b.joinTable();
    ASSERT_TRUE(second) << two.log();
    ASSERT_EQ(second->table().clients_size(), 2) << one.log() << two.log();
    EXPECT_EQ(second->table().clients(0).id(), "mossbell_1");
    auto met = a.await(ENTER_TABLE);
    ASSERT_TRUE(met);
    EXPECT_EQ(met->client().id(), "mossbell_2");

    ready(a);
    ready(b);
    ASSERT_TRUE(a.await(GAME_START)) << one.log() << two.log();
    ASSERT_TRUE(b.await(GAME_START));
    // One message is sent each way, a score from b to a and an attack from a to b, so both
    // directions between the servers are covered.
    CM_MESSAGE points = b.request(SEND_POINT);
    points.set_point(70);
    b.send(points);
    auto got = a.await(SEND_POINT);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->point(), 70);
    CM_MESSAGE attack = a.request(USE_PROP);
    attack.set_data(4);
    a.send(attack);
    auto prop = b.await(USE_PROP);
    ASSERT_TRUE(prop);
    EXPECT_EQ(prop->data(), 4);
    for (TestClient* c : {&a, &b}) {
        auto finish = c->await(GAME_FINISH);
        ASSERT_TRUE(finish);
        // Each player's finish must list both clients, whichever server delivers it.
        EXPECT_EQ(finish->table().clients_size(), 2);
    }
    // The pings of a player on the other server reach the one that seats them.
    b.send(b.request(PING));
    // Awaited after the match has finished, so the path between the servers must outlive it.
    EXPECT_TRUE(b.await(PING));
}

TEST(VersusRedis, APlayerWhoLeavesOnTheOtherServerIsReportedGone) {
    RedisServer redis;
    if (!redis.ready) GTEST_SKIP() << redis.problem;
    ServerProcess one({"--redis-url", redis.url(), "--practice-after", "0"});
    ServerProcess two({"--redis-url", redis.url(), "--practice-after", "0"});
    ASSERT_TRUE(one.started() && two.started());
    TestClient a("mossbell_1", one.versusPort());
    ASSERT_TRUE(a.joinTable());
    {
        // b lives only in this block: its destructor drops the connection, and no leave request is
        // sent by the test. Waiting for ENTER_TABLE inside the block makes sure a has seen b
        // arrive before b goes.
        TestClient b("mossbell_2", two.versusPort());
        auto seated = b.joinTable();
        ASSERT_TRUE(seated);
        ASSERT_EQ(seated->table().clients_size(), 2);
        ASSERT_TRUE(a.await(ENTER_TABLE));
    }
    // a is connected to the first server and b was on the second, so news of the lost connection
    // has to cross between them.
    auto left = a.await(LEAVE_TABLE);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->client().id(), "mossbell_2");
}

// Redis restarted empty: both servers make their links again, list again who waits, and match
// across once more; while it is away each server still matches its own players.
TEST(VersusRedis, AfterRedisRestartsTheServersMatchAcrossAgain) {
    auto redis = std::make_unique<RedisServer>();
    if (!redis->ready) GTEST_SKIP() << redis->problem;
    const uint16_t port = redis->port;
    ServerProcess one({"--redis-url", redis->url(), "--practice-after", "0"});
    ServerProcess two({"--redis-url", redis->url(), "--practice-after", "0"});
    ASSERT_TRUE(one.started() && two.started());
    TestClient a("mossbell_1", one.versusPort());
    ASSERT_TRUE(a.joinTable());

    redis.reset();
    TestClient c("mossbell_3", two.versusPort()), d("mossbell_4", two.versusPort());
    ASSERT_TRUE(c.joinTable());
    auto pair = d.joinTable();
    ASSERT_TRUE(pair) << two.log();
    EXPECT_EQ(pair->table().clients_size(), 2);

    redis = std::make_unique<RedisServer>(port);
    ASSERT_TRUE(redis->ready) << redis->problem;
    TestClient b("mossbell_2", two.versusPort());
    ASSERT_TRUE(b.joinTable());
    // Whichever server seats them, a hears of a table with both.
    bool met = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!met && std::chrono::steady_clock::now() < deadline) {
        auto seen = a.await(ENTER_TABLE, std::chrono::seconds(1));
        if (seen && seen->table().clients_size() == 2)
            met = seen->table().clients(0).id() == "mossbell_2" ||
                  seen->table().clients(1).id() == "mossbell_2";
    }
    EXPECT_TRUE(met) << one.log() << two.log();
    EXPECT_NE(one.log().find("redis: link lost"), std::string::npos) << one.log();
    EXPECT_NE(one.log().find("redis: link made again"), std::string::npos) << one.log();
}

// A Redis that hangs rather than dies: nothing that serves players waits for it. A local match
// relays as fast as ever and a newcomer is seated here, with their heartbeats answered.
TEST(VersusRedis, ARedisThatHangsStallsNoMatchAndNoNewcomer) {
    using namespace std::chrono;
    RedisServer redis;
    if (!redis.ready) GTEST_SKIP() << redis.problem;
    ServerProcess one({"--redis-url", redis.url(), "--practice-after", "0"});
    ASSERT_TRUE(one.started()) << one.log();
    TestClient a("mossbell_1", one.versusPort()), b("mossbell_2", one.versusPort());
    ASSERT_TRUE(a.joinTable());
    auto pair = b.joinTable();
    ASSERT_TRUE(pair);
    ASSERT_EQ(pair->table().clients_size(), 2);
    ready(a);
    ready(b);
    ASSERT_TRUE(a.await(GAME_START));
    ASSERT_TRUE(b.await(GAME_START));

    // What a relay costs on this machine right now, with Redis answering.
    std::vector<double> quietMs;
    for (int i = 1; i <= 50; ++i) {
        CM_MESSAGE points = a.request(SEND_POINT);
        points.set_point(i);
        auto sent = steady_clock::now();
        a.send(points);
        ASSERT_TRUE(b.await(SEND_POINT, seconds(5)));
        quietMs.push_back(duration<double, std::milli>(steady_clock::now() - sent).count());
        std::this_thread::sleep_for(milliseconds(20));
    }
    std::sort(quietMs.begin(), quietMs.end());

    redis.signal(SIGSTOP);
    std::vector<double> relayMs;
    std::optional<SM_MESSAGE> seated, pong;
    double seatMs = 0, pingMs = 0;
    // Mid-hang, once the link's own commands have waited on it for a while, and beside the match.
    std::thread newcomer([&] {
        std::this_thread::sleep_for(seconds(1));
        auto asked = steady_clock::now();
        TestClient c("mossbell_3", one.versusPort());
        seated = c.joinTable();
        seatMs = duration<double, std::milli>(steady_clock::now() - asked).count();
        asked = steady_clock::now();
        c.send(c.request(PING));
        pong = c.await(PING, seconds(10));
        pingMs = duration<double, std::milli>(steady_clock::now() - asked).count();
    });
    auto until = steady_clock::now() + seconds(6);
    for (int i = 1; steady_clock::now() < until; ++i) {
        CM_MESSAGE points = a.request(SEND_POINT);
        points.set_point(i);
        auto sent = steady_clock::now();
        a.send(points);
        auto got = b.await(SEND_POINT, seconds(5));
        if (!got) break;
        relayMs.push_back(duration<double, std::milli>(steady_clock::now() - sent).count());
        std::this_thread::sleep_for(milliseconds(20));
    }
    newcomer.join();
    redis.signal(SIGCONT);
    ASSERT_TRUE(seated) << one.log();
    EXPECT_EQ(seated->opresult(), SUCCESS);
    EXPECT_EQ(seated->table().clients_size(), 1);
    // Seated here once Redis has not answered in a moment, not after its time-outs.
    EXPECT_LT(seatMs, 1000);
    ASSERT_TRUE(pong) << one.log();
    EXPECT_LT(pingMs, 100);
    ASSERT_GT(relayMs.size(), 100u) << one.log();
    std::sort(relayMs.begin(), relayMs.end());
    double p99 = relayMs[relayMs.size() * 99 / 100];
    // On a machine busy with other work (two cores, a sanitizer) the quiet figure says what the
    // scheduler alone costs; a relay that waits on Redis stalls for 100 ms and more.
    EXPECT_LT(p99, 5.0 + 3 * quietMs[49]) << "slowest " << relayMs.back() << " ms of " << relayMs.size()
                                          << "; slowest with Redis answering " << quietMs[49] << " ms";
}

// Redis away longer than the silence limit while a match runs across two servers: the seating
// server drops the player it no longer hears; once Redis is back that player's own server
// learns so and tells them. Both players hear how the match ended, and both stay connected.
TEST(VersusRedis, AfterALongOutageBothPlayersOfACrossServerMatchLearnItsEnd) {
    using namespace std::chrono;
    auto redis = std::make_unique<RedisServer>();
    if (!redis->ready) GTEST_SKIP() << redis->problem;
    const uint16_t port = redis->port;
    ServerProcess one({"--redis-url", redis->url(), "--practice-after", "0", "--match-seconds", "120"});
    ServerProcess two({"--redis-url", redis->url(), "--practice-after", "0", "--match-seconds", "120"});
    ASSERT_TRUE(one.started() && two.started());
    TestClient a("mossbell_1", one.versusPort());
    ASSERT_TRUE(a.joinTable());
    TestClient b("mossbell_2", two.versusPort());
    auto seated = b.joinTable();
    ASSERT_TRUE(seated);
    ASSERT_EQ(seated->table().clients_size(), 2) << one.log() << two.log();
    ASSERT_TRUE(a.await(ENTER_TABLE));
    ready(a);
    ready(b);
    ASSERT_TRUE(a.await(GAME_START));
    ASSERT_TRUE(b.await(GAME_START));

    redis.reset();
    // Both keep their heartbeat, as the game does; b's goes nowhere while Redis is away.
    std::optional<SM_MESSAGE> aFinish;
    auto back = steady_clock::now() + seconds(20);
    while (steady_clock::now() < back) {
        a.send(a.request(PING));
        b.send(b.request(PING));
        auto until = std::min(back, steady_clock::now() + seconds(4));
        while (steady_clock::now() < until)
            if (auto m = a.receive(milliseconds(200)); m && m->opcode() == GAME_FINISH) aFinish = m;
    }
    EXPECT_TRUE(aFinish) << one.log();
    redis = std::make_unique<RedisServer>(port);
    ASSERT_TRUE(redis->ready) << redis->problem;

    std::optional<SM_MESSAGE> bFinish;
    auto deadline = steady_clock::now() + seconds(20);
    while (!bFinish && steady_clock::now() < deadline) {
        b.send(b.request(PING));
        a.send(a.request(PING));
        auto until = steady_clock::now() + seconds(2);
        while (!bFinish && steady_clock::now() < until)
            if (auto m = b.receive(milliseconds(200)); m && m->opcode() == GAME_FINISH) bFinish = m;
    }
    ASSERT_TRUE(bFinish) << one.log() << two.log();
    // Neither connection hangs: both are answered by their own servers.
    for (TestClient* c : {&a, &b}) {
        c->send(c->request(PING));
        EXPECT_TRUE(c->await(PING, seconds(5))) << c->id;
    }
}

}  // namespace
}  // namespace versus
