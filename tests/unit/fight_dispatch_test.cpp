// Server messages in, listener calls and record changes out: the dispatch tables for SUCCESS
// and FAIL, and the reassembly of frames from chunks of any size. Bytes are fed straight to
// the connection's data function, as the receive thread would.
#include "fight_fixture.h"

using namespace fight_test;

namespace {

// Every case starts with the local player "me" READY in room 5 at table 3 (state GAMEING).
struct DispatchCase {
    // Shown through SCOPED_TRACE when an expectation fails, as all the cases run inside one test.
    const char* name;
    // Builds the message when the case runs, not when the table is set up.
    std::function<SM_MESSAGE()> make;
    // The exact lines RecordingListener should hold afterwards, in order. An empty list means the
    // message must reach no listener method.
    std::vector<std::string> events;
    // Room id, table id (-1 = none), table state and the player's state afterwards.
    int roomId;
    int tableId;
    // Compared only while a table is left, so the 0 in rows with table id -1 has no effect.
    int tableState;
    int playState;
};

// Adds a client id to a reply, which is what lets the game tell a message about "me" from one
// about "rival". The name stays unset, so a record freshly built from it shows up as "Guest" in
// the expected events.
SM_MESSAGE about(OpCode op, const char* id, OpResult result = SUCCESS) {
    SM_MESSAGE m = reply(op, result);
    setClient(m.mutable_client(), id);
    return m;
}

// In the expected text a leading "*" marks a record that the fight client itself holds at the time
// of the call. One without it is a separate record that the listener must release. Numbers are the
// enum values: a player is 0 for NOT_READY, 1 for READY and 2 for PLAY, and a table in state
// WAITING prints 1.
const DispatchCase kCases[] = {
    {"online count is the number of clients",
     [] {
         SM_MESSAGE m = reply(GET_ONLINE_COUNT);
         for (const char* id : {"a", "b", "c"}) setClient(m.add_clients(), id);
         // Differs from the three clients above, so the expected 3 shows that the list is counted
         // and this field is not used.
         m.set_peoplecount(50);
         return m;
     },
     {"getOnlineCount 3"},
     5,
     3,
     GAMEING,
     READY},
    {"room list in order",
     [] {
         SM_MESSAGE m = reply(GET_ROOMLIST);
         auto* r = m.add_rooms();
         r->set_id(1);
         r->set_name("a");
         r = m.add_rooms();
         r->set_id(2);
         r->set_name("b");
         return m;
     },
     {"getRoomList 1:a 2:b"},
     5,
     3,
     GAMEING,
     READY},
    {"enter room replaces the room",
     [] {
         // Although the message is about "me", the client arrives as a fresh record (Guest, 0) and
         // our own stays READY. The room carries the star because it has already replaced room 5.
         SM_MESSAGE m = about(ENTER_ROOM, "me");
         m.mutable_room()->set_id(7);
         m.mutable_room()->set_name("r7");
         return m;
     },
     {"enterRoom client(me,Guest,0) *room(7,r7)"},
     7,
     3,
     GAMEING,
     READY},
    {"enter room without a room reads an empty one",
     [] { return about(ENTER_ROOM, "me"); },
     {"enterRoom client(me,Guest,0) *room(0,)"},
     0,
     3,
     GAMEING,
     READY},
    {"table list",
     [] {
         SM_MESSAGE m = reply(GET_TABLELIST);
         auto* t = m.add_tables();
         t->set_id(8);
         t->set_tablestate(WAITING);
         setClient(t->add_clients(), "x");
         return m;
     },
     {"getTableList table(8,,1,x)"},
     5,
     3,
     GAMEING,
     READY},
    {"enter table replaces the table",
     [] {
         // It is the rival who enters, yet the table in the message still becomes ours. Its client
         // list is printed as bare ids after the state.
         SM_MESSAGE m = about(ENTER_TABLE, "rival");
         m.mutable_table()->set_id(9);
         m.mutable_table()->set_name("t9");
         m.mutable_table()->set_tablestate(WAITING);
         setClient(m.mutable_table()->add_clients(), "me");
         setClient(m.mutable_table()->add_clients(), "rival");
         return m;
     },
     {"enterTable client(rival,Guest,0) *table(9,t9,1,me,rival)"},
     5,
     9,
     WAITING,
     READY},
    {"change state of the local player",
     [] {
         // The listener gets our own record with the new state already in it: Ann goes from 1 to 2
         // before the call.
         SM_MESSAGE m = about(CHANGE_STATE, "me");
         m.set_playstate(PLAY);
         return m;
     },
     {"changeState *client(me,Ann,2) 2"},
     5,
     3,
     GAMEING,
     PLAY},
    {"change state of the rival leaves ours",
     [] {
         // The new state reaches the listener as the second argument, while our own record keeps
         // READY.
         SM_MESSAGE m = about(CHANGE_STATE, "rival");
         m.set_playstate(NOT_READY);
         return m;
     },
     {"changeState client(rival,Guest,0) 0"},
     5,
     3,
     GAMEING,
     READY},
    {"game start", [] { return reply(GAME_START); }, {"gameStart"}, 5, 3, GAMEING, READY},
    {"send point",
     [] {
         SM_MESSAGE m = about(SEND_POINT, "rival");
         m.set_point(4200);
         return m;
     },
     {"sendPoint client(rival,Guest,0) 4200"},
     5,
     3,
     GAMEING,
     READY},
    {"a negative point count is refused",
     [] {
         SM_MESSAGE m = about(SEND_POINT, "rival");
         // The smallest int. It is written as a subtraction because 2147483648 does not fit in an
         // int, so negating that literal would give a wider type.
         m.set_point(-2147483647 - 1);
         return m;
     },
     {},
     5,
     3,
     GAMEING,
     READY},
    {"a negative final point count is refused",
     [] {
         SM_MESSAGE m = about(FIGHT_COMPLETE, "rival");
         // The same refusal as for SEND_POINT, checked separately because FIGHT_COMPLETE is
         // another operation: no event and no change.
         m.set_point(-7);
         return m;
     },
     {},
     5,
     3,
     GAMEING,
     READY},
    {"we leave the table",
     [] {
         // Our table is gone afterwards and we are NOT_READY, but the room stays. The table handed
         // over has the id from the message and no star, even though that id is the one we were
         // sitting at.
         SM_MESSAGE m = about(LEAVE_TABLE, "me");
         m.mutable_table()->set_id(3);
         return m;
     },
     {"leaveTable table(3,,0) *client(me,Ann,0)"},
     5,
     -1,
     0,
     NOT_READY},
    {"the rival leaves the table",
     [] { return about(LEAVE_TABLE, "rival"); },
     {"leaveTable table(0,,0) client(rival,Guest,0)"},
     5,
     3,
     GAMEING,
     READY},
    {"change table keeps the table and unreadies us",
     [] {
         // Table 11 is only reported: we still hold table 3 afterwards. The one change to our
         // records is READY becoming NOT_READY.
         SM_MESSAGE m = reply(CHANGE_TABLE);
         m.mutable_table()->set_id(11);
         return m;
     },
     {"changeTable table(11,,0)"},
     5,
     3,
     GAMEING,
     NOT_READY},
    {"we leave the room",
     [] {
         // Leaving the room takes the table with it, so both ids end at -1 although the message
         // names no table.
         SM_MESSAGE m = about(LEAVE_ROOM, "me");
         m.mutable_room()->set_id(5);
         return m;
     },
     {"leaveRoom *client(me,Ann,0) room(5,)"},
     -1,
     -1,
     0,
     NOT_READY},
    {"fight complete",
     [] {
         // Unlike CHANGE_STATE, this hands over a fresh record even for "me", hence Guest and 0
         // while ours stays Ann and READY.
         SM_MESSAGE m = about(FIGHT_COMPLETE, "me");
         m.set_point(900);
         return m;
     },
     {"fightComplete client(me,Guest,0) 900"},
     5,
     3,
     GAMEING,
     READY},
    {"the rival uses a prop",
     [] {
         SM_MESSAGE m = about(USE_PROP, "rival");
         m.set_data(5);
         return m;
     },
     {"useProp client(rival,Guest,0) 5"},
     5,
     3,
     GAMEING,
     READY},
    {"our own prop comes back as our record",
     [] {
         // Here the message about "me" is matched to our record, so the name Ann and state 1 come
         // from it and not from the message.
         SM_MESSAGE m = about(USE_PROP, "me");
         m.set_data(4);
         return m;
     },
     {"useProp *client(me,Ann,1) 4"},
     5,
     3,
     GAMEING,
     READY},
    {"sync without room and table clears both",
     [] {
         SM_MESSAGE m = about(SYNC_DATA, "me");
         // The name is taken over, while the play state, which the message leaves unset, stays
         // READY. Room and table are absent, and for "me" that means we have neither.
         m.mutable_client()->set_name("Bo");
         return m;
     },
     {"syncData *client(me,Bo,1) room(null) table(null)"},
     -1,
     -1,
     0,
     READY},
    {"sync with room and table replaces both",
     [] {
         SM_MESSAGE m = about(SYNC_DATA, "me");
         // Set explicitly, so it overrides READY even though it is the value 0. The name is left
         // out this time and Ann is kept.
         m.mutable_client()->set_playstate(NOT_READY);
         m.mutable_room()->set_id(6);
         m.mutable_table()->set_id(12);
         m.mutable_table()->set_tablestate(WAITING);
         return m;
     },
     {"syncData *client(me,Ann,0) *room(6,) *table(12,,1)"},
     6,
     12,
     WAITING,
     NOT_READY},
    {"sync about someone else touches nothing",
     [] { return about(SYNC_DATA, "rival"); },
     {"syncData client(rival,Guest,0) room(null) table(null)"},
     5,
     3,
     GAMEING,
     READY},
    {"ping has no effect", [] { return reply(PING); }, {}, 5, 3, GAMEING, READY},
    {"game finish as SUCCESS is unsupported",
     [] { return reply(GAME_FINISH); },
     {"unSupportMessageType 12"},
     5,
     3,
     GAMEING,
     READY},
    {"the rival's connection away",
     [] {
         // The data field carries the direction: 1 means the rival is away, and the 0 in the next
         // case means back.
         SM_MESSAGE m = about(CLIENT_OFFLINE, "rival");
         m.set_data(1);
         return m;
     },
     {"rivalConnection 1"},
     5,
     3,
     GAMEING,
     READY},
    {"the rival's connection back",
     [] {
         SM_MESSAGE m = about(CLIENT_OFFLINE, "rival");
         m.set_data(0);
         return m;
     },
     {"rivalConnection 0"},
     5,
     3,
     GAMEING,
     READY},
    {"kick as SUCCESS is unsupported",
     [] { return about(KICK_CLIENT, "me"); },
     {"unSupportMessageType 17"},
     5,
     3,
     GAMEING,
     READY},
    {"game finish at our table",
     [] {
         // With FAIL this is a regular event and not an error: the result is passed on as the
         // reason, our table returns to WAITING and we become NOT_READY.
         SM_MESSAGE m = reply(GAME_FINISH, FAIL);
         m.mutable_table()->set_id(3);
         return m;
     },
     {"gameFinish 1"},
     5,
     3,
     WAITING,
     NOT_READY},
    {"game finish at another table leaves ours running",
     [] {
         // Table 4 is not ours, so table 3 stays GAMEING. The event is still reported and our
         // player is still made NOT_READY.
         SM_MESSAGE m = reply(GAME_FINISH, FAIL);
         m.mutable_table()->set_id(4);
         return m;
     },
     {"gameFinish 1"},
     5,
     3,
     GAMEING,
     NOT_READY},
    {"we are kicked",
     [] { return about(KICK_CLIENT, "me", FAIL); },
     {"kickByServer *client(me,Ann,0) 1"},
     -1,
     -1,
     0,
     NOT_READY},
    {"the rival is kicked",
     [] { return about(KICK_CLIENT, "rival", FAIL); },
     {"kickByServer client(rival,Guest,0) 1"},
     5,
     3,
     GAMEING,
     READY},
    {"a refused request", [] { return about(ENTER_TABLE, "me", FAIL); }, {"error 4 1"}, 5, 3, GAMEING, READY},
    {"any other result is dropped",
     [] { return about(LEAVE_ROOM, "me", TABLE_FULL); },
     {},
     5,
     3,
     GAMEING,
     READY},
};

class FightDispatch : public FightTest {
protected:
    // Builds the starting point from scratch: the base class supplies a new "me", so a name or
    // state changed by an earlier case does not carry over. The listener is cleared last, so that
    // the events a test sees come from its own messages.
    void SetUp() override {
        FightTest::SetUp();
        fc->replaceRoom(new CRoom(5, "r5"));
        CTable* t = new CTable(3, "t3");
        t->tableState = GAMEING;
        fc->replaceTable(t);
        fc->getClient()->playState = READY;
        listener.clear();
    }
};

}  // namespace

