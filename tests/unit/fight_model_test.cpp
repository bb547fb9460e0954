// The versus model fed by the game's listener: server messages go through the real dispatch
// into CFightClientCallback, and the model's derived state, rival and scores come out. The
// last cases run the matchmaking chain against a scripted server on the receive thread.
#include "versus_fixture.h"

using namespace versus_test;

namespace {

// Feeds server messages to the versus model and checks the state, rival, scores and attacks it
// derives. Most cases build messages with reply() and about(), hand them over with feed() on the
// test's own thread and read the model straight away. The last two connect fc to a FakeServer, so
// what the model shows there arrives later. Readiness counts for something once a rival is seated,
// which is why rivalArrives() comes before setStates(). A state set by a server message outranks
// the derived one until reset() or leaveFinished() lets go of it.
class FightModel : public game_test::GameTest, public VersusState {
protected:
    void SetUp() override {
        GameTest::SetUp();
        setUpVersus();
    }
    void TearDown() override {
        // The reverse of the set-up: the versus state goes first, while the director and the
        // shared game data it was built on still exist.
        tearDownVersus();
        GameTest::TearDown();
    }
};

TEST_F(FightModel, TheShownOnlineCountIsTheServersPlusEightHundredToNineHundred) {
    // Repeated because the added amount may differ from call to call. A server count of 5 must
    // show between 805 and 905, both ends included.
    for (int i = 0; i < 2000; ++i) {
        model->setOLCount(5);
        ASSERT_GE(model->m_iOnlineCount, 805);
        ASSERT_LE(model->m_iOnlineCount, 905);
    }
}

// One row of the table. getState() works from both player states and the state stored before, so a
// row fixes all three. Where before and expected differ, the state was recomputed; where they are
// equal, it was kept.
struct Derivation {
    int self, rival;
    int before;  // the state before the call
    int expected;
};

TEST_F(FightModel, TheStateFollowsBothPlayersReadiness) {
    const Derivation cases[] = {
        {NOT_READY, NOT_READY, CFightModel::FIGHT_NO_RIVAL, CFightModel::FIGHT_RIVAL_IN},
        {READY, NOT_READY, CFightModel::FIGHT_NO_RIVAL, CFightModel::FIGHT_RIVAL_IN},
        {NOT_READY, READY, CFightModel::FIGHT_BOTH_READY, CFightModel::FIGHT_RIVAL_IN},
        {READY, READY, CFightModel::FIGHT_RIVAL_IN, CFightModel::FIGHT_BOTH_READY},
        {PLAY, READY, CFightModel::FIGHT_BOTH_READY, CFightModel::FIGHT_IN_PLAY},
        {COUNT, PLAY, CFightModel::FIGHT_RIVAL_IN, CFightModel::FIGHT_IN_PLAY},
        // Someone counting down and nobody playing: the state stays.
        {COUNT, READY, CFightModel::FIGHT_BOTH_READY, CFightModel::FIGHT_BOTH_READY},
        {COUNT, COUNT, CFightModel::FIGHT_RIVAL_IN, CFightModel::FIGHT_RIVAL_IN},
    };
    // Without a rival getState() answers FIGHT_NO_RIVAL whatever the readiness, and no row could
    // be told from another.
    rivalArrives();
    for (const Derivation& c : cases) {
        setStates(c.self, c.rival);
        // Written after setStates() so that the row's own value is what getState() starts from.
        model->m_iState = c.before;
        EXPECT_EQ(model->getState(), c.expected) << c.self << "/" << c.rival;
    }
    // The last row left the player at COUNT, which the per-player getter returns as it is. A value
    // outside the enum reads 0, the same answer as for a missing rival.
    EXPECT_EQ(model->getState(CFightModel::PLAYER_SELF), COUNT);
    EXPECT_EQ(model->getState(static_cast<CFightModel::Player>(9)), 0);
}

TEST_F(FightModel, NoRivalMeansNoRivalStateAndNoRivalPlayerState) {
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_NO_RIVAL);
    EXPECT_EQ(model->getState(CFightModel::PLAYER_RIVAL), 0);
}

