// The match logic on its own: the game's automatic chain, the match clock, relays, refusals,
// kicks and the practice rival's cue.
#include <functional>

#include "FrameCodec.h"
#include "lobby_fixture.h"

namespace versus {
namespace {

// Neither request names a room or a table, so this pins the defaults: an entry without a room
// lands in room 1, and an entry without a table goes to a table where someone already waits. The
// list answer already counts the asker, which is why player 1 sees one client and player 2 sees
// two.
TEST_F(LobbyTest, TheGamesChainSeatsTwoPlayersAtOneTable) {
    join(1);
    auto first = drain(1);
    ASSERT_EQ(ops(first), (std::vector<OpCode>{GET_ONLINE_COUNT, ENTER_ROOM, ENTER_TABLE}));
    EXPECT_EQ(first[0].clients_size(), 1);
    EXPECT_EQ(first[1].room().id(), 1);
    EXPECT_EQ(first[2].client().id(), idOf(1));
    EXPECT_EQ(first[2].table().clients_size(), 1);
    EXPECT_EQ(first[2].table().tablestate(), WAITING);

    // Player 1's inbox was emptied above, so whatever it holds after this join was caused by
    // player 2's arrival.
    join(2);
    auto second = drain(2);
    ASSERT_EQ(ops(second), (std::vector<OpCode>{GET_ONLINE_COUNT, ENTER_ROOM, ENTER_TABLE}));
    EXPECT_EQ(second[0].clients_size(), 2);
    const ::Table& table = second[2].table();
    EXPECT_EQ(table.id(), first[2].table().id());
    ASSERT_EQ(table.clients_size(), 2);
    EXPECT_EQ(table.clients(0).id(), idOf(1));
    EXPECT_EQ(table.clients(1).id(), idOf(2));
    EXPECT_EQ(table.room().id(), 1);

    // The one already seated hears about the newcomer, with the whole table.
    auto told = drain(1);
    ASSERT_EQ(ops(told), (std::vector<OpCode>{ENTER_TABLE}));
    EXPECT_EQ(told[0].client().id(), idOf(2));
    EXPECT_EQ(told[0].client().name(), "Player 2");
    EXPECT_EQ(told[0].table().clients_size(), 2);
}

// A state change goes to both seats, the sender included, and carries the record of the player who
// changed. The second READY queues its own CHANGE_STATE before GAME_START, so a client sees its
// rival ready before the match begins.
TEST_F(LobbyTest, ReadyStatesReachBothAndBothReadyStartsTheMatch) {
    join(1);
    join(2);
    drain(1);
    drain(2);
    sendState(1, READY);
    for (SessionId s : {1, 2}) {
        auto got = drain(s);
        ASSERT_EQ(ops(got), (std::vector<OpCode>{CHANGE_STATE})) << s;
        EXPECT_EQ(got[0].client().id(), idOf(1));
        EXPECT_EQ(got[0].playstate(), READY);
    }
    sendState(2, READY);
    for (SessionId s : {1, 2}) {
        auto got = drain(s);
        ASSERT_EQ(ops(got), (std::vector<OpCode>{CHANGE_STATE, GAME_START})) << s;
        EXPECT_EQ(got[1].opresult(), SUCCESS);
        EXPECT_EQ(got[1].table().tablestate(), GAMEING);
    }
    EXPECT_EQ(lobby.figures().matchesRunning, 1u);
}

// Neither sender gets an echo. Player 1 sends a score and an attack, yet its inbox holds just
// player 2's score of 12, so a client can read an incoming SEND_POINT as its rival's.
TEST_F(LobbyTest, PointsAndAttacksGoToTheRivalOnly) {
    startMatch(1, 2);
    sendPoint(1, 30);
    sendProp(1, 5);
    sendPoint(2, 12);
    auto toTwo = drain(2);
    ASSERT_EQ(ops(toTwo), (std::vector<OpCode>{SEND_POINT, USE_PROP}));
    EXPECT_EQ(toTwo[0].client().id(), idOf(1));
    EXPECT_EQ(toTwo[0].point(), 30);
    EXPECT_EQ(toTwo[1].data(), 5);
    auto toOne = drain(1);
    ASSERT_EQ(ops(toOne), (std::vector<OpCode>{SEND_POINT}));
    EXPECT_EQ(toOne[0].point(), 12);
}

// Covers one whole match on the hand-moved clock: scores, the end by time, and the same two
// players starting again at the same table without re-entering it.
TEST_F(LobbyTest, TheMatchEndsAfterItsTimeWithBothScoresAndTheTableWaitsForARetry) {
    startMatch(1, 2);
    sendPoint(1, 40);
    sendPoint(2, 55);
    drain(1);
    drain(2);
    // Heartbeats keep both alive while the clock runs.
    for (int second = 5; second <= 120; second += 5) {
        // Steps of 5 seconds stay well under the silence limit, which other tests place at about
        // 15. From 5 to 120 that makes 24 heartbeats for each player, hence the 24 PING answers
        // below. An early finish at 120 would show up among them and fail that comparison.
        now = at(second);
        send(1, PING);
        send(2, PING);
        lobby.tick(now);
    }
    for (SessionId s : {1, 2}) EXPECT_EQ(ops(drain(s)), std::vector<OpCode>(24, PING));
    now = at(122.5);
    lobby.tick(now);
    for (SessionId s : {1, 2}) {
        auto got = drain(s);
        // Both players get the same three messages in the same order: the scores in seat order,
        // then the finish. The finish says FAIL to both although the scores are 40 and 55, so its
        // result does not tell who won. Both players are still at the table, which is back to
        // WAITING.
        ASSERT_EQ(ops(got), (std::vector<OpCode>{FIGHT_COMPLETE, FIGHT_COMPLETE, GAME_FINISH})) << s;
        EXPECT_EQ(got[0].client().id(), idOf(1));
        EXPECT_EQ(got[0].point(), 40);
        EXPECT_EQ(got[1].client().id(), idOf(2));
        EXPECT_EQ(got[1].point(), 55);
        EXPECT_EQ(got[2].opresult(), FAIL);
        EXPECT_EQ(got[2].table().tablestate(), WAITING);
        EXPECT_EQ(got[2].table().clients_size(), 2);
    }
    EXPECT_EQ(lobby.figures().matchesRunning, 0u);

    // Retry meets the same rival: a score of 0 is not relayed, both ready again starts again.
    sendPoint(1, 0);
    // The refusal goes to the sender alone, and reading it with last() leaves it in the inbox.
    // That is why the check for GAME_START further down looks at the back of the drained messages
    // and not at the whole list.
    EXPECT_EQ(last(1, SEND_POINT).opresult(), GAME_NOSTART);
    EXPECT_TRUE(drain(2).empty());
    sendState(1, READY);
    sendState(2, READY);
    EXPECT_EQ(ops(drain(1)).back(), GAME_START);
    EXPECT_EQ(ops(drain(2)).back(), GAME_START);
}

// Pins the edges of the end: a score sent at 120.5 seconds is still taken, the match still runs at
// 121 and is over at 122. The ten-second steps before that are there to keep both players from
// being dropped for silence.
TEST_F(LobbyTest, PointsSentInTheGraceCount) {
    startMatch(1, 2);
    for (double t : {10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0, 90.0, 100.0, 110.0, 120.5}) {
        now = at(t);
        send(1, PING);
        send(2, PING);
        lobby.tick(now);
    }
    // The clock still stands at 120.5 here, because the last pass of the loop left it there.
    sendPoint(2, 77);
    now = at(121);
    lobby.tick(now);
    EXPECT_EQ(lobby.figures().matchesRunning, 1u);
    now = at(122);
    lobby.tick(now);
    // Scores are reported in seat order, so the last FIGHT_COMPLETE in the inbox is player 2's,
    // the one that must carry the late 77.
    EXPECT_EQ(last(1, FIGHT_COMPLETE).point(), 77);
}

// The order matters: the test compares stages with >= to run every step up to the wanted one, so a
// new stage has to go in at the place where it is reached.
enum class Stage { CONNECTED, IN_ROOM, SEATED, PLAYING };

// One row of the refusal table: how far player 1 gets first, the request it then sends, and the
// result expected. The five numbers are optional fields of the request, so a row can leave one out
// on purpose and have that tested.
struct Refusal {
    const char* what;
    Stage stage;
    OpCode op;
    OpResult expected;
    int playState, point, data, room, table;  // -1: field left out
};

// Joins the lobby fixture with a parameter, so each row runs as its own test with a new lobby and
// an empty inbox.
class LobbyRefusalTest : public LobbyTest, public ::testing::WithParamInterface<Refusal> {};

// Brings player 1 to the row's stage, clears the inboxes, sends one request and expects one answer
// with the same op code. The rival must hear nothing and no connection may be closed, so a refusal
// has no effect that others can see.
TEST_P(LobbyRefusalTest, ARefusedRequestGetsItsResultAndChangesNothing) {
    const Refusal& c = GetParam();
    lobby.connected(1, now);
    if (c.stage >= Stage::IN_ROOM) send(1, ENTER_ROOM);
    if (c.stage >= Stage::SEATED) send(1, ENTER_TABLE);
    if (c.stage >= Stage::PLAYING) {
        // Player 1 already waits alone at a table, so this join seats player 2 opposite, and the
        // two READY states start the match.
        join(2);
        sendState(1, READY);
        sendState(2, READY);
    }
    drain(1);
    // Below the PLAYING stage there is no player 2. Draining it then just yields an empty list, so
    // the same checks serve for every row.
    drain(2);
    CM_MESSAGE m = request(1, c.op);
    if (c.playState >= 0) m.set_playstate(static_cast<PlayState>(c.playState));
    // Points need a different test from the other fields because a negative score is itself a
    // case: -5 must be sent, while -1 still means left out. A row therefore cannot use -1 as a
    // score to send.
    if (c.point >= -1000 && c.point != -1) m.set_point(c.point);
    if (c.data >= 0) m.set_data(c.data);
    if (c.room >= 0) m.mutable_room()->set_id(c.room);
    if (c.table >= 0) m.mutable_table()->set_id(c.table);
    send(1, m);
    auto got = drain(1);
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].opcode(), c.op) << c.what;
    // Comparing the names instead of the enum values makes a failure print readable results.
    EXPECT_EQ(OpResult_Name(got[0].opresult()), OpResult_Name(c.expected)) << c.what;
    EXPECT_TRUE(drain(2).empty()) << c.what;
    EXPECT_TRUE(output.closed.empty()) << c.what;
}

