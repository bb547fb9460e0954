// The protocol client against a scripted fake server on loopback: what every request puts
// on the wire, which requests are refused, the ping and the heartbeat, and server frames
// arriving through a real socket.
#include "fight_fixture.h"

using namespace fight_test;

namespace {

// Each test starts connected to its own scripted server, with a room and table already stored, so
// the shorthand calls that take no room or table have something to send. Requests go out through
// the client and are read back at the server end of the socket, while callbacks are checked
// through the listener's recorded events.
class FightClientTest : public FightTest {
protected:
    // The base SetUp must come first because the lines below use the client it prepares.
    // Connecting also records onConnectServer, which tests either expect as their first event or
    // clear away.
    void SetUp() override {
        FightTest::SetUp();
        connect(server);
        // The local player sits in room 5 at a table that knows more than the server needs.
        fc->replaceRoom(new CRoom(5, "r5"));
        CTable* t = new CTable(3, "t3");
        // The table gets a CRoom object of its own with the same id, not the one handed to
        // replaceRoom above.
        t->room = new CRoom(5, "r5");
        t->clients.push_back(new CClient("rival", "Bo", 0, 1));
        t->tableState = GAMEING;
        t->priority = 2;
        fc->replaceTable(t);
    }

    // Returns the message by value, so it cannot use ASSERT, which needs a void function. On a
    // failed read the test carries on with a message that was never filled, and the caller's own
    // checks then fail too.
    CM_MESSAGE next() {
        CM_MESSAGE m;
        EXPECT_TRUE(server.nextRequest(&m));
        return m;
    }

    // Being a member, it exists before SetUp connects to it and is destroyed only after TearDown
    // has run.
    FakeServer server;
};

// One row per request. The room and table flags are compared with the message's presence bits in
// both directions, so a field sent needlessly fails just like a missing one. A null extra becomes
// an empty std::function, which the loop tests before calling.
struct RequestCase {
    const char* name;
    std::function<void(CFightClient*)> send;
    OpCode opCode;
    bool room;
    bool table;
    std::function<void(const CM_MESSAGE&)> extra;
};

// All rows run in order on one client and one connection. The leave table and leave room rows come
// before rows that still expect both fields, so sending a leave request must not drop the stored
// room or table.
const RequestCase kRequests[] = {
    {"online count", [](CFightClient* fc) { fc->getOnLineCount(); }, GET_ONLINE_COUNT, false, false, nullptr},
    {"room list", [](CFightClient* fc) { fc->getRoomList(); }, GET_ROOMLIST, false, false, nullptr},
    {"enter a room of the server's choice", [](CFightClient* fc) { fc->enterRoom(nullptr); }, ENTER_ROOM,
     false, false, nullptr},
    {"enter a room", [](CFightClient* fc) { fc->enterRoom(fc->getRoom()); }, ENTER_ROOM, true, false,
     nullptr},
    {"table list", [](CFightClient* fc) { fc->getTableList(fc->getRoom()); }, GET_TABLELIST, true, false,
     nullptr},
    {"enter a table of the server's choice", [](CFightClient* fc) { fc->enterTable(fc->getRoom(), nullptr); },
     ENTER_TABLE, true, false, nullptr},
    {"enter a table", [](CFightClient* fc) { fc->enterTable(fc->getRoom(), fc->getTable()); }, ENTER_TABLE,
     true, true, nullptr},
    {"ready", [](CFightClient* fc) { fc->changeState(READY); }, CHANGE_STATE, true, true,
     [](const CM_MESSAGE& m) {
         EXPECT_TRUE(m.has_playstate());
         EXPECT_EQ(m.playstate(), READY);
     }},
    {"score", [](CFightClient* fc) { fc->sendPoint(1234); }, SEND_POINT, true, true,
     [](const CM_MESSAGE& m) { EXPECT_EQ(m.point(), 1234); }},
    {"leave table", [](CFightClient* fc) { fc->leaveTable(fc->getRoom(), fc->getTable()); }, LEAVE_TABLE,
     true, true, nullptr},
    {"change table", [](CFightClient* fc) { fc->changeTable(); }, CHANGE_TABLE, true, true, nullptr},
    {"leave room", [](CFightClient* fc) { fc->leaveRoom(fc->getRoom()); }, LEAVE_ROOM, true, false, nullptr},
    {"fight complete", [](CFightClient* fc) { fc->fightComplete(5000); }, FIGHT_COMPLETE, true, true,
     [](const CM_MESSAGE& m) { EXPECT_EQ(m.point(), 5000); }},
    {"attack", [](CFightClient* fc) { fc->useProp(6); }, USE_PROP, true, true,
     [](const CM_MESSAGE& m) { EXPECT_EQ(m.data(), 6); }},
    {"sync", [](CFightClient* fc) { fc->syncData(); }, SYNC_DATA, false, false, nullptr},
};

}  // namespace