TEST_F(FightModel, StatesTheListenerSetsHoldWhateverThePlayersDoUntilReset) {
    struct Sticky {
        const char* name;
        std::vector<SM_MESSAGE> messages;
        int state;
    };
    // The finish rows start a game first, as a result belongs to a running match. The two final
    // scores carry no points here: it is their arrival from both players that ends the match.
    const Sticky cases[] = {
        {"game start", {reply(GAME_START)}, CFightModel::FIGHT_PLAYING},
        {"game finish", {reply(GAME_START), reply(GAME_FINISH, FAIL)}, CFightModel::FIGHT_FINISHED},
        {"both final scores",
         {reply(GAME_START), about(FIGHT_COMPLETE, "rv"), about(FIGHT_COMPLETE, "me")},
         CFightModel::FIGHT_FINISHED},
        {"kicked", {about(KICK_CLIENT, "me", FAIL)}, CFightModel::FIGHT_KICKED},
    };
    for (const Sticky& c : cases) {
        // A state set by the previous case would still hold here. reset() also takes the seat and
        // the rival away, so both are set up again.
        model->reset();
        seat();
        rivalArrives();
        setStates(READY, READY);
        // Starts from a derived state, so the change that follows can come from the messages
        // alone.
        ASSERT_EQ(model->getState(), CFightModel::FIGHT_BOTH_READY) << c.name;
        for (const SM_MESSAGE& m : c.messages) feed(m);
        // With the player at NOT_READY or READY and the rival not ready, the derivation would give
        // FIGHT_RIVAL_IN. Seeing c.state instead shows that it was not run over the message's
        // state.
        for (int self : {NOT_READY, READY, PLAY}) {
            setStates(self, NOT_READY);
            EXPECT_EQ(model->getState(), c.state) << c.name;
        }
        model->reset();
        EXPECT_EQ(model->getState(), CFightModel::FIGHT_NO_RIVAL) << c.name;
    }
}

TEST_F(FightModel, ARivalWhoWasReadyStaysReady) {
    rivalArrives();
    SM_MESSAGE ready = about(CHANGE_STATE, "rv");
    ready.set_playstate(READY);
    feed(ready);
    EXPECT_EQ(model->getState(CFightModel::PLAYER_RIVAL), READY);
    // Readiness is a one-way step for the rival: after READY, a notice with NOT_READY is ignored.
    SM_MESSAGE notReady = about(CHANGE_STATE, "rv");
    notReady.set_playstate(NOT_READY);
    feed(notReady);
    EXPECT_EQ(model->getState(CFightModel::PLAYER_RIVAL), READY);
}

// Only the server's GAME_START opens a game; a score, late from a match that is over, never does.
TEST_F(FightModel, OnlyTheServersStartOpensAMatchAndOnlyTheRivalsScoreCountsInIt) {
    rivalArrives();
    SM_MESSAGE late = about(SEND_POINT, "rv");
    late.set_point(300);
    // No game is running yet, so the 300 points are dropped and the state stays the derived one.
    feed(late);
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_RIVAL_IN);
    EXPECT_EQ(model->m_iRivalPoint, 0);
    EXPECT_FALSE(model->takeMatchStart());

    feed(reply(GAME_START));
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_PLAYING);
    EXPECT_TRUE(model->isMatchRunning());
    // The start is handed out once: the first call takes it and the second finds nothing, so a
    // polling caller begins a match one time per GAME_START.
    EXPECT_TRUE(model->takeMatchStart());
    EXPECT_FALSE(model->takeMatchStart());
    // A value set by hand, so that our own score of 400 coming back would be seen if it landed on
    // the rival's side.
    model->m_iRivalPoint = 70;
    SM_MESSAGE own = about(SEND_POINT, "me");
    own.set_point(400);
    feed(own);
    EXPECT_EQ(model->m_iRivalPoint, 70);
    SM_MESSAGE rival = about(SEND_POINT, "rv");
    rival.set_point(600);
    feed(rival);
    EXPECT_EQ(model->m_iRivalPoint, 600);

    feed(reply(GAME_FINISH, FAIL));
    EXPECT_FALSE(model->isMatchRunning());
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_FINISHED);
    // The lobby's next match is decided by readiness again.
    model->leaveFinished();
    // leaveFinished() releases FIGHT_FINISHED and keeps the rival. The two are not both ready, so
    // the derivation gives FIGHT_RIVAL_IN.
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_RIVAL_IN);
    // The same 300-point message again, now after a match instead of before one; it must not
    // reopen it.
    feed(late);
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_RIVAL_IN);
    EXPECT_FALSE(model->takeMatchStart());
}