// The last five numbers of a row are play state, point, data, room and table. In "points at no
// table" they read -1, 5, -1, 1, -1: a score of 5 sent with room 1 and nothing else. The stage is
// part of the case: the same score of 5 is refused as CLIENT_NOTINTABLE in a room and as
// GAME_NOSTART at a table.
INSTANTIATE_TEST_SUITE_P(
    Requests, LobbyRefusalTest,
    ::testing::Values(
        Refusal{"table before room", Stage::CONNECTED, ENTER_TABLE, CLIENT_NOTINROOM, -1, -1, -1, -1, -1},
        Refusal{"unknown room", Stage::CONNECTED, ENTER_ROOM, ROOM_NOTEXIST, -1, -1, -1, 9, -1},
        Refusal{"room twice", Stage::IN_ROOM, ENTER_ROOM, ALREADY_IN_ROOM, -1, -1, -1, -1, -1},
        Refusal{"unknown table", Stage::IN_ROOM, ENTER_TABLE, TABLE_NOTEXIST, -1, -1, -1, 1, 999},
        Refusal{"ready at no table", Stage::IN_ROOM, CHANGE_STATE, CLIENT_NOTINTABLE, 1, -1, -1, 1, -1},
        Refusal{"points at no table", Stage::IN_ROOM, SEND_POINT, CLIENT_NOTINTABLE, -1, 5, -1, 1, -1},
        Refusal{"leave no table", Stage::IN_ROOM, LEAVE_TABLE, CLIENT_NOTINTABLE, -1, -1, -1, 1, -1},
        Refusal{"change no table", Stage::IN_ROOM, CHANGE_TABLE, CLIENT_NOTINTABLE, -1, -1, -1, 1, -1},
        Refusal{"second table", Stage::SEATED, ENTER_TABLE, ALREADY_IN_TABLE, -1, -1, -1, 1, -1},
        Refusal{"claims PLAY", Stage::SEATED, CHANGE_STATE, STATE_ERRO, 2, -1, -1, 1, -1},
        Refusal{"points before start", Stage::SEATED, SEND_POINT, GAME_NOSTART, -1, 5, -1, 1, -1},
        Refusal{"attack before start", Stage::SEATED, USE_PROP, GAME_NOSTART, -1, -1, 4, 1, -1},
        Refusal{"unknown attack", Stage::PLAYING, USE_PROP, PARAMETER_LACK, -1, -1, 9, 1, -1},
        Refusal{"negative points", Stage::PLAYING, SEND_POINT, PARAMETER_LACK, -1, -5, -1, 1, -1},
        Refusal{"ready mid-match", Stage::PLAYING, CHANGE_STATE, GAME_ALREADY_START, 1, -1, -1, 1, -1},
        Refusal{"start is the server's", Stage::SEATED, GAME_START, NOT_SUPPORT, -1, -1, -1, -1, -1},
        Refusal{"kick is the server's", Stage::SEATED, KICK_CLIENT, NOT_SUPPORT, -1, -1, -1, -1, -1}),
    [](const ::testing::TestParamInfo<Refusal>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so
        // everything else becomes an underscore: "start is the server's" turns into
        // start_is_the_server_s. Names must also be unique within the suite, so two rows must not
        // have the same text after this change.
        std::string name = info.param.what;
        // The cast below matters because isalnum is undefined for negative values, which a plain
        // char can hold.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A table seats two. Player 3 has to name the table, since an entry without one would be given a
// free seat elsewhere and not be refused.
TEST_F(LobbyTest, AFullTableIsRefused) {
    join(1);
    join(2);
    int table = last(1, ENTER_TABLE).table().id();
    lobby.connected(3, now);
    send(3, ENTER_ROOM);
    CM_MESSAGE m = request(3, ENTER_TABLE);
    m.mutable_room()->set_id(1);
    m.mutable_table()->set_id(table);
    send(3, m);
    EXPECT_EQ(last(3, ENTER_TABLE).opresult(), TABLE_FULL);
}

// A disconnect in mid-match is a forfeit: the leaver's 90 is reported as 0 while the rival keeps
// its 20. The match is closed before the departure is announced, so the rival gets both scores and
// GAME_FINISH first, then a LEAVE_TABLE whose table holds one client.
TEST_F(LobbyTest, LeavingMidMatchLosesAndTheRivalHearsAtOnce) {
    startMatch(1, 2);
    sendPoint(1, 90);
    sendPoint(2, 20);
    drain(2);
    lobby.disconnected(1, now);
    auto got = drain(2);
    ASSERT_EQ(ops(got), (std::vector<OpCode>{FIGHT_COMPLETE, FIGHT_COMPLETE, GAME_FINISH, LEAVE_TABLE}));
    EXPECT_EQ(got[0].client().id(), idOf(1));
    EXPECT_EQ(got[0].point(), 0);
    EXPECT_EQ(got[1].point(), 20);
    EXPECT_EQ(got[2].opresult(), FAIL);
    EXPECT_EQ(got[3].client().id(), idOf(1));
    EXPECT_EQ(got[3].table().clients_size(), 1);
    EXPECT_EQ(lobby.figures().players, 1u);
    EXPECT_EQ(lobby.figures().matchesRunning, 0u);

    // The one left behind waits at its table for the next rival.
    join(3);
    // Player 2 sent nothing since the forfeit, so this shows that it kept its seat and was offered
    // to the newcomer.
    EXPECT_EQ(last(2, ENTER_TABLE).client().id(), idOf(3));
}

// With no match running, leaving brings no scores and no GAME_FINISH. The leaver gets one answer
// to its request and the rival one notice naming the leaver.
TEST_F(LobbyTest, LeaveTableAnswersTheLeaverAndTellsTheRival) {
    join(1);
    join(2);
    drain(1);
    drain(2);
    CM_MESSAGE m = request(1, LEAVE_TABLE);
    m.mutable_room()->set_id(1);
    send(1, m);
    EXPECT_EQ(ops(drain(1)), (std::vector<OpCode>{LEAVE_TABLE}));
    auto told = drain(2);
    ASSERT_EQ(ops(told), (std::vector<OpCode>{LEAVE_TABLE}));
    EXPECT_EQ(told[0].client().id(), idOf(1));
}

// The newest login wins. Session 3 takes over the id, session 1 is told why and closed, and the
// running match ends as a forfeit. The rival's last message is KICK_CLIENT here, where a plain
// departure would bring LEAVE_TABLE.
TEST_F(LobbyTest, ASecondLoginWithTheSameIdKicksTheOldConnection) {
    startMatch(1, 2);
    lobby.connected(3, now);
    CM_MESSAGE m = request(1, GET_ONLINE_COUNT);  // session 3 speaking as player 1
    send(3, m);
    auto kicked = drain(1);
    ASSERT_FALSE(kicked.empty());
    EXPECT_EQ(kicked[0].opcode(), KICK_CLIENT);
    EXPECT_EQ(kicked[0].opresult(), FAIL);
    EXPECT_EQ(kicked[0].client().id(), idOf(1));
    EXPECT_EQ(kicked[0].data(), KICK_LOGIN_OTHERPALCE);
    EXPECT_TRUE(output.closed.count(1));
    EXPECT_EQ(ops(drain(2)), (std::vector<OpCode>{FIGHT_COMPLETE, FIGHT_COMPLETE, GAME_FINISH, KICK_CLIENT}));
    EXPECT_EQ(last(3, GET_ONLINE_COUNT).opresult(), SUCCESS);
    EXPECT_EQ(lobby.figures().kicks, 1u);
}

// A connection is bound to the id it named first. Session 1 has already spoken as player 1, so a
// request with player 2's id gets NOT_LOGIN. It must not count as a second login, which would kick
// player 2, as happens above when a connection that has named nobody yet uses a taken id.
TEST_F(LobbyTest, AConnectionCannotSpeakForAnotherPlayer) {
    join(1);
    join(2);
    drain(2);
    CM_MESSAGE m = request(2, SYNC_DATA);
    send(1, m);
    EXPECT_EQ(last(1, SYNC_DATA).opresult(), NOT_LOGIN);
    EXPECT_TRUE(drain(2).empty());
    EXPECT_TRUE(output.closed.empty());
}

// The version is checked on a later request too, here a plain heartbeat from a seated player. The
// rival sees an ordinary departure and stays connected.
TEST_F(LobbyTest, AnotherProtocolVersionClosesThatConnectionOnly) {
    join(1);
    join(2);
    drain(2);
    CM_MESSAGE m = request(1, PING);
    m.set_apiverison("9.9");
    send(1, m);
    EXPECT_EQ(output.closed, (std::set<SessionId>{1}));
    EXPECT_EQ(ops(drain(2)), (std::vector<OpCode>{LEAVE_TABLE}));
}

// At 15.5 seconds player 1 has said nothing since 0 and is dropped, while player 2 spoke at 10 and
// is just 5.5 seconds old. The rival's first message is the answer to its own heartbeat, and then
// comes the usual forfeit, ending in KICK_CLIENT.
TEST_F(LobbyTest, SilenceDropsTheClientAndTellsItsRival) {
    startMatch(1, 2);
    now = at(10);
    send(2, PING);
    now = at(15.5);
    lobby.tick(now);
    EXPECT_TRUE(output.closed.count(1));
    EXPECT_FALSE(output.closed.count(2));
    auto gone = drain(1);
    ASSERT_FALSE(gone.empty());
    // The last message is the one checked, because the kick is the final thing the dropped client
    // is sent.
    EXPECT_EQ(gone.back().opcode(), KICK_CLIENT);
    EXPECT_EQ(gone.back().data(), KICK_NET_DISCONNECT);
    auto told = drain(2);
    ASSERT_EQ(ops(told),
              (std::vector<OpCode>{PING, FIGHT_COMPLETE, FIGHT_COMPLETE, GAME_FINISH, KICK_CLIENT}));
    EXPECT_EQ(told.back().client().id(), idOf(1));
    EXPECT_EQ(told.back().opresult(), FAIL);
}

// When player 1 asks to change, two players wait alone: player 2, just left behind, and player 3.
// Player 1 has to land with player 3, who is listed first because that seat was taken earlier.
TEST_F(LobbyTest, ChangingTableAvoidsTheLastRivalWhenAnotherWaits) {
    join(1);
    join(2);  // 1 and 2 at one table
    join(3);  // 3 alone at a second
    drain(1);
    drain(2);
    drain(3);
    CM_MESSAGE m = request(1, CHANGE_TABLE);
    send(1, m);
    auto got = drain(1);
    ASSERT_EQ(ops(got), (std::vector<OpCode>{CHANGE_TABLE, ENTER_TABLE}));
    ASSERT_EQ(got[1].table().clients_size(), 2);
    EXPECT_EQ(got[1].table().clients(0).id(), idOf(3));
    EXPECT_EQ(ops(drain(2)), (std::vector<OpCode>{LEAVE_TABLE}));
    EXPECT_EQ(last(3, ENTER_TABLE).client().id(), idOf(1));

    // With nobody else waiting, 2 meets the last rival again rather than waiting alone.
    send(1, CHANGE_TABLE);
    send(2, CHANGE_TABLE);
    auto again = drain(2);
    ASSERT_EQ(ops(again).back(), ENTER_TABLE);
    ASSERT_EQ(again.back().table().clients_size(), 2);
}

// Leaving the room gives up the seat as well, and the leaver gets one LEAVE_ROOM answer with no
// separate LEAVE_TABLE. Presence is tested with has_room and has_table because reading an unset
// message field yields a default object, not an error.
TEST_F(LobbyTest, SyncDataReportsThePlayersRoomAndTable) {
    join(1);
    drain(1);
    send(1, SYNC_DATA);
    auto got = drain(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].client().id(), idOf(1));
    EXPECT_EQ(got[0].room().id(), 1);
    EXPECT_EQ(got[0].table().clients_size(), 1);
    send(1, LEAVE_ROOM);
    send(1, SYNC_DATA);
    auto after = drain(1);
    ASSERT_EQ(ops(after), (std::vector<OpCode>{LEAVE_ROOM, SYNC_DATA}));
    EXPECT_FALSE(after[1].has_room());
    EXPECT_FALSE(after[1].has_table());
}

// The notice names both a session and an id, and it acts just when that session still speaks for
// that id. That makes it harmless when it arrives late: it returns false for the wrong id, and
// false again once the session is gone.
TEST_F(LobbyTest, ALoginOnAnotherServerKicksOnlyTheSessionItNames) {
    startMatch(1, 2);
    // Both players have sent several requests by now but appear once, so a login is announced at
    // the first naming and not with each request.
    EXPECT_EQ(output.logins, (std::vector<std::string>{idOf(1), idOf(2)}));
    // A stale notice (the session speaks for someone else) changes nothing.
    EXPECT_FALSE(lobby.kickLoggedElsewhere(1, idOf(2), now));
    EXPECT_TRUE(drain(1).empty());
    EXPECT_TRUE(lobby.kickLoggedElsewhere(1, idOf(1), now));
    auto kicked = drain(1);
    ASSERT_FALSE(kicked.empty());
    EXPECT_EQ(kicked[0].opcode(), KICK_CLIENT);
    EXPECT_EQ(kicked[0].data(), KICK_LOGIN_OTHERPALCE);
    EXPECT_TRUE(output.closed.count(1));
    EXPECT_EQ(ops(drain(2)), (std::vector<OpCode>{FIGHT_COMPLETE, FIGHT_COMPLETE, GAME_FINISH, KICK_CLIENT}));
    EXPECT_FALSE(lobby.kickLoggedElsewhere(1, idOf(1), now));
}

// Letting a player go is possible just while it waits alone. loneAt gives the session waiting at a
// table, or 0 when nobody waits there alone, so 0 cannot serve as a session number.
TEST_F(LobbyTest, OnlyAPlayerWaitingAloneIsLetGoToAnotherServer) {
    join(1);
    int table = drain(1).back().table().id();
    EXPECT_EQ(lobby.loneAt(table), 1u);
    EXPECT_TRUE(output.waiting[table]);
    Client record;
    int room = 0;
    // On success release fills in the player's record and room, which is what another server needs
    // to seat them.
    EXPECT_TRUE(lobby.release(1, &record, &room));
    EXPECT_EQ(record.id(), idOf(1));
    EXPECT_EQ(room, 1);
    // Gone without a word: no longer listed, nothing sent, and the id is free again.
    EXPECT_FALSE(output.waiting[table]);
    EXPECT_TRUE(drain(1).empty());
    EXPECT_FALSE(lobby.seated(1));
    EXPECT_EQ(lobby.figures().players, 0u);

    join(2);
    join(3);
    int full = drain(3).back().table().id();
    EXPECT_EQ(lobby.loneAt(full), 0u);
    // With a rival at the table the release is refused and changes nothing: player 2 keeps its
    // seat.
    EXPECT_FALSE(lobby.release(2, &record, &room));
    EXPECT_TRUE(lobby.seated(2));
}

// Local players come first and the others are appended, leaving out an id that is already listed.
// The head count is a plain sum and is not corrected for that duplicate: 2500 elsewhere plus 2
// here gives 2502, though three records came from outside and two were added.
TEST_F(LobbyTest, TheOnlineListAddsOtherServersWithoutDuplicates) {
    for (const char* id : {"elsewhere_1", "mossbell_1", "elsewhere_2"}) {
        Client c;
        c.set_id(id);
        c.set_name("Far");
        c.set_winrate(0);
        c.set_level(1);
        output.othersOnline.push_back(c);
    }
    output.peopleElsewhere = 2500;
    join(1);
    join(2);
    send(2, GET_ONLINE_COUNT);
    SM_MESSAGE got = last(2, GET_ONLINE_COUNT);
    std::vector<std::string> ids;
    for (const Client& c : got.clients()) ids.push_back(c.id());
    // mossbell_1 logged in here while its old login elsewhere was still listed.
    EXPECT_EQ(ids, (std::vector<std::string>{idOf(1), idOf(2), "elsewhere_1", "elsewhere_2"}));
    EXPECT_EQ(got.peoplecount(), 2502);
}

TEST_F(LobbyTest, TheOnlineListStopsAtAThousand) {
    for (SessionId s = 1; s <= 1005; ++s) {
        lobby.connected(s, now);
        // A heartbeat is enough to name the player and put it on the list; no room is needed.
        send(s, PING);
    }
    send(1005, GET_ONLINE_COUNT);
    SM_MESSAGE got = last(1005, GET_ONLINE_COUNT);
    EXPECT_EQ(got.clients_size(), 1000);
    // The cap applies to the records, not to the count, which still tells how many are online.
    EXPECT_EQ(got.peoplecount(), 1005);
    // Those who leave leave the list; the rest keep their order of arrival.
    lobby.disconnected(1, now);
    lobby.disconnected(500, now);
    send(1005, GET_ONLINE_COUNT);
    got = last(1005, GET_ONLINE_COUNT);
    ASSERT_EQ(got.clients_size(), 1000);
    EXPECT_EQ(got.peoplecount(), 1003);
    EXPECT_EQ(got.clients(0).id(), idOf(2));
    // With 1 and 500 gone, players 2 to 499 fill places 0 to 497, so place 498 holds 501. Counting
    // on from there, place 999 holds 501 + 501 = 1002.
    EXPECT_EQ(got.clients(498).id(), idOf(501));
    EXPECT_EQ(got.clients(999).id(), idOf(1002));
}

// Here the limit is bytes, not the number of entries: with long ids and names a full list may be
// too large for one frame, so the lobby has to cut it until FrameCodec accepts it.
TEST_F(LobbyTest, ListsOfLongRecordsStillFitInOneFrame) {
    for (SessionId s = 1; s <= 1000; ++s) {
        lobby.connected(s, now);
        CM_MESSAGE m = request(s, ENTER_ROOM);
        std::string id = std::to_string(s);
        // The number comes first and x fills up to 64 characters, so the ids are all of the same
        // length and still differ.
        m.mutable_client()->set_id(id + std::string(64 - id.size(), 'x'));
        m.mutable_client()->set_name(std::string(20, 'n'));
        send(s, m);
        // The same message is used again with another op code, so the long id stays the same
        // across both requests, as the binding of a connection to its id demands.
        m.set_opcode(ENTER_TABLE);
        send(s, m);
    }
    for (OpCode op : {GET_ONLINE_COUNT, GET_TABLELIST}) {
        CM_MESSAGE m = request(1, op);
        // This has to rebuild player 1's padded id exactly. The short id that request() fills in
        // would be refused as someone else's.
        m.mutable_client()->set_id("1" + std::string(63, 'x'));
        m.mutable_room()->set_id(1);
        send(1, m);
        SM_MESSAGE got = last(1, op);
        std::string frame;
        EXPECT_TRUE(FrameCodec::encode(got, &frame)) << OpCode_Name(op) << " " << got.ByteSizeLong();
        // As many as fit, not none.
        EXPECT_GT(got.clients_size() + got.tables_size(), 200) << OpCode_Name(op);
    }
    // Cutting the list does not lower the count. The answer can still be read because last() does
    // not remove what it finds.
    EXPECT_EQ(last(1, GET_ONLINE_COUNT).peoplecount(), 1000);
}

// The offer is not made at 5 seconds of waiting but is made by 8, and a second tick does not
// repeat it. The rest follows the rival that answers the offer from its arrival to its end.
TEST_F(LobbyTest, ALonePlayerIsOfferedAPracticeRivalAfterTheWait) {
    join(1);
    int table = last(1, ENTER_TABLE).table().id();
    now = at(5);
    send(1, PING);
    lobby.tick(now);
    EXPECT_TRUE(output.practiceAsked.empty());
    now = at(8);
    lobby.tick(now);
    ASSERT_EQ(output.practiceAsked.size(), 1u);
    EXPECT_EQ(output.practiceAsked[0], std::make_pair(1, table));
    lobby.tick(now);
    EXPECT_EQ(output.practiceAsked.size(), 1u);

    // The rival takes the seat it was offered, is never silenced, and goes when its player does.
    lobby.connected(50, now, true);
    // The third argument above marks session 50 as a practice rival. It goes through the same
    // requests as a player but names the table it was asked to fill.
    send(50, ENTER_ROOM);
    CM_MESSAGE m = request(50, ENTER_TABLE);
    m.mutable_room()->set_id(1);
    m.mutable_table()->set_id(table);
    send(50, m);
    EXPECT_EQ(last(1, ENTER_TABLE).client().id(), idOf(50));
    now = at(30);
    // Player 1 was last heard at 5 and must speak before this tick or be dropped. Session 50 has
    // been quiet for 22 seconds, far past the limit for a player, and is kept.
    send(1, PING);
    lobby.tick(now);
    EXPECT_FALSE(output.closed.count(50));
    lobby.disconnected(1, now);
    EXPECT_TRUE(output.closed.count(50));
    EXPECT_EQ(lobby.figures().players, 0u);
}

// A practice rival has to say which table it was called to. Without one the request is refused,
// where a player would be given a seat.
TEST_F(LobbyTest, APracticeRivalIsNeverMatchedWithAStranger) {
    lobby.connected(50, now, true);
    send(50, ENTER_ROOM);
    send(50, ENTER_TABLE);
    EXPECT_EQ(last(50, ENTER_TABLE).opresult(), PARAMETER_LACK);
}

// Running matches are ended properly before the connections close: two scores, then GAME_FINISH in
// third place. The place of the kick among a match's messages is left open, while player 3, who is
// in no match, gets it first.
TEST_F(LobbyTest, ShutdownEndsRunningMatchesAndTellsEveryone) {
    startMatch(1, 2);
    join(3);
    drain(3);
    lobby.shutdown(now);
    for (SessionId s : {1, 2}) {
        auto got = ops(drain(s));
        ASSERT_GE(got.size(), 4u);
        EXPECT_EQ(got[2], GAME_FINISH);
        EXPECT_NE(std::find(got.begin(), got.end(), KICK_CLIENT), got.end());
    }
    EXPECT_EQ(ops(drain(3)).front(), KICK_CLIENT);
    EXPECT_EQ(output.closed, (std::set<SessionId>{1, 2, 3}));
}

TEST_F(LobbyTest, ALoneWaitingPlayerIsAdvertisedUntilSomeoneSitsDown) {
    join(1);
    int table = last(1, ENTER_TABLE).table().id();
    // at() is used on purpose: operator[] would create a missing entry as false and hide a table
    // that was never reported.
    EXPECT_TRUE(output.waiting.at(table));
    join(2);
    EXPECT_FALSE(output.waiting.at(table));
    // The notice follows each change: true again when one of two leaves, and false when the last
    // one goes, so an empty table is not left on offer.
    lobby.disconnected(2, now);
    EXPECT_TRUE(output.waiting.at(table));
    lobby.disconnected(1, now);
    EXPECT_FALSE(output.waiting.at(table));
}

// Once the player asks for a table and nobody waits here, the output is asked for a seat on
// another server. When it takes the player, the lobby drops them and sends no ENTER_TABLE answer,
// since a second one would contradict the server that seats them.
TEST_F(LobbyTest, WithNobodyWaitingHereAPlayerMayBeSeatedByAnotherServer) {
    output.elsewhere = true;
    join(1);
    EXPECT_EQ(output.handedOn, std::vector<std::string>{idOf(1)});
    // The lobby forgets them without a word; whoever seats them answers from now on.
    EXPECT_EQ(ops(drain(1)), (std::vector<OpCode>{GET_ONLINE_COUNT, ENTER_ROOM}));
    EXPECT_EQ(lobby.figures().players, 0u);
    // A player who came from another server is never handed on again.
    lobby.connected(2, now);
    // The mark has to be set before the table request. The other server would still take players
    // at this point, so without the mark player 2 would be passed on as player 1 was.
    lobby.markRemote(2);
    send(2, ENTER_ROOM);
    send(2, ENTER_TABLE);
    EXPECT_EQ(last(2, ENTER_TABLE).opresult(), SUCCESS);
    EXPECT_EQ(output.handedOn.size(), 1u);
}

// The in-match relay that runs under a shared lock must answer exactly as the full path does.
TEST_F(LobbyTest, TheInMatchRelayPassesWhatTheFullPathWould) {
    startMatch(1, 2);
    CM_MESSAGE score = request(1, SEND_POINT);
    score.set_point(40);
    CM_MESSAGE attack = request(1, USE_PROP);
    attack.set_data(5);
    // Each message goes through both paths and the results are compared as bytes, so a field set
    // in just one of them fails the test. The sender's inbox must stay empty, as neither path
    // echoes.
    for (const CM_MESSAGE& m : {score, attack}) {
        send(1, m);
        auto full = drain(2);
        ASSERT_TRUE(lobby.relayInMatch(1, m, now));
        auto fast = drain(2);
        ASSERT_EQ(full.size(), 1u);
        ASSERT_EQ(fast.size(), 1u);
        EXPECT_EQ(fast[0].SerializeAsString(), full[0].SerializeAsString());
        EXPECT_TRUE(drain(1).empty());
    }
    // Relaying counts as being heard from, and the relayed score is what the match's end reports.
    for (int t = 10; t <= 120; t += 10) {
        // Player 1 is heard through the relay alone for 120 seconds. If the relay did not record
        // the time, the ticks would drop it for silence long before the end.
        now = at(t);
        score.set_point(t);
        ASSERT_TRUE(lobby.relayInMatch(1, score, now));
        send(2, PING);
        lobby.tick(now);
    }
    EXPECT_TRUE(output.closed.empty());
    now = at(122);
    lobby.tick(now);
    ASSERT_EQ(lobby.figures().matchesRunning, 0u);
    std::vector<int> reported;
    // Keeps just player 1's final scores. There must be one, and it must be the 120 relayed last,
    // not the 40 sent through the full path or an earlier relay.
    for (const SM_MESSAGE& m : drain(2))
        if (m.opcode() == FIGHT_COMPLETE && m.client().id() == idOf(1)) reported.push_back(m.point());
    EXPECT_EQ(reported, std::vector<int>{120});
}

// Each case starts from a score the relay would take and changes one thing, or sends it from a
// session that is not in a match. The relay has to return false and send nothing, because the
// caller then passes the same message to the full path and a partial effect would count twice.
TEST_F(LobbyTest, TheInMatchRelayLeavesEverythingElseToTheFullPath) {
    struct Case {
        const char* what;
        SessionId from;
        std::function<void(CM_MESSAGE&)> change;
    };
    std::vector<Case> cases = {
        {"a ping", 1, [](CM_MESSAGE& m) { m.set_opcode(PING); }},
        {"a renamed player", 1, [](CM_MESSAGE& m) { m.mutable_client()->set_name("New name"); }},
        {"a new level", 1, [](CM_MESSAGE& m) { m.mutable_client()->set_level(7); }},
        {"another player's id", 1, [](CM_MESSAGE& m) { m.mutable_client()->set_id(idOf(2)); }},
        {"a negative score", 1, [](CM_MESSAGE& m) { m.set_point(-1); }},
        {"no score", 1, [](CM_MESSAGE& m) { m.clear_point(); }},
        {"an unknown prop", 1,
         [](CM_MESSAGE& m) {
             m.set_opcode(USE_PROP);
             m.set_data(3);
         }},
        {"another version", 1, [](CM_MESSAGE& m) { m.set_apiverison("9.9.9"); }},
        {"a player not yet playing", 3, [](CM_MESSAGE&) {}},
        {"a stranger", 9, [](CM_MESSAGE&) {}},
    };
    startMatch(1, 2);
    join(3);
    drain(3);
    for (const Case& c : cases) {
        CM_MESSAGE m = request(c.from, SEND_POINT);
        m.set_point(10);
        c.change(m);
        EXPECT_FALSE(lobby.relayInMatch(c.from, m, now)) << c.what;
        for (SessionId s : {1, 2, 3}) EXPECT_TRUE(drain(s).empty()) << c.what << ", session " << s;
    }
    // The full path still takes the rename, after which the relay does.
    CM_MESSAGE renamed = request(1, SEND_POINT);
    renamed.set_point(10);
    renamed.mutable_client()->set_name("New name");
    // The relay compares the record in the message with the one the lobby holds. The full path
    // stores the new name here, so the next message with that name matches and can be relayed.
    send(1, renamed);
    EXPECT_EQ(last(2, SEND_POINT).client().name(), "New name");
    EXPECT_TRUE(lobby.relayInMatch(1, renamed, now));
}

// The relay declines both sides of a practice match, the player as well as the rival. The check on
// matchesRunning comes first so that a match that failed to start cannot be mistaken for this
// refusal.
TEST_F(LobbyTest, APracticeMatchAlwaysTakesTheFullPath) {
    join(1);
    lobby.connected(2, now, true);
    CM_MESSAGE room = request(2, ENTER_ROOM);
    send(2, room);
    CM_MESSAGE seat = request(2, ENTER_TABLE);
    seat.mutable_room()->set_id(1);
    seat.mutable_table()->set_id(last(1, ENTER_TABLE).table().id());
    send(2, seat);
    sendState(1, READY);
    sendState(2, READY);
    ASSERT_EQ(lobby.figures().matchesRunning, 1u);
    for (SessionId s : {1, 2}) {
        CM_MESSAGE m = request(s, SEND_POINT);
        m.set_point(5);
        EXPECT_FALSE(lobby.relayInMatch(s, m, now));
    }
}

// The clock looks again only once the earliest last word is old enough; a player who arrived
// after that look, then fell silent, must still be found.
TEST_F(LobbyTest, SilenceIsFoundForPlayersWhoCameAfterTheClocksLastLook) {
    join(1);
    now = at(10);
    join(2);
    for (double t : {5.0, 10.0, 14.0}) {
        now = at(t);
        send(1, PING);
        lobby.tick(now);
    }
    // Player 2 last spoke at 10, so at 24.9 it has been silent for 14.9 seconds and is kept, and
    // at 25.1 for 15.1 seconds and is dropped. Player 1 keeps speaking, so its own times must not
    // push the next look past player 2's limit.
    for (double t : {16.0, 24.9}) {
        now = at(t);
        send(1, PING);
        lobby.tick(now);
        EXPECT_TRUE(output.closed.empty()) << t;
    }
    now = at(25.1);
    lobby.tick(now);
    EXPECT_EQ(output.closed, (std::set<SessionId>{2}));
}

// The second match begins at 30 at the same table. An end time left over from the first match
// would stop it at 122, after 92 seconds instead of its full length.
TEST_F(LobbyTest, AMatchRestartedAfterAForfeitRunsItsWholeLength) {
    startMatch(1, 2);
    now = at(30);
    lobby.disconnected(1, now);
    join(3);
    sendState(2, READY);
    sendState(3, READY);
    ASSERT_EQ(lobby.figures().matchesRunning, 1u);
    drain(2);
    // When the first match would have ended: the second runs on.
    now = at(123);
    // Both were last heard at 30, so they have to speak before this tick. Otherwise silence would
    // end the match and hide what is being tested.
    send(2, PING);
    send(3, PING);
    lobby.tick(now);
    EXPECT_EQ(lobby.figures().matchesRunning, 1u);
    now = at(30 + 122);
    lobby.tick(now);
    EXPECT_EQ(lobby.figures().matchesRunning, 0u);
    EXPECT_EQ(last(2, GAME_FINISH).opresult(), FAIL);
}

}  // namespace
}  // namespace versus

