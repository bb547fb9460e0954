// What broken resources leave in the log: one line each, and never the raw bytes of a file
// (a garbled font must not write control bytes or line breaks into the log).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "bamboo/backend/headless/RecordingAudioDevice.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/BMFontConfiguration.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/FontRegistry.h"

using namespace bamboo;

namespace {

// Two groups of tests look at log text. The first is a table that passes strings to quoteForLog
// with a limit of 16 and compares the result. The second works in a temporary directory that is
// the only search path: a test writes a broken file there, starts capturing stderr, makes the
// calls, and then counts matches in what was captured. The capture has to start before the first
// failing call, since the tests expect a failure to be reported once.
struct QuoteCase {
    const char* name;
    std::string in;
    std::string out;
};

class QuoteForLog : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteForLog, EscapesWhatCouldBreakTheLine) {
    EXPECT_EQ(quoteForLog(GetParam().in, 16), GetParam().out);
}

// The length 11 in "controls" keeps the zero byte and the z after it; a plain literal would end at
// the zero. Its result is 20 characters and still uncut, so the limit of 16 does not count the
// escaped text. In "broken_utf8" a three-byte sequence stops after two bytes: both are escaped and
// the x after them survives.
INSTANTIATE_TEST_SUITE_P(
    Texts, QuoteForLog,
    ::testing::Values(QuoteCase{"plain", "lineHeight=32", "lineHeight=32"},
                      QuoteCase{"controls", std::string("a\nb\r\t\x1b[2J\0z", 11),
                                "a\\nb\\r\\t\\x1b[2J\\x00z"},
                      QuoteCase{"backslash", "a\\b", "a\\\\b"}, QuoteCase{"utf8_kept", "熊猫", "熊猫"},
                      QuoteCase{"broken_utf8", "\xe7\x86x\xff", "\\xe7\\x86x\\xff"},
                      QuoteCase{"cut", std::string(20, 'q'), std::string(16, 'q') + "..."}),
    [](const auto& info) { return std::string(info.param.name); });

class ResourceLog : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal.
        char tmpl[] = "/tmp/mossbell-reslog-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = std::string(tmpl) + "/";
        m_savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({m_dir});
        // The registry is a singleton that outlives a test, so it is reset here and again in
        // TearDown.
        FontRegistry::getInstance()->reset();
    }
    void TearDown() override {
        FileUtils::getInstance()->setSearchPaths(m_savedPaths);
        FontRegistry::getInstance()->reset();
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    std::string write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned.
        std::ofstream(m_dir + name, std::ios::binary) << bytes;
        return m_dir + name;
    }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    std::string m_dir;
    std::vector<std::string> m_savedPaths;
};

TEST_F(ResourceLog, AGarbledFontIsRefusedInOneLineOfPrintableText) {
    const std::string path = write("garbled.fnt", "common lineHeight=\x1b[2J\x01\r\x07 base=1\ncommon\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(BMFontConfiguration::getOrLoad(path), nullptr);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // This must be fatal: back() below needs a log that is not empty.
    ASSERT_EQ(count(log, "\n"), 1) << log;
    EXPECT_EQ(log.back(), '\n');
    // The final line break is left out. The cast matters where char is signed: bytes from 0x80 up
    // would turn negative and fail.
    for (size_t i = 0; i + 1 < log.size(); ++i)
        EXPECT_GE(static_cast<unsigned char>(log[i]), 0x20) << "byte " << i << " of " << log;
    EXPECT_NE(log.find("\\x1b"), std::string::npos) << log;
}

TEST_F(ResourceLog, AMissingFontListIsSaidOnce) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(FontRegistry::getInstance()->loadListIfNeeded());
    EXPECT_FALSE(FontRegistry::getInstance()->loadListIfNeeded());
    FontRegistry::getInstance()->resolve("Arial");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(log, "no fonts/fonts.txt"), 1) << log;
}

TEST_F(ResourceLog, AnUndecodableMp3IsSaidOnceAndAGoodOneNotAtAll) {
    // An MPEG audio frame starts with a 0xff byte, and this filler has none.
    const std::string bad = write("broken.mp3", std::string(3000, '\x5a'));
    const std::string good = std::string(MOSSBELL_TEST_DATA_DIR) + "/audio/sine440.mp3";
    RecordingAudioDevice device;
    ::testing::internal::CaptureStderr();
    device.preloadEffect(bad);
    device.playEffect(bad, false);
    device.playMusic(bad, true);
    device.playEffect(good, false);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Preload, effect and music all fail on the same file, yet share one line.
    EXPECT_EQ(count(log, "cannot decode"), 1) << log;
    EXPECT_NE(log.find("broken.mp3"), std::string::npos) << log;
    // The calls are recorded all the same: the game asked for them.
    EXPECT_EQ(device.calls().size(), 4u);
}

}  // namespace