// Our server kicks and then closes; the close reported right after must not hide the kick.
TEST_F(FightModel, AKickStaysAKickWhenTheConnectionEndsAfterIt) {
    rivalArrives();
    feed(reply(GAME_START));
    feed(about(KICK_CLIENT, "me", FAIL));
    callback.onDisconnectServer(0, "connection closed");
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_KICKED);
    // A timeout is the other way a connection can end, and it must leave the kick standing as
    // well.
    callback.onConnectTimeout();
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_KICKED);
    EXPECT_FALSE(model->isMatchRunning());
    // With the kick cleared, the very same callback gives FIGHT_DISCONNECTED, so it was the kick
    // that held it back above.
    model->reset();
    callback.onDisconnectServer(0, "connection closed");
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_DISCONNECTED);
}

TEST_F(FightModel, SeatedAtATableTheLastOtherEntryIsTheRivalNotYetReady) {
    SM_MESSAGE m = about(ENTER_TABLE, "me");
    Table* t = m.mutable_table();
    t->set_id(3);
    // The player's own entry is skipped and a later entry replaces an earlier one: "a" is taken
    // first, then "b" stays.
    for (const char* id : {"a", "me", "b"}) {
        Client* c = t->add_clients();
        setClient(c, id, id);
        // Sent as READY on purpose: a rival read from the table's list starts as NOT_READY all the
        // same.
        c->set_playstate(READY);
    }
    feed(m);
    EXPECT_EQ(model->getRivalName(), "b");
    EXPECT_EQ(model->getState(CFightModel::PLAYER_RIVAL), NOT_READY);
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_RIVAL_IN);
}

TEST_F(FightModel, ARivalComesWithItsStateAndGoesWhenItLeavesOrIsKicked) {
    for (OpCode gone : {LEAVE_TABLE, KICK_CLIENT}) {
        SM_MESSAGE in = about(ENTER_TABLE, "rv");
        in.mutable_client()->set_name("Bo");
        // Unlike a rival found in the table's list, one that arrives by its own notice keeps the
        // state it came with.
        in.mutable_client()->set_playstate(READY);
        feed(in);
        ASSERT_TRUE(model->hasRival());
        EXPECT_EQ(model->getRivalName(), "Bo");
        EXPECT_EQ(model->getState(CFightModel::PLAYER_RIVAL), READY);
        // The kick notice carries FAIL and the leave notice SUCCESS; the rival's seat must be
        // emptied by both.
        feed(about(gone, "rv", gone == KICK_CLIENT ? FAIL : SUCCESS));
        EXPECT_FALSE(model->hasRival()) << gone;
        EXPECT_EQ(model->getState(), CFightModel::FIGHT_NO_RIVAL) << gone;
    }
}

TEST_F(FightModel, TheFinalScoresGoToTheirPlayersAndTheResultWaitsForBoth) {
    rivalArrives();
    feed(reply(GAME_START));
    SM_MESSAGE mine = about(FIGHT_COMPLETE, "me");
    mine.set_point(1200);
    feed(mine);
    // One final score is not a result yet, so the match still counts as playing.
    EXPECT_FALSE(model->hasResult());
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_PLAYING);
    SM_MESSAGE theirs = about(FIGHT_COMPLETE, "rv");
    theirs.set_point(900);
    feed(theirs);
    EXPECT_EQ(model->m_iSelfPoint, 1200);
    EXPECT_EQ(model->m_iRivalPoint, 900);
    EXPECT_TRUE(model->hasResult());
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_FINISHED);
    // A next match starts from nothing.
    feed(reply(GAME_START));
    // GAME_START clears the result and both scores, so 1200 and 900 do not leak into the next
    // match.
    EXPECT_FALSE(model->hasResult());
    EXPECT_EQ(model->m_iSelfPoint, 0);
    EXPECT_EQ(model->m_iRivalPoint, 0);
}

TEST_F(FightModel, TheRivalsAttacksWaitForTheBoardInArrivalOrderAndOnlyOnce) {
    rivalArrives();
    // The repeated 4 shows that equal attacks are kept apart and not merged.
    for (int prop : {6, 4, 5, 4}) {
        SM_MESSAGE m = about(USE_PROP, "rv");
        m.set_data(prop);
        feed(m);
    }
    // Our own attack comes back as a notice too; it is not for this board.
    SM_MESSAGE own = about(USE_PROP, "me");
    own.set_data(5);
    feed(own);
    EXPECT_EQ(model->takeAttacks(), (std::vector<int>{6, 4, 5, 4}));
    EXPECT_TRUE(model->takeAttacks().empty());
    SM_MESSAGE late = about(USE_PROP, "rv");
    late.set_data(6);
    feed(late);
    // An attack still waiting when the model is reset must not reach the board of a later match.
    model->reset();
    EXPECT_TRUE(model->takeAttacks().empty());
}