namespace versus {
namespace {

// Heartbeats are answered under the shared lock: the same answer as the full path gives, and
// they keep a player from being dropped for silence.
TEST_F(LobbyTest, AHeartbeatIsAnsweredAsTheFullPathWould) {
    // The match is running on purpose: a heartbeat is answered to its sender alone, and the rival
    // sees nothing from either path.
    startMatch(1, 2);
    send(1, PING);
    auto full = drain(1);
    ASSERT_TRUE(lobby.answerPing(1, request(1, PING), now));
    auto fast = drain(1);
    ASSERT_EQ(full.size(), 1u);
    ASSERT_EQ(fast.size(), 1u);
    EXPECT_EQ(fast[0].SerializeAsString(), full[0].SerializeAsString());
    EXPECT_TRUE(drain(2).empty());
    for (int t = 5; t <= 30; t += 5) {
        now = at(t);
        // Player 1 speaks through answerPing alone for 30 seconds, twice the silence limit, and is
        // still connected at the end.
        ASSERT_TRUE(lobby.answerPing(1, request(1, PING), now));
        send(2, PING);
        lobby.tick(now);
    }
    EXPECT_TRUE(output.closed.empty());
}

// answerPing takes a heartbeat just when nothing but the last-heard time would change. A
// connection that has not named its player yet is declined as well, since its first message is a
// login. Declining sends nothing, so the caller can hand the same message to the full path.
TEST_F(LobbyTest, AHeartbeatThatWouldChangeAnythingTakesTheFullPath) {
    struct Case {
        const char* what;
        SessionId from;
        std::function<void(CM_MESSAGE&)> change;
    };
    std::vector<Case> cases = {
        {"a score", 1, [](CM_MESSAGE& m) { m.set_opcode(SEND_POINT); }},
        {"a renamed player", 1, [](CM_MESSAGE& m) { m.mutable_client()->set_name("New name"); }},
        {"another player's id", 1, [](CM_MESSAGE& m) { m.mutable_client()->set_id(idOf(2)); }},
        {"another version", 1, [](CM_MESSAGE& m) { m.set_apiverison("9.9.9"); }},
        {"a player never logged in", 3, [](CM_MESSAGE&) {}},
        {"a stranger", 9, [](CM_MESSAGE&) {}},
    };
    startMatch(1, 2);
    // Session 3 is connected but has sent nothing, which sets it apart from session 9, which was
    // never connected.
    lobby.connected(3, now);
    for (const Case& c : cases) {
        CM_MESSAGE m = request(c.from, PING);
        c.change(m);
        EXPECT_FALSE(lobby.answerPing(c.from, m, now)) << c.what;
        for (SessionId s : {1, 2, 3}) EXPECT_TRUE(drain(s).empty()) << c.what << ", session " << s;
    }
}

}  // namespace
}  // namespace versus

