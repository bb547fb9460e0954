// The harness's script format: every kind of line it accepts, and every kind of bad line
// reported with its line number before anything runs.
#include "Script.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Script text is parsed from strings in memory, and the resulting events are compared field by
// field: kind, frame, source line and whatever the kind carries. Good scripts come first, then a
// table of bad ones that must fail with file, line and reason, and last the paths that cannot be
// read. A parse either fills the event list or leaves it empty, and the tests hold it to that.
TEST(Script, ParsesEveryKindOfEvent) {
    const std::string text =
        "# a walk through the menu\n"
        "\n"
        "0 down 0 320 568\n"
        "  3 move 0 330.5 -20\n"
        "5 up 0 330.5 -20\r\n"
        "5 back\n"
        "6 text  Panda 熊猫  \n"
        "7 key return\n"
        "7 key backspace\n"
        "8 background\n"
        "9 foreground\n"
        "10 screenshot shots/menu one.png\n"
        "\t# indented comment\n"
        "12 quit\n";
    Script script;
    std::string error;
    ASSERT_TRUE(script.parse(text, "walk.txt", &error)) << error;
    const auto& e = script.events();
    // Fourteen lines less two comments and one blank give eleven events. The check is fatal
    // because the indexing below relies on it.
    ASSERT_EQ(e.size(), 11u);

    EXPECT_EQ(e[0].kind, ScriptEvent::Down);
    EXPECT_EQ(e[0].frame, 0);
    EXPECT_EQ(e[0].id, 0);
    EXPECT_EQ(e[0].x, 320);
    EXPECT_EQ(e[0].y, 568);
    EXPECT_EQ(e[0].line, 3);

    EXPECT_EQ(e[1].kind, ScriptEvent::Move);
    EXPECT_EQ(e[1].frame, 3);
    EXPECT_FLOAT_EQ(e[1].x, 330.5f);
    // A point may lie outside the design area; negative coordinates are accepted, unlike negative
    // touch ids.
    EXPECT_FLOAT_EQ(e[1].y, -20);
    EXPECT_EQ(e[2].kind, ScriptEvent::Up);  // the CR of a CRLF file is not part of the number
    EXPECT_EQ(e[3].kind, ScriptEvent::Back);
    EXPECT_EQ(e[4].kind, ScriptEvent::Text);
    EXPECT_EQ(e[4].text, "Panda 熊猫");  // inner spaces kept, the ends trimmed
    EXPECT_EQ(e[5].kind, ScriptEvent::Key);
    EXPECT_TRUE(e[5].keyReturn);
    EXPECT_FALSE(e[6].keyReturn);
    EXPECT_EQ(e[7].kind, ScriptEvent::Background);
    EXPECT_EQ(e[8].kind, ScriptEvent::Foreground);
    EXPECT_EQ(e[9].kind, ScriptEvent::Screenshot);
    // The path runs to the end of the line, so it may contain spaces.
    EXPECT_EQ(e[9].text, "shots/menu one.png");
    EXPECT_EQ(e[10].kind, ScriptEvent::Quit);
    EXPECT_EQ(e[10].line, 14);

    EXPECT_EQ(script.lastFrame(), 12);
    EXPECT_TRUE(script.hasScreenshots());
}

TEST(Script, UntilAndTapKeepTheirWords) {
    Script script;
    std::string error;
    // Both waits start on frame 4: frames may repeat, they just may not go back. The second wait
    // gives no frame limit and so gets the default.
    ASSERT_TRUE(script.parse("4 until rank_tab global 90\n4 until overlays [\"dialog\"]\n5 tap rank_global\n",
                             "w.txt", &error))
        << error;
    const auto& e = script.events();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].kind, ScriptEvent::Until);
    EXPECT_EQ(e[0].text, "rank_tab");
    EXPECT_EQ(e[0].value, "global");
    EXPECT_EQ(e[0].maxFrames, 90);
    // The value is kept as written, brackets and quotes included.
    EXPECT_EQ(e[1].value, "[\"dialog\"]");
    EXPECT_EQ(e[1].maxFrames, 600);  // ten seconds at 60 frames a second
    EXPECT_EQ(e[2].kind, ScriptEvent::Tap);
    EXPECT_EQ(e[2].text, "rank_global");
}

TEST(Script, EmptyScriptHasNoFrames) {
    Script script;
    std::string error;
    ASSERT_TRUE(script.parse("# nothing\n\n", "empty.txt", &error));
    EXPECT_TRUE(script.events().empty());
    // Frame 0 is a real frame, so an empty script needs a value below it.
    EXPECT_EQ(script.lastFrame(), -1);
    EXPECT_FALSE(script.hasScreenshots());
}