// The receive thread runs the listener while the main thread polls, as in play.
TEST_F(FightModel, MatchmakingRunsByItselfAndTheServerGoingAwayIsSeen) {
    FakeServer server;
    fc->connectServerByIP("127.0.0.1", server.port());
    ASSERT_TRUE(server.accept());
    CM_MESSAGE request;
    ASSERT_TRUE(server.nextRequest(&request));
    // The chain starts by itself once connected: the count request goes first, and its reply sets
    // off the request for a room.
    EXPECT_EQ(request.opcode(), GET_ONLINE_COUNT);
    SM_MESSAGE count = reply(GET_ONLINE_COUNT);
    for (const char* id : {"me", "x"}) setClient(count.add_clients(), id);
    server.send(count);

    ASSERT_TRUE(server.nextRequest(&request));
    EXPECT_EQ(request.opcode(), ENTER_ROOM);
    // No room is named, so the choice is the server's; its id 5 then has to come back in the table
    // request.
    EXPECT_FALSE(request.has_room());
    // The reply listed two clients, so the shown count lies between 802 and 902.
    const int shown = model->getOnlineCount();
    EXPECT_GE(shown, 802);
    EXPECT_LE(shown, 902);
    SM_MESSAGE room = about(ENTER_ROOM, "me");
    room.mutable_room()->set_id(5);
    server.send(room);

    ASSERT_TRUE(server.nextRequest(&request));
    EXPECT_EQ(request.opcode(), ENTER_TABLE);
    EXPECT_EQ(request.room().id(), 5);
    EXPECT_FALSE(request.has_table());
    SM_MESSAGE table = about(ENTER_TABLE, "me");
    table.mutable_table()->set_id(3);
    setClient(table.mutable_table()->add_clients(), "me");
    server.send(table);
    // Alone at the table: nobody yet.
    ASSERT_TRUE(waitUntil([&] {
        // The table is set on the receive thread, so the pointer is looked at under the client's
        // lock.
        std::lock_guard<std::recursive_mutex> lock(fc->getLock());
        return fc->getTable() != nullptr;
    }));
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_NO_RIVAL);

    SM_MESSAGE rival = about(ENTER_TABLE, "rv");
    rival.mutable_client()->set_name("Bo");
    rival.mutable_table()->set_id(3);
    server.send(rival);
    ASSERT_TRUE(waitUntil([&] { return model->getState() == CFightModel::FIGHT_RIVAL_IN; }));
    EXPECT_EQ(model->getRivalName(), "Bo");
    EXPECT_TRUE(fc->isHeartBeating());

    server.send(reply(GAME_START));
    ASSERT_TRUE(waitUntil([&] { return model->getState() == CFightModel::FIGHT_PLAYING; }));
    // Mid-match the server goes away.
    server.closeClient();
    // This server gave out no resume token, so the loss is final at once instead of leading to a
    // reconnect.
    ASSERT_TRUE(waitUntil([&] { return model->getState() == CFightModel::FIGHT_DISCONNECTED; }));
    EXPECT_TRUE(waitIdle());
    EXPECT_FALSE(fc->isHeartBeating());
}

TEST_F(FightModel, ARefusedRequestAsksForTheStateAgainAndChangesNothing) {
    FakeServer server;
    fc->connectServerByIP("127.0.0.1", server.port());
    ASSERT_TRUE(server.accept());
    CM_MESSAGE request;
    ASSERT_TRUE(server.nextRequest(&request));  // the online count
    rivalArrives();
    setStates(READY, READY);
    ASSERT_EQ(model->getState(), CFightModel::FIGHT_BOTH_READY);
    // A FAIL answer to the player's own CHANGE_STATE. The listener reacts by asking for SYNC_DATA
    // and leaves the local state alone until the server has told the true one.
    server.send(about(CHANGE_STATE, "me", FAIL));
    ASSERT_TRUE(server.nextRequest(&request));
    EXPECT_EQ(request.opcode(), SYNC_DATA);
    EXPECT_EQ(model->getState(), CFightModel::FIGHT_BOTH_READY);
}

}  // namespace
