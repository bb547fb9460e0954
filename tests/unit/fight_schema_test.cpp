// The versus schema as the server and the game both rely on it: defaults, has-flags and the
// required-field check at every level.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>

#include "fight.pb.h"

// Reading a default does not set the field: name() returns "Guest" while has_name() stays false.
TEST(FightSchema, ClientDefaultsAndUnsetFlags) {
    Client c;
    EXPECT_EQ(c.name(), "Guest");
    EXPECT_FLOAT_EQ(c.winrate(), 100.0f);
    EXPECT_EQ(c.level(), 1);
    EXPECT_EQ(c.playstate(), NOT_READY);
    EXPECT_FALSE(c.has_name());
    EXPECT_FALSE(c.IsInitialized());  // id is required
    c.set_id("x");
    EXPECT_TRUE(c.IsInitialized());
}

TEST(FightSchema, TableStateDefaultsToFirstValue) {
    Table t;
    // In proto2 an enum field without a default of its own reads as the first value listed. An
    // absent state therefore looks like a running game, and has_tablestate() is needed to tell
    // them apart.
    EXPECT_EQ(t.tablestate(), GAMEING);
    EXPECT_EQ(t.priority(), 0);
    EXPECT_EQ(t.name(), "");
}

TEST(FightSchema, EnumerationValues) {
    // Enum numbers are what travels on the wire, so renumbering one would break peers built with
    // the old schema. The value counts below also catch additions and removals.
    EXPECT_EQ(KICK_CLIENT, 17);
    EXPECT_EQ(PING, 16);
    EXPECT_EQ(PARAMETER_LACK, 27);
    EXPECT_EQ(STATE_ERRO, 6);
    EXPECT_EQ(TABLE_FULL, 15);
    EXPECT_EQ(UNLOGIN, 1);
    EXPECT_EQ(WAITING, 1);
    EXPECT_EQ(COUNT, 3);
    EXPECT_EQ(OpCode_descriptor()->value_count(), 18);
    EXPECT_EQ(OpResult_descriptor()->value_count(), 28);
}

TEST(FightSchema, ServerMessageWithClientLackingIdIsRejectedWhole) {
    SM_MESSAGE m;
    m.set_opcode(ENTER_TABLE);
    m.set_opresult(SUCCESS);
    m.mutable_table()->set_id(3);
    m.mutable_table()->add_clients()->set_id("a");
    std::string ok = m.SerializeAsString();
    SM_MESSAGE back;
    EXPECT_TRUE(back.ParseFromString(ok));

    m.mutable_table()->add_clients()->set_name("no id");
    // The partial variant skips the required-field check, so the bytes can be produced at all.
    // Parsing then fails on the second client, two levels down, although the first is complete.
    std::string bad = m.SerializePartialAsString();
    EXPECT_FALSE(back.ParseFromString(bad));
}

TEST(FightSchema, UnknownFieldsAreSkipped) {
    SM_MESSAGE m;
    m.set_opcode(PING);
    m.set_opresult(SUCCESS);
    std::string bytes = m.SerializeAsString();
    // The tag is 100 << 3 | 0 = 800, whose varint is a0 06; 07 is the value.
    bytes += std::string("\xa0\x06\x07", 3);  // field 100, varint 7
    SM_MESSAGE back;
    ASSERT_TRUE(back.ParseFromString(bytes));
    EXPECT_EQ(back.opcode(), PING);
}

TEST(FightSchema, FileOptions) {
    const auto* file = SM_MESSAGE::descriptor()->file();
    EXPECT_EQ(file->package(), "");
    EXPECT_EQ(file->options().java_package(), "com.tallowin.fight");
    EXPECT_EQ(file->options().java_outer_classname(), "FightMessage");
    EXPECT_EQ(file->syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO2);
}