TEST_F(FightClientTest, EveryRequestCarriesItsFields) {
    for (const RequestCase& c : kRequests) {
        SCOPED_TRACE(c.name);
        c.send(fc);
        CM_MESSAGE m = next();
        EXPECT_EQ(m.apiverison(), "0.1.0");
        EXPECT_EQ(m.opcode(), c.opCode);
        EXPECT_EQ(m.client().id(), "me");
        EXPECT_EQ(m.client().name(), "Ann");
        // A getter returns a default for an absent field, so presence is checked apart from the
        // values below.
        EXPECT_TRUE(m.client().has_winrate() && m.client().has_level());
        EXPECT_EQ(m.client().winrate(), 0.0f);
        EXPECT_EQ(m.client().level(), 1);
        EXPECT_FALSE(m.client().has_playstate());
        EXPECT_EQ(m.has_room(), c.room);
        if (c.room) {
            EXPECT_EQ(m.room().id(), 5);
            EXPECT_EQ(m.room().name(), "r5");
        }
        EXPECT_EQ(m.has_table(), c.table);
        if (c.table) {
            // Exactly id and name, though the stored table has clients, room, state, priority.
            EXPECT_EQ(m.table().id(), 3);
            EXPECT_EQ(m.table().name(), "t3");
            EXPECT_EQ(m.table().clients_size(), 0);
            EXPECT_FALSE(m.table().has_room() || m.table().has_tablestate() || m.table().has_priority());
        }
        if (!c.room && !c.table && c.opCode != CHANGE_STATE) {
            EXPECT_FALSE(m.has_playstate());
        }
        if (c.extra) c.extra(m);
    }
    // The connection is the only event, so none of the requests reported an error.
    EXPECT_TRUE(listener.events() == std::vector<std::string>{"onConnectServer"});
}

// Every call but fightComplete gets exactly one bad argument, so each guard is tested alone. A
// missing room or table is reported with 27, and the out-of-range state 4 with 6. The number
// before it follows the kind of request, which is why the three changeState calls all give 5.
TEST_F(FightClientTest, RequestsWithoutRoomOrTableAreRefusedAndNotSent) {
    CRoom* room = fc->getRoom();
    CTable* table = fc->getTable();
    listener.clear();
    fc->getTableList(nullptr);
    fc->enterTable(nullptr, table);
    fc->changeState(nullptr, table, READY);
    fc->changeState(room, nullptr, READY);
    fc->changeState(room, table, static_cast<PlayState>(4));
    fc->sendPoint(room, nullptr, 1);
    fc->leaveTable(nullptr, table);
    fc->changeTable(room, nullptr);
    fc->leaveRoom(nullptr);
    fc->fightComplete(nullptr, nullptr, 1);
    fc->useProp(room, nullptr, 4);
    EXPECT_EQ(listener.events(),
              (std::vector<std::string>{"error 3 27", "error 4 27", "error 5 27", "error 5 27", "error 5 6",
                                        "error 7 27", "error 8 27", "error 9 27", "error 10 27",
                                        "error 11 27", "error 13 27"}));
    // Nothing went out: the next frame the server sees is the marker.
    fc->syncData();
    // The socket keeps order, so a refused request that had been sent anyway would be read here
    // instead of the marker.
    EXPECT_EQ(next().opcode(), SYNC_DATA);
}

// Only the table is removed and the room stays. The shorthands must report the same errors as the
// explicit calls given a null table.
TEST_F(FightClientTest, ShorthandsWithoutATableAreRefused) {
    fc->replaceTable(nullptr);
    listener.clear();
    fc->sendPoint(10);
    fc->changeState(READY);
    fc->useProp(4);
    EXPECT_EQ(listener.events(), (std::vector<std::string>{"error 7 27", "error 5 27", "error 13 27"}));
}