TEST_F(FightDispatch, EveryOperationAndResult) {
    for (const DispatchCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Runs again for each row, on top of the call gtest makes before the test, because the
        // rows change the same singleton.
        SetUp();
        feed(c.make());
        EXPECT_EQ(listener.events(), c.events);
        // Ids are compared with -1 standing for a null pointer, so a missing record fails the
        // expectation instead of crashing the test.
        EXPECT_EQ(fc->getRoom() ? fc->getRoom()->id : -1, c.roomId);
        EXPECT_EQ(fc->getTable() ? fc->getTable()->id : -1, c.tableId);
        if (fc->getTable()) {
            EXPECT_EQ(fc->getTable()->tableState, c.tableState);
        }
        EXPECT_EQ(fc->getClient()->playState, c.playState);
    }
}

TEST_F(FightDispatch, GameStartWithoutATableStillReports) {
    fc->replaceTable(nullptr);
    feed(reply(GAME_START));
    EXPECT_EQ(listener.events(), std::vector<std::string>{"gameStart"});
}

// The incoming id has 69 characters, our 64 plus "-tail". If the whole strings were compared, the
// message would count as the rival's and our state would stay NOT_READY.
TEST_F(FightDispatch, SelfIsDecidedOnTheFirst64Characters) {
    std::string longId(64, 'z');
    fc->setClient(new CClient(longId.c_str(), "Ann", 0, 1));
    fc->getClient()->playState = NOT_READY;
    SM_MESSAGE m = about(CHANGE_STATE, (longId + "-tail").c_str());
    m.set_playstate(READY);
    feed(m);
    EXPECT_EQ(fc->getClient()->playState, READY);
}

