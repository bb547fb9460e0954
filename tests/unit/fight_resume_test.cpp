// A versus connection lost mid-match and got back: the game's own listener and fight client
// against a scripted server on loopback, the model polled as the board polls it.
#include "versus_fixture.h"

using namespace versus_test;

namespace {

// Breaks the connection in a running match and checks how the game gets back, or gives up.
// playing() brings client and server into a match with a resume token, and dropAndReturn() closes
// the connection and takes the client's return. From there the server's answer decides: a
// SYNC_DATA marked as resumed continues the match, NOT_LOGIN ends it, and final scores show its
// result. The fight client works on its own thread, so the cases wait for a state with waitUntil
// before they check what depends on it.
class FightResume : public game_test::GameTest, public VersusState {
protected:
    void SetUp() override {
        GameTest::SetUp();
        setUpVersus();
    }
    void TearDown() override {
        tearDownVersus();
        GameTest::TearDown();
    }
    // Connected, logged in with a token, seated and in a running match.
    void playing(FakeServer& server) {
        fc->connectServerByIP("127.0.0.1", server.port());
        ASSERT_TRUE(server.accept());
        CM_MESSAGE request;
        ASSERT_TRUE(server.nextRequest(&request));
        // The field is present but empty: that is how the game asks for a token without having one
        // yet.
        EXPECT_TRUE(request.has_resumetoken()) << "the game did not ask for a token";
        EXPECT_EQ(request.resumetoken(), "");
        SM_MESSAGE token = reply(PING);
        token.set_resumetoken("0123456789abcdef0123456789abcdef");
        server.send(token);
        // Waited for, because a drop before the token is stored would leave nothing to resume
        // with.
        ASSERT_TRUE(waitUntil([&] { return fc->hasResumeToken(); }));
        seat();
        // Through the socket: the receive thread alone reads the stream.
        SM_MESSAGE rival = about(ENTER_TABLE, "rv");
        rival.mutable_client()->set_name("Bo");
        rival.mutable_table()->set_id(3);
        server.send(rival);
        ASSERT_TRUE(waitUntil([&] { return model->hasRival(); }));
        server.send(reply(GAME_START));
        ASSERT_TRUE(waitUntil([&] { return model->getState() == CFightModel::FIGHT_PLAYING; }));
        // Points that the resumed connection is expected to report, see the SEND_POINT check after
        // the resume.
        model->setSelfPoint(35);
    }
    // The connection drops; the game comes back and its first request is the resume.
    void dropAndReturn(FakeServer& server) {
        server.closeClient();
        ASSERT_TRUE(waitUntil([&] { return model->isReconnecting(); }));
        // The board goes on while the client reconnects, so the model must not leave
        // FIGHT_PLAYING.
        EXPECT_EQ(model->getState(), CFightModel::FIGHT_PLAYING) << "the match stopped while away";
        ASSERT_TRUE(server.accept(std::chrono::seconds(5)));
        CM_MESSAGE first;
        // The heartbeat of the old connection may still wait in the reader; nothing else may
        // come before the resume.
        do {
            ASSERT_TRUE(server.nextRequest(&first, false));
            ASSERT_EQ(first.opcode(), PING) << "a request went out before the resume";
        } while (first.resumetoken().empty());
        // The resume is itself a PING, told from the heartbeat by its non-empty token, and it must
        // carry the one handed out in playing().
        EXPECT_EQ(first.resumetoken(), "0123456789abcdef0123456789abcdef");
        EXPECT_EQ(first.client().id(), "me");
    }
};

TEST_F(FightResume, ADroppedMatchIsResumedWithTheTokenAndWhatWasDoneMeanwhileIsSent) {
    FakeServer server;
    playing(server);
    dropAndReturn(server);
    // Used while away: held, not lost.
    fc->useProp(5);
    SM_MESSAGE back = about(SYNC_DATA, "me");
    back.set_resumed(true);
    // The server's clock for the match. It is handed to the board once: the first take gives
    // 61500, the next gives -1.
    back.set_timeleft(61500);
    back.mutable_room()->set_id(5);
    back.mutable_table()->set_id(3);
    back.mutable_table()->set_tablestate(GAMEING);
    server.send(back);
    SM_MESSAGE rivalPoints = about(SEND_POINT, "rv");
    rivalPoints.set_point(80);
    server.send(rivalPoints);

    CM_MESSAGE request;
    ASSERT_TRUE(server.nextRequest(&request));
    // The order is fixed: the current score of 35 goes out first, then the attack that was held
    // back while away.
    EXPECT_EQ(request.opcode(), SEND_POINT);
    EXPECT_EQ(request.point(), 35) << "the points made meanwhile were not sent";
    ASSERT_TRUE(server.nextRequest(&request));
    EXPECT_EQ(request.opcode(), USE_PROP);
    EXPECT_EQ(request.data(), 5);
    ASSERT_TRUE(waitUntil([&] { return model->getRivalPoint() == 80; }));
    EXPECT_FALSE(model->isReconnecting());
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_PLAYING);
    EXPECT_EQ(model->takeServerTimeLeft(), 61500);
    EXPECT_EQ(model->takeServerTimeLeft(), -1);
}