// The length prefix holds seven bits per byte, lowest first, with the top bit meaning more follow.
// 300 is 2 * 128 + 44, so the first byte is 44 + 0x80 = 0xAC and the second is 0x02. Two prefix
// bytes and 300 of body make 302.
TEST_F(FightClientTest, FrameOfThreeHundredBytesStartsWithAC02) {
    CM_MESSAGE m;
    m.set_apiverison("0.1.0");
    m.set_opcode(SYNC_DATA);
    m.mutable_client()->set_id("");
    // Grow the id until the message is exactly 300 bytes.
    while (m.ByteSizeLong() < 300) m.mutable_client()->mutable_id()->push_back('x');
    ASSERT_EQ(m.ByteSizeLong(), 300u);
    fc->sendMesage(m);
    CM_MESSAGE back;
    ASSERT_TRUE(server.nextRequest(&back));
    const Bytes& raw = server.rawFrames().back();
    ASSERT_EQ(raw.size(), 302u);
    EXPECT_EQ(raw[0], 0xAC);
    EXPECT_EQ(raw[1], 0x02);
}

TEST_F(FightClientTest, UnwritableRequestIsNotSent) {
    CM_MESSAGE unset;  // no apiVerison, opCode or client
    // One the server would refuse, and drop the connection for.
    CM_MESSAGE huge;
    huge.set_apiverison(CFightClient::API_VERSION);
    huge.set_opcode(SEND_POINT);
    huge.mutable_client()->set_id("me");
    // The name alone fills the limit, so the other fields push the message over it.
    huge.mutable_client()->set_name(std::string(versus::FrameCodec::MAX_FRAME, 'n'));
    for (CM_MESSAGE* m : {&unset, &huge}) fc->sendMesage(*m);
    fc->syncData();
    EXPECT_EQ(next().opcode(), SYNC_DATA);
}

TEST_F(FightClientTest, PingFrameIsAPingFromTheLocalPlayer) {
    Bytes ping = fc->getPingFrame();
    ASSERT_FALSE(ping.empty());
    versus::FrameCodec r;
    r.feed(ping.data(), ping.size());
    std::string_view body;
    ASSERT_EQ(r.next(&body), versus::FrameCodec::Status::FRAME);
    // Nothing is left over, so the buffer held exactly one frame.
    EXPECT_EQ(r.pending(), 0u);
    CM_MESSAGE m;
    ASSERT_TRUE(m.ParseFromArray(body.data(), static_cast<int>(body.size())));
    EXPECT_EQ(m.opcode(), PING);
    EXPECT_EQ(m.apiverison(), "0.1.0");
    EXPECT_EQ(m.client().id(), "me");
    EXPECT_EQ(fc->getHeartBeatSecs(), 5);
    EXPECT_EQ(CNetwork::sharedNetwork()->getHeartBeatSecs(), 5);
}

TEST_F(FightClientTest, HeartbeatPingsAtOnceThenEveryFiveSecondsUntilStopped) {
    fc->startHeartBeat();
    // A second thread would send its own immediate ping, and the gap measured below would be far
    // too short.
    fc->startHeartBeat();  // a second start runs no second thread
    CM_MESSAGE m;
    // Passing false lets pings through; the default call skips them.
    ASSERT_TRUE(server.nextRequest(&m, false));
    EXPECT_EQ(m.opcode(), PING);
    const auto first = std::chrono::steady_clock::now();
    ASSERT_TRUE(server.nextRequest(&m, false));
    EXPECT_EQ(m.opcode(), PING);
    // The clock starts once the first ping has been read, so one second of slack is allowed on the
    // five.
    EXPECT_GE(std::chrono::steady_clock::now() - first, 4s);
    EXPECT_EQ(server.rawFrames().back(), fc->getPingFrame());
    fc->disconnectServer();
    EXPECT_FALSE(fc->isHeartBeating());
    // The heartbeat ended with the connection: the server sees the close and no more pings.
    EXPECT_TRUE(server.waitForClose());
    EXPECT_EQ(server.rawFrames().size(), 2u);
}

