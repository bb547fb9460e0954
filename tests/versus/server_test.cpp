// The versus server in this process over loopback: sessions, frames split every way, bad
// streams beside a running match, and the drain.
#include <gtest/gtest.h>

#include <array>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "TestClient.h"
#include "VersusServer.h"

namespace versus {
namespace {

// Runs a real VersusServer inside the test process and talks to it through TestClient over
// loopback, so time here is real and the options keep it short. SetUp fills in the options, lets
// adjust change them, builds the server, lets configure add to it, and only then starts it and the
// two threads that run `io`. A subclass therefore sets limits in adjust and session contexts in
// configure, before any client connects. TearDown releases the work guard, drains the server and
// joins the threads.
class VersusServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        VersusServerOptions options;
        options.bindAddress = "127.0.0.1";
        // Port 0 lets the system pick a free port; the tests ask server->port() for it.
        options.port = 0;
        // Read once, here. A subclass that wants another length has to set matchLength before it
        // calls this SetUp.
        options.lobby.matchLength = matchLength;
        options.lobby.finishGrace = std::chrono::milliseconds(200);
        options.lobby.practiceAfter = std::chrono::milliseconds(0);
        options.tick = std::chrono::milliseconds(20);
        adjust(options);
        server = std::make_unique<VersusServer>(io, options);
        configure(*server);
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
        for (int i = 0; i < 2; ++i) threads.emplace_back([this] { io.run(); });
    }
    void TearDown() override {
        // io.run returns only when no work is left. The guard goes first and the drain then ends
        // the server's own work; with the guard still in place the joins below would wait forever.
        work.reset();
        if (server) server->drain([] {});
        for (auto& t : threads) t.join();
    }
    virtual void configure(VersusServer&) {}
    virtual void adjust(VersusServerOptions&) {}

    // Seats two clients together and starts their match.
    void startMatch(TestClient& a, TestClient& b, size_t chunk = 0) {
        ASSERT_TRUE(a.joinTable());
        ASSERT_TRUE(b.joinTable());
        ASSERT_TRUE(a.await(ENTER_TABLE));  // b's arrival
        for (TestClient* c : {&a, &b}) {
            CM_MESSAGE ready = c->request(CHANGE_STATE);
            ready.set_playstate(READY);
            ready.mutable_room()->set_id(1);
            c->send(ready, chunk);
        }
        ASSERT_TRUE(a.await(GAME_START));
        ASSERT_TRUE(b.await(GAME_START));
    }
    static CM_MESSAGE points(TestClient& c, int point) {
        CM_MESSAGE m = c.request(SEND_POINT);
        m.set_point(point);
        return m;
    }

    std::chrono::milliseconds matchLength{1500};
    boost::asio::io_context io;
    // Keeps io.run from returning while the server has nothing to do. It is optional so that
    // TearDown can drop it early.
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work{
        boost::asio::make_work_guard(io)};
    // Declared after `io`, so it is destroyed before the context it was built on.
    std::unique_ptr<VersusServer> server;
    std::vector<std::thread> threads;
};

TEST_F(VersusServerTest, AMatchPlaysThroughWithEveryFrameSplitIntoSingleBytes) {
    TestClient a("mossbell_1", server->port()), b("mossbell_2", server->port());
    startMatch(a, b, 1);
    // Three split sizes follow, of 1, 3 and 2 bytes, so frame boundaries fall at different places
    // in what the server reads.
    a.send(points(a, 25), 1);
    CM_MESSAGE attack = a.request(USE_PROP);
    attack.set_data(6);
    a.send(attack, 3);
    b.send(points(b, 10), 2);
    auto got = b.await(SEND_POINT);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->point(), 25);
    auto prop = b.await(USE_PROP);
    ASSERT_TRUE(prop);
    EXPECT_EQ(prop->data(), 6);
    for (TestClient* c : {&a, &b}) {
        auto first = c->await(FIGHT_COMPLETE);
        auto second = c->await(FIGHT_COMPLETE);
        auto finish = c->await(GAME_FINISH);
        ASSERT_TRUE(first && second && finish);
        // Both clients get the two scores in the same order, a's 25 before b's 10, so the order
        // does not depend on who is listening.
        EXPECT_EQ(first->point(), 25);
        EXPECT_EQ(second->point(), 10);
        EXPECT_EQ(finish->opresult(), FAIL);
    }
}