TEST(Script, LinesOfOnlyWhiteSpaceAreBlankWhateverTheSpace) {
    Script script;
    std::string error;
    ASSERT_TRUE(script.parse("\f\n\v\n\r\n \t\r\n\f# note\n3\vdown\f0 -2.5 1e2\r\n4 screenshot a b.png\f\r\n",
                             "ws.txt", &error))
        << error;
    ASSERT_EQ(script.events().size(), 2u);
    const ScriptEvent& down = script.events()[0];
    EXPECT_EQ(down.line, 6);
    EXPECT_EQ(down.kind, ScriptEvent::Down);
    EXPECT_FLOAT_EQ(down.x, -2.5f);
    EXPECT_FLOAT_EQ(down.y, 100.f);
    // The form feed and CR at the end are trimmed; the space inside the name stays.
    EXPECT_EQ(script.events()[1].text, "a b.png");
}

// Lines count from 1, and the reason need only appear somewhere in the message.
struct BadCase {
    const char* text;
    int line;
    const char* reason;  // part of the message
};

class BadScript : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScript, NamesFileAndLine) {
    const BadCase& c = GetParam();
    Script script;
    std::string error;
    // A good parse comes first so that the script holds an event; the empty list at the end then
    // proves that the failed parse cleared it.
    ASSERT_TRUE(script.parse("0 back\n", "old.txt", &error));
    EXPECT_FALSE(script.parse(c.text, "s.txt", &error));
    std::string where = "s.txt:" + std::to_string(c.line) + ": ";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(error.rfind(where, 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // A failed parse keeps nothing, so no half of a script ever runs.
    EXPECT_TRUE(script.events().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadScript,
    ::testing::Values(
        BadCase{"0 back\nback\n", 2, "not a frame number"}, BadCase{"-1 back\n", 1, "not a frame number"},
        BadCase{"1.5 back\n", 1, "not a frame number"},
        BadCase{"99999999999999999999 back\n", 1, "not a frame number"},
        BadCase{"7\n", 1, "missing the event"}, BadCase{"0 jump\n", 1, "unknown event 'jump'"},
        BadCase{"0 down 0 320\n", 1, "down <id> <x> <y>"},
        BadCase{"0 move 0 1 2 3\n", 1, "move <id> <x> <y>"}, BadCase{"0 down x 1 2\n", 1, "not a touch id"},
        BadCase{"0 down -1 1 2\n", 1, "not a touch id"}, BadCase{"0 up 0 1 y\n", 1, "not a design point"},
        BadCase{"0 up 0 nan 2\n", 1, "not a design point"},
        BadCase{"0 up 0 0x10 2\n", 1, "not a design point"},
        BadCase{"0 up 0 1 0x1p4\n", 1, "not a design point"},
        BadCase{"0 up 0 +1 2\n", 1, "not a design point"}, BadCase{"0x10 back\n", 1, "not a frame number"},
        BadCase{"+3 back\n", 1, "not a frame number"}, BadCase{"0 down +1 1 2\n", 1, "not a touch id"},
        BadCase{"0 back now\n", 1, "'back' takes the form"},
        BadCase{"0 quit 1\n", 1, "'quit' takes the form"}, BadCase{"0 key enter\n", 1, "unknown key 'enter'"},
        BadCase{"0 key\n", 1, "key return|backspace"}, BadCase{"0 text   \n", 1, "needs the text"},
        BadCase{"0 screenshot\n", 1, "needs a file path"},
        BadCase{"0 until scene\n", 1, "<summary-key> <value> [max-frames]"},
        BadCase{"0 until scene rank 5 6\n", 1, "<summary-key> <value> [max-frames]"},
        BadCase{"0 until scene rank 0\n", 1, "not a frame count"},
        BadCase{"0 until scene rank -3\n", 1, "not a frame count"}, BadCase{"0 tap\n", 1, "tap <node-name>"},
        BadCase{"0 tap a b\n", 1, "tap <node-name>"},
        BadCase{"# c\n5 back\n4 back\n", 3, "frames must not go back"}));

TEST(Script, UnreadableFileIsAnError) {
    Script script;
    std::string error;
    EXPECT_FALSE(script.loadFile("/nonexistent/walk.txt", &error));
    EXPECT_NE(error.find("/nonexistent/walk.txt"), std::string::npos);
    // Opening a directory for reading can succeed on Linux, so a loader that checks only the open
    // could take this for an empty script.
    EXPECT_FALSE(script.loadFile("/tmp", &error));  // a directory is not a script
}

}  // namespace