namespace versus {
namespace {

// The output may take its time to find out whether another server has a seat: the player
// waits unseated meanwhile, then is seated here or handed on, once.
TEST_F(LobbyTest, ASeatAskedForElsewhereIsSettledByTheLaterAnswer) {
    output.asking = true;
    join(1);
    join(2);
    // Player 2 is asked about as well: player 1 has no seat yet, so nobody is waiting at a table
    // here.
    EXPECT_EQ(output.asked, (std::vector<SessionId>{1, 2}));
    // The empty check comes first because back() on an empty list is undefined.
    EXPECT_TRUE(output.inbox[1].empty() || ops(drain(1)).back() != ENTER_TABLE);
    drain(2);
    // Asking again while the answer is out is refused, not asked twice.
    send(1, ENTER_TABLE);
    // The pending request counts as a seat for this purpose, though no table has been given yet.
    EXPECT_EQ(last(1, ENTER_TABLE).opresult(), ALREADY_IN_TABLE);
    EXPECT_EQ(output.asked.size(), 2u);

    // Nobody elsewhere: seated here, and the next one to be settled finds them waiting.
    ASSERT_TRUE(lobby.seatHere(1, now));
    auto seated = last(1, ENTER_TABLE);
    EXPECT_EQ(seated.opresult(), SUCCESS);
    EXPECT_EQ(seated.table().clients_size(), 1);
    EXPECT_FALSE(lobby.seatHere(1, now));
    ASSERT_TRUE(lobby.seatHere(2, now));
    EXPECT_EQ(last(2, ENTER_TABLE).table().id(), seated.table().id());
    EXPECT_EQ(last(2, ENTER_TABLE).table().clients_size(), 2);

    // Another server seats them: forgotten without a word.
    join(3);
    drain(3);
    // This is the lobby's own call for the answer "seated elsewhere", not the list of the same
    // name in the recording output. It drops the player, so a late seatHere for the same session
    // finds nothing to settle.
    ASSERT_TRUE(lobby.handedOn(3));
    EXPECT_TRUE(drain(3).empty());
    EXPECT_EQ(lobby.figures().players, 2u);
    EXPECT_FALSE(lobby.seatHere(3, now));

    // A player who left the room, or the server, wants no seat any more.
    join(4);
    send(4, LEAVE_ROOM);
    // Leaving the room cancels the pending seat, so either answer that comes later returns false
    // and the caller knows it has nothing to do.
    EXPECT_FALSE(lobby.seatHere(4, now));
    EXPECT_FALSE(lobby.handedOn(4));
    join(5);
    lobby.disconnected(5, now);
    EXPECT_FALSE(lobby.handedOn(5));
}

}  // namespace
}  // namespace versus

