// --today: the date the coin shop takes as today, given as a real calendar date.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace {

// Takes the list by value so that the program name can go in slot 0, argv style: {"--today",
// "2024-02-29"} reaches the parser as three entries. No null pointer closes the array, so the
// parser has to go by the count.
bool parse(std::vector<const char*> args, CommandLine* out, std::string* error) {
    args.insert(args.begin(), "mossbell");
    return out->parse(static_cast<int>(args.size()), args.data(), error);
}

TEST(TodayFlag, ReadsADate) {
    CommandLine c;
    std::string error;
    ASSERT_TRUE(parse({"--today", "2024-02-29"}, &c, &error)) << error;
    EXPECT_EQ(c.todayYear, 2024);
    EXPECT_EQ(c.todayMonth, 2);
    EXPECT_EQ(c.todayDay, 29);
    // Without the flag parsing succeeds and the year stays 0, which marks "no date given".
    CommandLine none;
    ASSERT_TRUE(parse({}, &none, &error));
    EXPECT_EQ(none.todayYear, 0);
}

// 2026 is not a leap year, so its 29 February is refused although 2024's is read above.
TEST(TodayFlag, RefusesWhatIsNotADay) {
    for (const char* bad : {"2026-02-29", "2026-13-01", "2026-1-01", "20260101", "2026-01-0x", "",
                            "0000-01-01", "2026-01-01x"}) {
        CommandLine c;
        std::string error;
        EXPECT_FALSE(parse({"--today", bad}, &c, &error)) << bad;
        EXPECT_NE(error.find("--today"), std::string::npos) << error;
        EXPECT_EQ(c.todayYear, 0) << bad;
    }
}

}  // namespace
