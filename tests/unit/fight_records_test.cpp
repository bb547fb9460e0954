// The versus records and the player id.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Data/CGameData.h"
#include "Fight/CClient.h"
#include "Fight/CPlayerId.h"
#include "Fight/CRoom.h"
#include "Fight/CTable.h"
#include "bamboo/core/FileUtils.h"
#include "fight.pb.h"

// Checks the records the versus code keeps for clients, rooms and tables, and the random player
// id. A record is built from a protobuf message, updated by a later one and written back, and the
// cases pin down what gets through each way: long texts are cut, absent fields keep their value,
// and some fields are read but not sent. The last case puts a new id into the shared CGameData, in
// a directory of its own.
TEST(FightRecords, ClientFromAndToMessage) {
    Client m;
    m.set_id("p1");
    m.set_name("Zoe");
    m.set_winrate(0.5f);
    m.set_level(7);
    m.set_playstate(READY);
    CClient c(&m);
    EXPECT_STREQ(c.id, "p1");
    EXPECT_STREQ(c.name, "Zoe");
    EXPECT_EQ(c.level, 7);
    EXPECT_EQ(c.playState, READY);

    Client out;
    c.convertToMessage(&out);
    EXPECT_EQ(out.id(), "p1");
    EXPECT_TRUE(out.has_name() && out.has_winrate() && out.has_level());
    // The play state is read from a message but left out when the record is written back.
    EXPECT_FALSE(out.has_playstate());

    // The cast picks the constructor that takes a message; a null one gives an empty record.
    CClient empty(static_cast<const Client*>(nullptr));
    EXPECT_STREQ(empty.id, "");
    EXPECT_EQ(empty.level, 0);
    CClient none(nullptr, nullptr, 0, 1);
    EXPECT_STREQ(none.name, "");
    EXPECT_EQ(none.playState, NOT_READY);
}

TEST(FightRecords, UpdateKeepsTheIdAndAbsentFields) {
    CClient c("me", "Ann", 0.0f, 1);
    Client m;
    // An update carries an id too, but the record keeps the one it was made with.
    m.set_id("other");
    m.set_level(4);
    c.update(&m);
    EXPECT_STREQ(c.id, "me");
    EXPECT_STREQ(c.name, "Ann");
    EXPECT_EQ(c.level, 4);
}

TEST(FightRecords, LongTextsAreCut) {
    const std::string id(80, 'i');
    // Twenty-one bytes of a name whose last character is two bytes wide: the cut must not
    // leave half of it.
    const std::string name = std::string(19, 'n') + "\xc3\xa9";
    CClient c(id.c_str(), name.c_str(), 0, 1);
    EXPECT_EQ(std::string(c.id), id.substr(0, 64));
    // A plain cut at 20 bytes would keep the first byte of the last character. The whole character
    // is dropped instead, leaving 19.
    EXPECT_EQ(std::string(c.name), std::string(19, 'n'));
    CRoom r(1, std::string(70, 'r').c_str());
    EXPECT_EQ(std::string(r.name).size(), 64u);
}

TEST(FightRecords, TableEchoesOnlyIdAndName) {
    Table m;
    m.set_id(3);
    m.set_name("t3");
    m.set_tablestate(WAITING);
    m.set_priority(9);
    m.mutable_room()->set_id(5);
    m.add_clients()->set_id("a");
    m.add_clients()->set_id("b");
    CTable t(&m);
    ASSERT_NE(t.room, nullptr);
    EXPECT_EQ(t.room->id, 5);
    ASSERT_EQ(t.clients.size(), 2u);
    EXPECT_STREQ(t.clients[1]->id, "b");
    EXPECT_EQ(t.priority, 9);

    Table out;
    t.convertToMessage(&out);
    EXPECT_EQ(out.id(), 3);
    EXPECT_EQ(out.name(), "t3");
    // The clients, room, state and priority were all read above, yet none of them is sent back.
    EXPECT_EQ(out.clients_size(), 0);
    EXPECT_FALSE(out.has_room() || out.has_tablestate() || out.has_priority());
}

TEST(FightRecords, TableWithoutRoomGetsAnEmptyOne) {
    Table m;
    m.set_id(1);
    CTable t(&m);
    ASSERT_NE(t.room, nullptr);
    EXPECT_EQ(t.room->id, 0);
    // A null message leaves the room null, while a message without a room gives an empty one. Code
    // that reads room has to allow for both.
    CTable none(static_cast<const Table*>(nullptr));
    EXPECT_EQ(none.tableState, WAITING);
    EXPECT_EQ(none.room, nullptr);
}

TEST(FightRecords, TableUpdateRebuildsClientsOnlyWhenListed) {
    CTable t(1, "a");
    Table m;
    m.set_id(1);
    m.add_clients()->set_id("x");
    t.update(&m);
    ASSERT_EQ(t.clients.size(), 1u);
    // An empty client list means the message says nothing about clients, not that the table is
    // empty, so "x" stays while the state changes.
    Table noClients;
    noClients.set_id(1);
    noClients.set_tablestate(GAMEING);
    t.update(&noClients);
    EXPECT_EQ(t.clients.size(), 1u);
    EXPECT_EQ(t.tableState, GAMEING);
    t.release();
    EXPECT_TRUE(t.clients.empty());
}

// ---- player id ----

TEST(FightPlayerId, RandomWithPrefixAndWithinTheLimit) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id = CPlayerId::generate();
        ASSERT_EQ(id.compare(0, 9, "mossbell_"), 0) << id;
        // The largest 64-bit number has 20 digits, so the id is at most 9 + 20 = 29 bytes long.
        ASSERT_LT(id.size(), 64u);
        ASSERT_GT(id.size(), 9u);
        for (size_t k = 9; k < id.size(); ++k) ASSERT_TRUE(id[k] >= '0' && id[k] <= '9') << id;
        seen.insert(id);
    }
    // 200 draws from 2^64 values: a repeat means the numbers are not random.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(FightPlayerId, AssignedToTheGameData) {
    char dir[] = "/tmp/mossbell-playerid-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The path has to be set before the shared record is dropped and made again, as the record is
    // read from there.
    bamboo::FileUtils::getInstance()->setWritablePath(std::string(dir) + "/");
    CGameData::purgeSharedGameData();
    CGameData* gd = CGameData::sharedGameData();
    const std::string id = CPlayerId::assignTo(gd);
    EXPECT_EQ(id, gd->getUserID());
    EXPECT_EQ(id.compare(0, 9, "mossbell_"), 0);
    EXPECT_TRUE(gd->isDirty());
    // A second call draws a new id; it does not keep the one already held.
    EXPECT_NE(std::string(CPlayerId::assignTo(gd)), id);
    CGameData::purgeSharedGameData();
    bamboo::FileUtils::getInstance()->setWritablePath("");
    std::string cmd = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(cmd.c_str()), 0);
}