namespace versus {
namespace {

// With the lists' own settings: answered from a snapshot a moment old, and a connection that
// asks beyond its rate is still answered but held back.
class ListSnapshotTest : public LobbyTest {
protected:
    // A second lobby with the default settings, sharing the recording output. The inherited send()
    // and join() talk to the other lobby, so these tests have to use ask() and connect() or call
    // snapshots directly.
    ListSnapshotTest() : snapshots(LobbySettings{}, output) {}
    void ask(SessionId s, OpCode op) { snapshots.received(s, request(s, op), now); }
    // The heartbeat names the player, which puts it among those online without asking for a list
    // and so without taking a snapshot.
    void connect(SessionId s) {
        snapshots.connected(s, now);
        ask(s, PING);
    }
    VersusLobby snapshots;
};

// The first request takes a snapshot holding one player. Player 2 arrives at the same moment, so
// the second request still shows one, and at 0.3 seconds, past the quarter second, a new snapshot
// shows both.
TEST_F(ListSnapshotTest, TheListsAreASnapshotAtMostAQuarterSecondOld) {
    connect(1);
    ask(1, GET_ONLINE_COUNT);
    EXPECT_EQ(last(1, GET_ONLINE_COUNT).clients_size(), 1);
    connect(2);
    ask(1, GET_ONLINE_COUNT);
    EXPECT_EQ(last(1, GET_ONLINE_COUNT).clients_size(), 1);
    now = at(0.3);
    ask(1, GET_ONLINE_COUNT);
    EXPECT_EQ(last(1, GET_ONLINE_COUNT).clients_size(), 2);
    // Each answer is the asker's own: its record, whatever snapshot it came from.
    ask(2, GET_ONLINE_COUNT);
    EXPECT_EQ(last(2, GET_ONLINE_COUNT).client().id(), idOf(2));
    EXPECT_EQ(last(2, GET_ONLINE_COUNT).opresult(), SUCCESS);
}

// The full path answers first and the fast path at the same time on the clock, so both draw on the
// same snapshot and their bytes can be compared.
TEST_F(ListSnapshotTest, TheFastPathAnswersAsTheFullPathDoes) {
    connect(1);
    snapshots.received(1, request(1, ENTER_ROOM), now);
    snapshots.received(1, request(1, ENTER_TABLE), now);
    drain(1);
    for (OpCode op : {GET_ONLINE_COUNT, GET_TABLELIST}) {
        ask(1, op);
        auto full = drain(1);
        ASSERT_TRUE(snapshots.answerList(1, request(1, op), now));
        auto fast = drain(1);
        ASSERT_EQ(full.size(), 1u);
        ASSERT_EQ(fast.size(), 1u);
        EXPECT_EQ(fast[0].SerializeAsString(), full[0].SerializeAsString()) << OpCode_Name(op);
        EXPECT_EQ(op == GET_ONLINE_COUNT ? fast[0].clients_size() : fast[0].tables_size(), 1);
    }
    // A room that does not exist is the full path's to refuse.
    CM_MESSAGE elsewhere = request(1, GET_TABLELIST);
    // answerList returns false instead of refusing by itself, both for a room it does not know and
    // for a session that never connected, so refusals come from one place.
    elsewhere.mutable_room()->set_id(7);
    EXPECT_FALSE(snapshots.answerList(1, elsewhere, now));
    EXPECT_FALSE(snapshots.answerList(9, request(9, GET_ONLINE_COUNT), now));
}

// A burst of ten passes and the eleventh request sets a hold of 250 milliseconds on reading from
// that connection. It is still answered: one heartbeat and eleven lists make the 12 messages.
TEST_F(ListSnapshotTest, AConnectionAskingTooOftenIsAnsweredButHeldBack) {
    connect(1);
    connect(2);
    // The burst goes by untouched.
    for (int i = 0; i < 10; ++i) ask(1, GET_ONLINE_COUNT);
    EXPECT_FALSE(output.heldUntil.count(1));
    ask(1, GET_ONLINE_COUNT);
    ASSERT_TRUE(output.heldUntil.count(1));
    EXPECT_EQ(output.heldUntil[1], now + std::chrono::milliseconds(250));
    EXPECT_EQ(ops(drain(1)).size(), 12u);  // the ping's answer and every list
    // The others are not touched, and the rate is earned back over time.
    ask(2, GET_ONLINE_COUNT);
    EXPECT_FALSE(output.heldUntil.count(2));
    // The recorded hold would otherwise stay in the map and make the last check fail. Three
    // seconds are enough to earn back a full burst of ten.
    output.heldUntil.clear();
    now = at(3);
    for (int i = 0; i < 10; ++i) ask(1, GET_ONLINE_COUNT);
    EXPECT_FALSE(output.heldUntil.count(1));
}

}  // namespace
}  // namespace versus