// Long enough a match for the intruders to come and go while it runs.
class VersusServerLongMatchTest : public VersusServerTest {
protected:
    void SetUp() override {
        matchLength = std::chrono::milliseconds(6000);
        // The base SetUp copies matchLength into the options, so the assignment has to stand
        // before this call.
        VersusServerTest::SetUp();
    }
};

TEST_F(VersusServerLongMatchTest, BadStreamsCloseOnlyTheirOwnConnection) {
    TestClient a("mossbell_1", server->port()), b("mossbell_2", server->port());
    startMatch(a, b);

    struct Bad {
        const char* what;
        std::string bytes;
    };
    const Bad bad[] = {
        {"unparsable", std::string("\x05garbage", 8)},
        {"oversized length", std::string("\xff\xff\xff\x7f", 4)},
        {"a message missing its required fields", std::string("\x02\x10\x07", 3)},
        {"four length bytes", std::string("\x80\x80\x80\x01", 4)},
    };
    for (const Bad& c : bad) {
        // A new connection for each case, since the one before it has been closed.
        TestClient intruder("intruder", server->port());
        intruder.sendRaw(c.bytes);
        EXPECT_TRUE(intruder.closedByServer()) << c.what;
    }
    TestClient oldVersion("mossbell_9", server->port());
    CM_MESSAGE m = oldVersion.request(PING);
    // This frame is well formed; it is the version it states that gets the connection closed.
    m.set_apiverison("0.0.9");
    oldVersion.send(m);
    EXPECT_TRUE(oldVersion.closedByServer());

    // The intruders came and went while this match was running. A score that still arrives, and
    // then an ordinary finish, show that it was not touched.
    a.send(points(a, 5));
    auto got = b.await(SEND_POINT);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->point(), 5);
    EXPECT_TRUE(b.await(GAME_FINISH));
}

TEST_F(VersusServerTest, EveryPingIsAnswered) {
    TestClient a("mossbell_1", server->port());
    for (int i = 0; i < 5; ++i) {
        a.send(a.request(PING));
        auto pong = a.await(PING);
        ASSERT_TRUE(pong);
        EXPECT_EQ(pong->opresult(), SUCCESS);
    }
}

