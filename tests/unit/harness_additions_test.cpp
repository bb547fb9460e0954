// What the harness offers tests: --today, the date the coin shop takes as today (a real
// calendar date), the script's summary checkpoints, and the summary members an until compares.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Script.h"
#include "Summary.h"

namespace {

// Puts a program name in front, as main's argument array has, so the parser finds the first real
// argument at index 1. The list is taken by value, which leaves the caller's own untouched.
bool parse(std::vector<const char*> args, CommandLine* out, std::string* error) {
    args.insert(args.begin(), "mossbell");
    return out->parse(static_cast<int>(args.size()), args.data(), error);
}

TEST(TodayFlag, ReadsADate) {
    CommandLine c;
    std::string error;
    // 2024 is a leap year, so 29 February exists; the same day in 2026 is refused below.
    ASSERT_TRUE(parse({"--today", "2024-02-29"}, &c, &error)) << error;
    EXPECT_EQ(c.todayYear, 2024);
    EXPECT_EQ(c.todayMonth, 2);
    EXPECT_EQ(c.todayDay, 29);
    CommandLine none;
    ASSERT_TRUE(parse({}, &none, &error));
    // Year 0 stands for no date given, which is why a date in year 0000 cannot be accepted.
    EXPECT_EQ(none.todayYear, 0);
}

TEST(TodayFlag, RefusesWhatIsNotADay) {
    for (const char* bad : {"2026-02-29", "2026-13-01", "2026-1-01", "20260101", "2026-01-0x", "",
                            "0000-01-01", "2026-01-01x"}) {
        CommandLine c;
        std::string error;
        EXPECT_FALSE(parse({"--today", bad}, &c, &error)) << bad;
        EXPECT_NE(error.find("--today"), std::string::npos) << error;
        // A refused date must leave nothing behind: 2026-13-01 has a readable year, yet todayYear
        // stays 0.
        EXPECT_EQ(c.todayYear, 0) << bad;
    }
}

TEST(SummaryEvent, IsACheckpointOfItsOwnWithNothingAfterIt) {
    Script script;
    std::string error;
    ASSERT_TRUE(script.parse("3 summary\n5 down 0 1 2\n5 summary\n", "s", &error)) << error;
    // Two events share frame 5 and keep the order they were written in, so the summary is index 2,
    // after the touch.
    ASSERT_EQ(script.events().size(), 3u);
    EXPECT_EQ(script.events()[0].kind, ScriptEvent::Summary);
    EXPECT_EQ(script.events()[0].frame, 3);
    EXPECT_EQ(script.events()[2].kind, ScriptEvent::Summary);
    EXPECT_FALSE(script.hasScreenshots());
    Script bad;
    EXPECT_FALSE(bad.parse("3 summary now\n", "s", &error));
    // The error gives the script's name as passed to parse, then the line, counted from 1.
    EXPECT_NE(error.find("s:1"), std::string::npos) << error;
}

// An until's key names a member, or with dots a member of a member; its value is written as
// a script writes it.
TEST(UntilMember, HoldsItsValueByPathAndKind) {
    Json::Value summary;
    Json::CharReaderBuilder b;
    std::string errs;
    std::istringstream in(R"({"scene":"game","frames":12,"overlays":["pause"],"game_over":false,)"
                          R"("versus":{"state":5,"rival":null,"time_left":0.5,"props":[1,0]}})");
    ASSERT_TRUE(Json::parseFromStream(b, in, &summary, &errs)) << errs;
    struct Case {
        const char *key, *value;
        bool holds;
    };
    // Numbers compare by value, so 12.0 matches a stored 12. A path that leads nowhere reads as
    // null: versus.state is 5 and has no members, so versus.state.deeper equals null. A stored
    // null, as in versus.rival, therefore looks the same as a missing member.
    const Case cases[] = {
        {"scene", "game", true},
        {"scene", "rank", false},
        {"frames", "12.0", true},
        {"game_over", "false", true},
        {"overlays", "[\"pause\"]", true},
        {"versus.state", "5", true},
        {"versus.state", "3", false},
        {"versus.rival", "null", true},
        {"versus.time_left", "0.5", true},
        {"versus.props", "[1,0]", true},
        {"versus.missing", "null", true},
        {"versus.state.deeper", "null", true},
        {"scene.state", "null", true},
        {"missing.state", "null", true},
        {"versus", "5", false},
        {"versus.", "null", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Summary::memberHolds(summary, c.key, c.value), c.holds) << c.key;
    EXPECT_EQ(Summary::memberText(summary, "versus.state"), "5");
    // Arrays are written without spaces, the same form a script uses for the value.
    EXPECT_EQ(Summary::memberText(summary, "versus.props"), "[1,0]");
}

}  // namespace