// Two frames go out in a single send, so the client must split them itself and deliver them in
// order.
TEST_F(FightClientTest, ServerFramesThroughTheSocket) {
    SM_MESSAGE a = reply(GET_ONLINE_COUNT);
    setClient(a.add_clients(), "a");
    SM_MESSAGE b = reply(GAME_START);
    Bytes both = frameOf(a);
    Bytes fb = frameOf(b);
    both.insert(both.end(), fb.begin(), fb.end());
    server.send(both);
    ASSERT_TRUE(listener.waitFor("gameStart"));
    EXPECT_EQ(listener.events(),
              (std::vector<std::string>{"onConnectServer", "getOnlineCount 1", "gameStart"}));
}

struct BadPrefixCase {
    const char* name;
    Bytes prefix;
    const char* reason;
};

class FightClientBadPrefix : public FightClientTest, public ::testing::WithParamInterface<BadPrefixCase> {};

// A valid GAME_START follows the bad prefix. It must never be delivered, because after a bad
// length the start of the next frame cannot be known.
TEST_P(FightClientBadPrefix, DropsTheConnection) {
    SM_MESSAGE after = reply(GAME_START);
    Bytes bytes = GetParam().prefix;
    Bytes fa = frameOf(after);
    bytes.insert(bytes.end(), fa.begin(), fa.end());
    server.send(bytes);
    ASSERT_TRUE(listener.waitFor("onDisconnectServer"));
    EXPECT_EQ(listener.count(std::string("onDisconnectServer 0 ") + GetParam().reason), 1u);
    EXPECT_EQ(listener.count("gameStart"), 0u);
    EXPECT_TRUE(server.waitForClose());
    EXPECT_TRUE(waitIdle());
}

// The first prefix decodes to 1 + 0 * 128 + 4 * 16384 = 65537, refused for its value. The second
// is refused for its number of bytes.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, FightClientBadPrefix,
    ::testing::Values(BadPrefixCase{"Oversized", {0x81, 0x80, 0x04}, "frame too long"},
                      // A zero padded to four bytes: the server refuses it too.
                      BadPrefixCase{"FourBytes", {0x80, 0x80, 0x80, 0x00}, "frame length prefix too long"}),
    [](const auto& info) { return std::string(info.param.name); });

// The leftover bytes announce a 16-byte body and supply one byte of it. Were they kept, the new
// connection's first bytes would be swallowed as the rest of that body and gameStart would not
// arrive.
TEST_F(FightClientTest, NewConnectionStartsWithAnEmptyStream) {
    fc->disconnectServer();
    ASSERT_TRUE(waitIdle());
    // Half a frame left over from the connection that went.
    feed(Bytes{0x10, 0x08});
    FakeServer second;
    listener.clear();
    connect(second);
    second.send(reply(GAME_START));
    ASSERT_TRUE(listener.waitFor("gameStart"));
    EXPECT_EQ(listener.events(), (std::vector<std::string>{"onConnectServer", "gameStart"}));
}

// Four threads and the heartbeat write to one socket. Each score encodes its sender: 2037 is
// thread 2, message 37, which stays unambiguous while a thread sends fewer than 1000. A torn frame
// would break parsing, and a lost or reordered one breaks the per-thread count, which starts at -1
// so that 0 is expected first.
TEST_F(FightClientTest, FramesFromManyThreadsNeverInterleave) {
    fc->startHeartBeat();
    const int threads = 4, each = 150;
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t)
        senders.emplace_back([this, t] {
            for (int i = 0; i < each; ++i) fc->sendPoint(t * 1000 + i);
        });
    // Read while they send, so the socket never fills.
    std::vector<int> last(threads, -1);
    for (int n = 0; n < threads * each; ++n) {
        CM_MESSAGE m;
        ASSERT_TRUE(server.nextRequest(&m)) << n;
        ASSERT_EQ(m.opcode(), SEND_POINT);
        const int t = m.point() / 1000, i = m.point() % 1000;
        ASSERT_TRUE(t >= 0 && t < threads);
        // Each thread's frames arrive whole and in its own order.
        EXPECT_EQ(i, last[t] + 1);
        last[t] = i;
    }
    for (auto& s : senders) s.join();
    // Shows that the heartbeat really was writing alongside the senders.
    EXPECT_GE(server.pingsSeen(), 1);
}