namespace versus {
namespace {

// A player whose seating server died hears what a rival's leaving says, and plays on here.
TEST_F(LobbyTest, AnOrphanWinsItsRunningMatchByForfeitAndWaitsHere) {
    // The requests are built just for the player records inside them. Session 1 is not connected
    // beforehand, as adopting it brings it into the lobby.
    CM_MESSAGE me = request(1, PING);
    CM_MESSAGE them = request(7, PING);
    // The arguments after the rival say that a match was running and that the player had 40
    // points. The rival exists just long enough to forfeit: it is reported with 0 points and
    // announced as leaving, and nothing is queued for session 99.
    lobby.adoptOrphan(1, me.client(), 1, &them.client(), true, 40, 99, now);
    auto told = drain(1);
    EXPECT_EQ(ops(told), (std::vector<OpCode>{FIGHT_COMPLETE, FIGHT_COMPLETE, GAME_FINISH, LEAVE_TABLE}));
    // Collecting the scores by id checks who got which without depending on the order of the two
    // messages.
    std::map<std::string, int> scores;
    for (const SM_MESSAGE& m : told)
        if (m.opcode() == FIGHT_COMPLETE) scores[m.client().id()] = m.point();
    EXPECT_EQ(scores, (std::map<std::string, int>{{idOf(1), 40}, {idOf(7), 0}}));
    EXPECT_EQ(told[2].data(), GAME_FINISH_FORCEQUITE);
    EXPECT_EQ(told[3].client().id(), idOf(7));
    EXPECT_TRUE(drain(99).empty());
    EXPECT_EQ(lobby.figures().players, 1u);
    EXPECT_EQ(lobby.figures().matchesRunning, 0u);
    // Waiting alone here now: the next newcomer meets them.
    join(2);
    EXPECT_EQ(last(2, ENTER_TABLE).table().clients_size(), 2);
    EXPECT_EQ(last(1, ENTER_TABLE).client().id(), idOf(2));
}

// With no match running there is nothing to forfeit, so the player hears just the rival's
// departure. With no rival at all, given as a null pointer, it hears nothing. Both are counted as
// players here from then on.
TEST_F(LobbyTest, AnOrphanThatWasNotPlayingHearsItsRivalLeave) {
    CM_MESSAGE me = request(1, PING);
    CM_MESSAGE them = request(7, PING);
    lobby.adoptOrphan(1, me.client(), 1, &them.client(), false, 0, 99, now);
    EXPECT_EQ(ops(drain(1)), std::vector<OpCode>{LEAVE_TABLE});
    lobby.adoptOrphan(2, request(2, PING).client(), 1, nullptr, false, 0, 98, now);
    EXPECT_TRUE(drain(2).empty());
    EXPECT_EQ(lobby.figures().players, 2u);
    EXPECT_EQ(lobby.figures().matchesRunning, 0u);
}

}  // namespace
}  // namespace versus