// ---- reassembly ----

namespace {

// The first two frames differ only in a small point value and are equally long. The split test
// relies on that when it takes twice the first length as the end of the second frame.
std::vector<Bytes> threeFrames() {
    SM_MESSAGE a = reply(SEND_POINT);
    setClient(a.mutable_client(), "rival");
    a.set_point(1);
    SM_MESSAGE b = a;
    b.set_point(2);
    SM_MESSAGE c = a;
    c.set_point(300000);
    return {frameOf(a), frameOf(b), frameOf(c)};
}

Bytes joined(const std::vector<Bytes>& frames) {
    Bytes all;
    for (const Bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
    return all;
}

const std::vector<std::string> kThreePoints = {"sendPoint client(rival,Guest,0) 1",
                                               "sendPoint client(rival,Guest,0) 2",
                                               "sendPoint client(rival,Guest,0) 300000"};

}  // namespace

TEST_F(FightDispatch, FramesInOneChunkAreAllDispatchedInOrder) {
    // The events are checked right after feeding, without waiting, because the listener is called
    // on this thread.
    feed(joined(threeFrames()));
    EXPECT_EQ(listener.events(), kThreePoints);
}

TEST_F(FightDispatch, SplitFrameIsDispatchedOnceAfterItsLastByte) {
    Bytes all = joined(threeFrames());
    const size_t firstLength = threeFrames()[0].size();
    // Tries each cut that leaves both parts non-empty. Both parts together end on a frame
    // boundary, so nothing is left over for the next cut.
    for (size_t cut = 1; cut < all.size(); ++cut) {
        SCOPED_TRACE(cut);
        listener.clear();
        feed(Bytes(all.begin(), all.begin() + static_cast<long>(cut)));
        // If the first two frames were 20 bytes long, a cut at 19 would give no event, at 20 one
        // and at 40 two. It never gives three, as the last byte is always held back.
        EXPECT_EQ(listener.events().size(), cut >= firstLength ? (cut >= 2 * firstLength ? 2u : 1u) : 0u);
        feed(Bytes(all.begin() + static_cast<long>(cut), all.end()));
        EXPECT_EQ(listener.events(), kThreePoints);
    }
}

TEST_F(FightDispatch, OneByteChunks) {
    for (unsigned char b : joined(threeFrames())) feed(Bytes{b});
    EXPECT_EQ(listener.events(), kThreePoints);
}

TEST_F(FightDispatch, UnparsableFramesAreSkipped) {
    std::vector<Bytes> frames = threeFrames();
    SM_MESSAGE noId = reply(SEND_POINT);
    noId.mutable_client()->set_name("no id");  // a required id is missing
    Bytes garbage = {0x03, 0xFF, 0xFF, 0xFF};  // three bytes that are no message
    Bytes empty = {0x00};                      // a message without its required fields
    // The bad frames still have correct length prefixes, so the reader can step over their bodies
    // and find the next frame. The two good frames behind them prove that it stays in step.
    feed(joined({frames[0], frameOf(noId), garbage, empty, frames[1], frames[2]}));
    EXPECT_EQ(listener.events(), kThreePoints);
}

TEST_F(FightDispatch, NullOrEmptyChunkIsDropped) {
    CFightClient::messageReceived(nullptr, 10);
    unsigned char b = 0;
    CFightClient::messageReceived(&b, 0);
    // Good frames follow to show that the dropped calls left no bytes behind, which would shift
    // the frame boundaries.
    feed(joined(threeFrames()));
    EXPECT_EQ(listener.events(), kThreePoints);
}
