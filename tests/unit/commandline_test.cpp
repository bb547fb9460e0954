// The desktop executable's flags: values reach the fields, and every bad flag is refused with
// a message naming it.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The list is taken by value, so putting the program name in front changes only this copy. The
// parser must skip argv[0]: a bare word such as "extra" is refused as an unknown option.
bool parse(std::vector<const char*> args, CommandLine* out, std::string* error) {
    args.insert(args.begin(), "mossbell");
    return out->parse(static_cast<int>(args.size()), args.data(), error);
}

TEST(CommandLine, ReadsEveryFlag) {
    CommandLine c;
    std::string error;
    // Both spellings are covered here: --dt carries its value after an equals sign, the other
    // valued flags take theirs from the next argument.
    ASSERT_TRUE(parse({"--headless",  "--frames",    "120",          "--dt=0.02", "--size",   "720x1280",
                       "--scene",     "placeholder", "--screenshot", "out.png",   "--script", "walk.txt",
                       "--autoplay",  "--realtime",  "--data-dir",   "/tmp/d",    "--lang",   "zh",
                       "--resources", "/tmp/r",      "--mode",       "versus"},
                      &c, &error))
        << error;
    EXPECT_TRUE(c.headless);
    EXPECT_EQ(c.frames, 120);
    EXPECT_DOUBLE_EQ(c.dt, 0.02);
    EXPECT_EQ(c.width, 720);
    EXPECT_EQ(c.height, 1280);
    EXPECT_EQ(c.scene, "placeholder");
    EXPECT_EQ(c.screenshot, "out.png");
    EXPECT_EQ(c.script, "walk.txt");
    EXPECT_TRUE(c.autoplay);
    EXPECT_TRUE(c.realtime);
    EXPECT_EQ(c.dataDir, "/tmp/d");
    EXPECT_EQ(c.lang, "zh");
    EXPECT_EQ(c.resources, "/tmp/r");
    EXPECT_EQ(c.mode, "versus");
}

TEST(CommandLine, DefaultsPlayInAWindowUntilTheEnd) {
    CommandLine c;
    std::string error;
    // The empty list still reaches the parser with argc 1, because the helper adds the program
    // name.
    ASSERT_TRUE(parse({}, &c, &error));
    EXPECT_FALSE(c.headless);
    // -1 stands for "no --frames given", and 0 below does the same for --dt and --size. Neither
    // can come from the command line, where --frames -3 and --dt 0 are refused.
    EXPECT_EQ(c.frames, -1);
    EXPECT_EQ(c.dt, 0);
    EXPECT_EQ(c.width, 0);
}

// One refused command line and the text its message has to contain.
struct BadArgs {
    std::vector<const char*> args;
    const char* mention;  // part of the message
};

class BadCommandLine : public ::testing::TestWithParam<BadArgs> {};

TEST_P(BadCommandLine, IsRefusedNamingTheFlag) {
    CommandLine c;
    std::string error;
    EXPECT_FALSE(parse(GetParam().args, &c, &error));
    // find returns npos when the text is absent, so the message may say more than the expected
    // part but must include it.
    EXPECT_NE(error.find(GetParam().mention), std::string::npos) << error;
}

// Several cases are texts that strtol or strtod would take: a leading blank, a plus sign, hex,
// "inf". Read as hex, 0x0.1p0 is 0.0625, between the refused 0 and 2, so the spelling itself must
// be rejected. Likewise "0x100" would split at the x into width 0 and height 100.
INSTANTIATE_TEST_SUITE_P(
    Flags, BadCommandLine,
    ::testing::Values(
        BadArgs{{"--bogus"}, "unknown option '--bogus'"}, BadArgs{{"-x"}, "unknown option '-x'"},
        BadArgs{{"extra"}, "unknown option 'extra'"}, BadArgs{{"--frames"}, "--frames needs a value"},
        BadArgs{{"--frames", "-3"}, "--frames"}, BadArgs{{"--frames", "ten"}, "--frames"},
        BadArgs{{"--frames", " 5"}, "--frames"}, BadArgs{{"--frames", "+5"}, "--frames"},
        BadArgs{{"--frames", "0x10"}, "--frames"}, BadArgs{{"--dt", " 0.5"}, "--dt"},
        BadArgs{{"--dt", "0x0.1p0"}, "--dt"}, BadArgs{{"--dt", "0"}, "--dt"}, BadArgs{{"--dt", "2"}, "--dt"},
        BadArgs{{"--dt", "inf"}, "--dt"}, BadArgs{{"--size", "640"}, "--size"},
        BadArgs{{"--size", "0x100"}, "--size"}, BadArgs{{"--size", "640x-1"}, "--size"},
        BadArgs{{"--size", "99999x100"}, "--size"}, BadArgs{{"--lang", "fr"}, "--lang"},
        BadArgs{{"--mode", "duel"}, "--mode"}, BadArgs{{"--headless=yes"}, "--headless takes no value"},
        BadArgs{{"--scene="}, "--scene"}, BadArgs{{"--headless"}, "--headless needs --frames"},
        BadArgs{{"--replay"}, "--replay needs a value"},
        BadArgs{{"--replay", "r.mbr", "--script", "s.txt"}, "--script cannot be combined with --replay"},
        BadArgs{{"--replay", "r.mbr", "--autoplay"}, "--autoplay cannot be combined with --replay"},
        BadArgs{{"--replay", "r.mbr", "--scene", "game"}, "--scene cannot be combined with --replay"},
        BadArgs{{"--replay", "r.mbr", "--dt", "0.02"}, "--dt cannot be combined with --replay"}));

// A replay is the exception to the rule that --headless needs --frames, and frames then keeps its
// -1.
TEST(CommandLine, AHeadlessReplayNeedsNoFrameCount) {
    CommandLine c;
    std::string error;
    ASSERT_TRUE(parse({"--headless", "--replay", "best.mbr"}, &c, &error)) << error;
    EXPECT_EQ(c.replay, "best.mbr");
    EXPECT_EQ(c.frames, -1);
}

// The window (or headless frame) may have any size: the replay plays in its own frame inside it.
TEST(CommandLine, AReplayTakesTheWindowsSize) {
    CommandLine c;
    std::string error;
    // Unlike --script, --autoplay, --scene and --dt, --size may stand beside --replay.
    ASSERT_TRUE(parse({"--replay", "best.mbr", "--size", "1280x720"}, &c, &error)) << error;
    EXPECT_EQ(c.width, 1280);
    EXPECT_EQ(c.height, 720);
}

TEST(CommandLine, HelpNeedsNothingElse) {
    CommandLine c;
    std::string error;
    // --headless without --frames is an error on its own, so success here shows that --help lifts
    // that check.
    EXPECT_TRUE(parse({"--headless", "--help"}, &c, &error)) << error;
    EXPECT_TRUE(c.help);
    EXPECT_NE(CommandLine::usage().find("--screenshot PATH"), std::string::npos);
}

}  // namespace
