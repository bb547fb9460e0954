// Two (or more) of the game's own fight clients, each in its own process, against the real
// mossbell-server over loopback: the game's automatic chain has to carry every match.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "GameClientProcess.h"
#include "ServerProcess.h"
#include "TestClient.h"

namespace versus {
namespace {

// Holds the server process for one test. Clients are locals of the test body, so they are
// destroyed before the server is.
class GameClients : public ::testing::Test {
protected:
    void startServer(std::vector<std::string> flags) {
        server = std::make_unique<ServerProcess>(flags);
        ASSERT_TRUE(server->started()) << server->log();
    }
    // Needs startServer to have run, since the port comes from the running server.
    std::unique_ptr<GameClientProcess> client(const std::string& id) {
        return std::make_unique<GameClientProcess>(id, server->versusPort());
    }
    // Both seated at one table, each knowing the other as its rival.
    void seat(GameClientProcess& a, GameClientProcess& b) {
        ASSERT_TRUE(a.await("table ")) << a.transcript() << server->log();
        ASSERT_TRUE(b.await("rival " + a.id)) << b.transcript();
        ASSERT_TRUE(a.await("rival " + b.id)) << a.transcript();
    }
    // The match starts only once both are ready, so both commands are sent before either start is
    // awaited.
    void play(GameClientProcess& a, GameClientProcess& b) {
        seat(a, b);
        a.command("ready");
        b.command("ready");
        ASSERT_TRUE(a.await("start")) << a.transcript();
        ASSERT_TRUE(b.await("start")) << b.transcript();
    }