TEST_F(VersusServerTest, DrainEndsTheMatchTellsTheClientsAndCloses) {
    TestClient a("mossbell_1", server->port()), b("mossbell_2", server->port());
    startMatch(a, b);
    std::promise<void> drained;
    server->drain([&] { drained.set_value(); });
    // The client sees a fixed order: the match finishes, the kick with FAIL follows, then the
    // connection closes.
    for (TestClient* c : {&a, &b}) {
        EXPECT_TRUE(c->await(GAME_FINISH));
        auto kick = c->await(KICK_CLIENT);
        ASSERT_TRUE(kick);
        EXPECT_EQ(kick->opresult(), FAIL);
        EXPECT_TRUE(c->closedByServer());
    }
    // The callback reports from one of the server's threads; the promise carries that to the test.
    // TearDown later calls drain a second time on the same server.
    EXPECT_EQ(drained.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// The connections spread over io_contexts of their own, one thread each, as mossbell-server
// runs them: scores relayed between players on different threads, every match at once.
class VersusServerSpreadTest : public VersusServerTest {
protected:
    // Called between construction and start, so the server knows these contexts before it accepts
    // a connection. The guard is made before the thread starts; without it run could return at
    // once, there being no session yet to give it work.
    void configure(VersusServer& s) override {
        std::vector<boost::asio::io_context*> spread;
        for (auto& context : contexts) {
            guards.emplace_back(boost::asio::make_work_guard(context));
            spread.push_back(&context);
            contextThreads.emplace_back([&context] { context.run(); });
        }
        s.setSessionContexts(spread);
    }
    void TearDown() override {
        // The base drains the server and joins the `io` threads while the session contexts still
        // run, so the sessions can finish their work on them.
        VersusServerTest::TearDown();
        // The sessions' strands belong to these contexts: their threads stop, then the server
        // and its sessions go while the contexts still stand.
        guards.clear();
        for (auto& context : contexts) context.stop();
        for (auto& t : contextThreads) t.join();
        // `contexts` belongs to this subclass and is destroyed before the base's `server`. Without
        // the explicit reset the server would outlive the contexts its sessions use.
        server.reset();
    }

    std::array<boost::asio::io_context, 3> contexts;
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guards;
    std::vector<std::thread> contextThreads;
};

TEST_F(VersusServerSpreadTest, ManyMatchesRelayAtOnceInOrder) {
    constexpr int PAIRS = 6, SCORES = 300;
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 2 * PAIRS; ++i)
        clients.push_back(std::make_unique<TestClient>("mossbell_" + std::to_string(i), server->port()));
    // One pair at a time: startMatch returns only after both have started, so the next pair cannot
    // be mixed up with this one.
    for (int p = 0; p < PAIRS; ++p) startMatch(*clients[2 * p], *clients[2 * p + 1]);

    // Every player sends its scores while reading its rival's, all twelve at once.
    std::vector<std::future<std::vector<int>>> heard;
    for (int i = 0; i < 2 * PAIRS; ++i) {
        heard.push_back(std::async(std::launch::async, [&, i] {
            TestClient& me = *clients[i];
            // Gives every player a range of its own: player 0 sends 1001 to 1300, player 1 sends
            // 2001 to 2300. SCORES stays below 1000, so ranges don't overlap and a score delivered
            // to the wrong match is recognised.
            int base = 1000 * (i + 1);
            for (int n = 1; n <= SCORES; ++n) me.send(points(me, base + n));
            std::vector<int> got;
            while (got.size() < SCORES) {
                auto m = me.await(SEND_POINT);
                // A score that doesn't come ends the loop. The short list then fails the
                // comparison below instead of hanging the test.
                if (!m) break;
                got.push_back(m->point());
            }
            return got;
        }));
    }
    for (int i = 0; i < 2 * PAIRS; ++i) {
        // Pairs are neighbours, an even index with the odd one after it: 0 with 1, 6 with 7.
        int rival = i % 2 == 0 ? i + 1 : i - 1;
        std::vector<int> expected;
        for (int n = 1; n <= SCORES; ++n) expected.push_back(1000 * (rival + 1) + n);
        // get waits for that player's thread. Comparing whole lists catches a lost, repeated or
        // reordered score alike.
        EXPECT_EQ(heard[i].get(), expected) << "player " << i;
    }
    // Each match ends with both last scores, however the relays were spread.
    for (int i = 0; i < 2 * PAIRS; ++i) {
        std::map<std::string, int> finals;
        for (int k = 0; k < 2; ++k) {
            auto score = clients[i]->await(FIGHT_COMPLETE);
            ASSERT_TRUE(score) << "player " << i;
            finals[score->client().id()] = score->point();
        }
        int rival = i % 2 == 0 ? i + 1 : i - 1;
        // The last score sent is the final one: 1300 for player 0 and 2300 for player 1.
        EXPECT_EQ(finals[clients[i]->id], 1000 * (i + 1) + SCORES);
        EXPECT_EQ(finals[clients[rival]->id], 1000 * (rival + 1) + SCORES);
    }
}

// What connections may hold: unfinished frames are counted together, and one address may
// hold only so many connections.
class VersusServerLimitsTest : public VersusServerTest {
protected:
    void adjust(VersusServerOptions& options) override {
        // Two unfinished frames of about 40,000 bytes fit under this total, at about 80,000; a
        // third brings it to about 120,000 and over.
        options.maxUnfinishedBytes = 100000;
        // The unfinished-frame test opens five connections and a sixth after two have been closed,
        // so it stays within this limit and sees only the byte limit at work.
        options.maxPerAddress = 6;
    }
    // The first 40,000 bytes of a 60,000-byte frame.
    static std::string unfinishedFrame() { return std::string("\xE0\xD4\x03", 3) + std::string(40000, 'x'); }
};

TEST_F(VersusServerLimitsTest, UnfinishedFramesBeyondTheTotalCloseTheirConnectionOnly) {
    TestClient a("mossbell_1", server->port()), b("mossbell_2", server->port());
    startMatch(a, b);
    TestClient c("slow_1", server->port()), d("slow_2", server->port()), e("slow_3", server->port());
    c.sendRaw(unfinishedFrame());
    d.sendRaw(unfinishedFrame());
    // Besides checking that c stays open, the wait gives the server time to read these frames
    // before e adds its own.
    EXPECT_FALSE(c.closedByServer(std::chrono::milliseconds(300)));
    EXPECT_FALSE(d.closedByServer(std::chrono::milliseconds(100)));
    // The connection that goes over the total is the one closed; those already holding unfinished
    // frames keep theirs.
    e.sendRaw(unfinishedFrame());
    EXPECT_TRUE(e.closedByServer(std::chrono::seconds(5)));
    EXPECT_FALSE(c.closedByServer(std::chrono::milliseconds(100)));
    // The match goes on; and once one of them goes, its share is free again.
    a.send(points(a, 10));
    ASSERT_TRUE(b.await(SEND_POINT));
    d.sendRaw(std::string(20000, 'y'));  // finished: not a message, so that stream ends
    EXPECT_TRUE(d.closedByServer(std::chrono::seconds(5)));
    TestClient f("slow_4", server->port());
    // With d gone, c's 40,000 bytes and these 40,000 come to about 80,000 again, so f is allowed
    // to stay.
    f.sendRaw(unfinishedFrame());
    EXPECT_FALSE(f.closedByServer(std::chrono::milliseconds(300)));
}

TEST_F(VersusServerLimitsTest, OneAddressHoldsOnlySoManyConnections) {
    std::vector<std::unique_ptr<TestClient>> held;
    for (int i = 0; i < 6; ++i) {
        held.push_back(std::make_unique<TestClient>("mossbell_" + std::to_string(i), server->port()));
        held.back()->send(held.back()->request(PING));
        // Waiting for the answer makes sure the server has taken this connection on before the
        // next one is opened.
        ASSERT_TRUE(held.back()->await(PING)) << i;
    }
    TestClient extra("mossbell_extra", server->port());
    EXPECT_TRUE(extra.closedByServer(std::chrono::seconds(5)));
    held.pop_back();
    // Room again once the server has seen that one go.
    bool answered = false;
    // The server notices the closed connection a little later, so early tries may still be
    // refused. Each try closes its own connection at the end of the loop body and waits at most
    // 200 ms for an answer, about 10 s in all.
    for (int i = 0; i < 50 && !answered; ++i) {
        TestClient again("mossbell_again", server->port());
        again.send(again.request(PING));
        answered = again.await(PING, std::chrono::milliseconds(200)).has_value();
    }
    EXPECT_TRUE(answered);
}

// A dropped player comes back on a new connection with the token of its login; a third
// connection replaying that token later is refused and disturbs nobody.
TEST_F(VersusServerLongMatchTest, AResumeTokenWorksOnceAndAReplayIsRefused) {
    // Held by pointer so that the test can destroy the client mid-match, which is how the
    // connection is dropped.
    auto a = std::make_unique<TestClient>("mossbell_1", server->port());
    TestClient b("mossbell_2", server->port());
    a->asksToken = b.asksToken = true;
    // The login: its first answer is the token.
    a->send(a->request(PING));
    // The token is taken before startMatch, whose awaits read on through the same connection.
    auto offered = a->await(PING);
    ASSERT_TRUE(offered && offered->has_resumetoken()) << "no token at login";
    const std::string token = offered->resumetoken();
    startMatch(*a, b);
    a->send(points(*a, 40));
    ASSERT_TRUE(b.await(SEND_POINT));

    a.reset();  // the connection drops
    auto away = b.await(CLIENT_OFFLINE);
    ASSERT_TRUE(away);
    EXPECT_EQ(away->data(), 1);

    TestClient back("mossbell_1", server->port());
    back.asksToken = true;
    CM_MESSAGE resume = back.request(PING);
    resume.set_resumetoken(token);
    back.send(resume);
    auto sync = back.await(SYNC_DATA);
    ASSERT_TRUE(sync);
    EXPECT_TRUE(sync->resumed());
    EXPECT_EQ(sync->point(), 40);
    // Real time passes here, so the exact remainder is unknown; it only has to be above zero.
    EXPECT_GT(sync->timeleft(), 0);
    auto returned = b.await(CLIENT_OFFLINE);
    ASSERT_TRUE(returned);
    EXPECT_EQ(returned->data(), 0);

    TestClient replay("mossbell_1", server->port());
    CM_MESSAGE again = replay.request(PING);
    again.set_resumetoken(token);
    replay.send(again);
    // Takes the first message of whatever kind, not the first PING, so anything sent ahead of the
    // refusal would fail the checks.
    auto refused = replay.receive();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->opcode(), PING);
    EXPECT_EQ(refused->opresult(), NOT_LOGIN);
    // The real player plays on, undisturbed.
    back.send(points(back, 70));
    auto relayed = b.await(SEND_POINT);
    ASSERT_TRUE(relayed);
    EXPECT_EQ(relayed->point(), 70);
    // The match lasts 6 s, so 20 s leaves ample room for it to run to its end.
    auto final = back.await(FIGHT_COMPLETE, std::chrono::seconds(20));
    ASSERT_TRUE(final);
    ASSERT_TRUE(back.await(GAME_FINISH));
}

}  // namespace
}  // namespace versus