TEST_F(FightResume, AResumeTheServerRefusesEndsTheMatchWithItsOwnMessage) {
    FakeServer server;
    playing(server);
    dropAndReturn(server);
    // The refusal is a NOT_LOGIN answer to the PING that carried the token.
    server.send(reply(PING, NOT_LOGIN));
    ASSERT_TRUE(waitUntil([&] { return model->getState() == CFightModel::FIGHT_DISCONNECTED; }));
    // resumeFailed() tells a refusal by the server from a plain network loss, which ends in the
    // same state. The token is dropped as well, so it cannot be offered again.
    EXPECT_TRUE(model->resumeFailed());
    EXPECT_FALSE(model->isReconnecting());
    EXPECT_FALSE(fc->hasResumeToken());
}

TEST_F(FightResume, AMatchThatEndedWhileAwayIsShownWithTheServersResult) {
    FakeServer server;
    playing(server);
    dropAndReturn(server);
    SM_MESSAGE mine = about(FIGHT_COMPLETE, "me"), theirs = about(FIGHT_COMPLETE, "rv");
    // The local score was 35, so reading 0 at the end shows that the server's result replaced it.
    mine.set_point(0);
    theirs.set_point(90);
    server.send(mine);
    server.send(theirs);
    server.send(reply(GAME_FINISH, FAIL));
    SM_MESSAGE token = reply(PING);
    token.set_resumetoken("fedcba9876543210fedcba9876543210");
    server.send(token);
    ASSERT_TRUE(waitUntil([&] { return model->getState() == CFightModel::FIGHT_FINISHED; }));
    EXPECT_TRUE(model->hasResult());
    EXPECT_EQ(model->getSelfPoint(), 0);
    EXPECT_EQ(model->getRivalPoint(), 90);
    // The scores and the finish come before the new token, so the match can be shown as finished a
    // moment before the reconnect is over.
    ASSERT_TRUE(waitUntil([&] { return !model->isReconnecting(); }));
    EXPECT_FALSE(model->resumeFailed());
}

TEST_F(FightResume, NoReturnWithinTheWindowIsANetworkErrorAsBefore) {
    FakeServer server;
    playing(server);
    // Shortened so that the case need not wait through the usual window, which is put back below.
    fc->setResumeWindowMs(2000);
    server.closeClient();
    // With nobody listening, the attempts to come back fail until the window runs out.
    server.stopListening();
    ASSERT_TRUE(waitUntil([&] { return model->isReconnecting(); }));
    ASSERT_TRUE(waitUntil([&] { return model->getState() == CFightModel::FIGHT_DISCONNECTED; }));
    fc->setResumeWindowMs(CFightClient::RESUME_WINDOW_MS);
    EXPECT_FALSE(model->resumeFailed());
    EXPECT_FALSE(model->isReconnecting());
}

TEST_F(FightResume, AKickStaysAKickAndIsNotTriedAgain) {
    FakeServer server;
    playing(server);
    server.send(about(KICK_CLIENT, "me", FAIL));
    // The kick has to be seen before the close; otherwise the close would look like a lost
    // connection and start a resume.
    ASSERT_TRUE(waitUntil([&] { return model->getState() == CFightModel::FIGHT_KICKED; }));
    server.closeClient();
    // The accept has to run out of time: after a kick the client must not connect again.
    EXPECT_FALSE(server.accept(std::chrono::milliseconds(1500))) << "came back after a kick";
    EXPECT_FALSE(model->isReconnecting());
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_KICKED);
}

}  // namespace