    std::unique_ptr<ServerProcess> server;
};

TEST_F(GameClients, PlayAFullMatchAndARetryAgainstTheSameRival) {
    startServer({"--match-seconds", "5", "--practice-after", "0"});
    auto a = client("mossbell_11");
    auto b = client("mossbell_22");
    play(*a, *b);
    a->command("point 120");
    a->command("prop 5");
    b->command("point 40");
    b->command("prop 6");
    // Each client prints only what its rival did, so these four lines show both relays working in
    // both directions.
    EXPECT_TRUE(b->await("point mossbell_11 120")) << b->transcript();
    EXPECT_TRUE(b->await("prop mossbell_11 5")) << b->transcript();
    EXPECT_TRUE(a->await("point mossbell_22 40")) << a->transcript();
    EXPECT_TRUE(a->await("prop mossbell_22 6")) << a->transcript();
    // Waiting for the finish first means the scores must already be in the history, which is then
    // searched without depending on their order.
    for (auto* c : {a.get(), b.get()}) {
        EXPECT_TRUE(c->await("finish 1")) << c->transcript();
        // Both scores come before the finish, in either order.
        for (const char* score : {"complete mossbell_11 120", "complete mossbell_22 40"})
            EXPECT_NE(std::find(c->history().begin(), c->history().end(), score), c->history().end())
                << score << "\n"
                << c->transcript();
    }
    // The game-over overlay's retry: a score of 0, then ready again at the same table.
    a->command("point 0");
    a->command("ready");
    b->command("ready");
    EXPECT_TRUE(a->await("start")) << a->transcript();
    EXPECT_TRUE(b->await("start")) << b->transcript();
    // Counted only after the new start has arrived. Answers on one connection keep their order, so
    // an error caused by the late score of 0 would be in the transcript by now.
    EXPECT_EQ(std::count_if(a->history().begin(), a->history().end(),
                            [](const std::string& l) { return l.rfind("error", 0) == 0; }),
              0)
        << a->transcript();
}

TEST_F(GameClients, ChangingRivalMeetsTheOneWhoWaits) {
    startServer({"--practice-after", "0"});
    auto a = client("mossbell_11");
    auto b = client("mossbell_22");
    seat(*a, *b);
    auto c = client("mossbell_33");
    // Once c has its table it waits there alone. Without this wait, a could ask for a change
    // before there was anyone but b to meet.
    ASSERT_TRUE(c->await("table ")) << c->transcript();
    a->command("change");
    EXPECT_TRUE(a->await("changed")) << a->transcript();
    EXPECT_TRUE(a->await("rival mossbell_33")) << a->transcript();
    EXPECT_TRUE(c->await("rival mossbell_11")) << c->transcript();
    // The rival left behind is told who went, which separates a change of table from a kick.
    EXPECT_TRUE(b->await("leave mossbell_11")) << b->transcript();
}

TEST_F(GameClients, ASecondLoginKicksTheFirst) {
    startServer({"--practice-after", "0"});
    auto a = client("mossbell_11");
    auto b = client("mossbell_22");
    seat(*a, *b);
    // The first process is still running here, so the server sees two connections with one id.
    auto again = client("mossbell_11");
    EXPECT_TRUE(a->await("kicked self")) << a->transcript();
    // The rival gets a kicked line and not a leave line when the seat was lost to a second login.
    EXPECT_TRUE(b->await("kicked mossbell_11")) << b->transcript();
    // The new connection is matched with the one left waiting.
    EXPECT_TRUE(again->await("rival mossbell_22")) << again->transcript();
    EXPECT_TRUE(b->await("rival mossbell_11")) << b->transcript();
}

TEST_F(GameClients, ASilentRivalIsDroppedWhileTheHeartbeatKeepsTheGameConnected) {
    startServer({"--practice-after", "0"});
    auto a = client("mossbell_11");
    ASSERT_TRUE(a->await("table ")) << a->transcript();
    // A client that sends nothing after sitting down and getting ready.
    TestClient silent("mossbell_quiet", server->versusPort());
    ASSERT_TRUE(silent.joinTable());
    // Built by hand because TestClient has no ready helper. It is the last message this client
    // sends, so its silence is measured from here.
    CM_MESSAGE ready = silent.request(CHANGE_STATE);
    ready.set_playstate(READY);
    ready.mutable_room()->set_id(1);
    silent.send(ready);
    ASSERT_TRUE(a->await("rival mossbell_quiet")) << a->transcript();
    a->command("ready");
    ASSERT_TRUE(a->await("start")) << a->transcript();
    // The lobby tests drop a client after 15.5 seconds without a message, so the default wait of
    // 20 would leave little margin on a slow machine.
    auto kicked = a->await("kicked mossbell_quiet", std::chrono::seconds(40));
    ASSERT_TRUE(kicked) << a->transcript();
    // The player sent no command during the long wait, so only its heartbeat kept it from being
    // dropped. Neither a timeout nor a lost connection may appear in its history.
    for (const auto& line : a->history()) {
        EXPECT_NE(line, "timeout") << a->transcript();
        EXPECT_NE(line.rfind("disconnected", 0), 0u) << a->transcript();
    }
    // The match is ended before the kick is announced, so the finish must already be in the
    // history.
    EXPECT_NE(std::find(a->history().begin(), a->history().end(), "finish 1"), a->history().end())
        << a->transcript();
    // The client hasn't read since it sat down; closedByServer discards what piled up until it
    // reaches the end of the stream.
    EXPECT_TRUE(silent.closedByServer());
}

TEST_F(GameClients, ARivalWhoDisconnectsMidMatchLosesAtOnce) {
    startServer({"--practice-after", "0"});
    auto a = client("mossbell_11");
    auto b = client("mossbell_22");
    play(*a, *b);
    a->command("point 30");
    b->command("point 90");
    // Waiting for the 90 to arrive shows that the server had counted a real score before the
    // disconnect turned it into 0.
    ASSERT_TRUE(a->await("point mossbell_22 90")) << a->transcript();
    b->kill();
    EXPECT_TRUE(a->await("complete mossbell_22 0")) << a->transcript();
    EXPECT_TRUE(a->await("finish 1")) << a->transcript();
    EXPECT_TRUE(a->await("leave mossbell_22")) << a->transcript();
}

TEST_F(GameClients, AServerKilledMidMatchIsReportedAsALostConnection) {
    startServer({"--practice-after", "0"});
    auto a = client("mossbell_11");
    auto b = client("mossbell_22");
    play(*a, *b);
    // SIGKILL can't be caught, so the server sends no farewell and the clients have to notice the
    // loss themselves.
    server->stop(SIGKILL);
    // The game's connection notices the closed stream, or at the latest its silence limit.
    for (auto* c : {a.get(), b.get()}) {
        // An empty pattern takes whatever line comes next. The loop passes over ordinary events
        // until one reports the loss, and each wait gets a fresh 40 seconds.
        auto lost = c->await("", std::chrono::seconds(40));
        while (lost && *lost != "timeout" && lost->rfind("disconnected", 0) != 0)
            lost = c->await("", std::chrono::seconds(40));
        EXPECT_TRUE(lost) << c->transcript();
    }
    // Nothing else breaks: requests on the closed connection fail quietly.
    a->command("point 10");
    // The point before it is sent with no server left; quit then ends the input loop, so the
    // client leaves by its usual path.
    a->command("quit");
}

TEST_F(GameClients, ALonePlayerGetsThePracticeRivalAndPlaysAMatchAgainstIt) {
    // The match has to last long enough for the practice rival both to score and to attack before
    // the finish.
    startServer({"--match-seconds", "10", "--practice-after", "1", "--practice-pace", "0.5"});
    auto a = client("mossbell_11");
    auto rival = a->await("rival practice_");
    ASSERT_TRUE(rival) << a->transcript() << server->log();
    // The line reads "rival", then the id, then the name, so this checks the name after the id
    // prefix has matched.
    EXPECT_NE(rival->find("Practice rival"), std::string::npos) << *rival;
    a->command("ready");
    ASSERT_TRUE(a->await("start")) << a->transcript();
    // The player itself sends neither points nor attacks, so both lines can come only from the
    // practice rival.
    EXPECT_TRUE(a->await("point practice_")) << a->transcript();
    EXPECT_TRUE(a->await("prop practice_")) << a->transcript();
    EXPECT_TRUE(a->await("finish 1")) << a->transcript();
}

}  // namespace
}  // namespace versus
