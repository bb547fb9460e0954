// Stored settings: typed values that survive a restart, an atomic file that a crash cannot
// half-write, and a damaged file that is set aside instead of trusted or lost.
#include "bamboo/services/UserDefault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "bamboo/core/FileUtils.h"

using namespace bamboo;

namespace {

// Binary mode gives the bytes back unchanged, which the comparisons with damaged files rely on. A
// file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces whatever was there. The stream closes on return, so the text is in the file before the
// store is next opened.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Tests by opening for reading. On a FIFO without a writer that would wait, so the FIFO tests use
// stat or read through the store instead.
bool exists(const std::string& path) { return std::ifstream(path).good(); }

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/userdefault_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // The closing slash is needed because storePath just joins the directory and the file
        // name.
        m_dir = std::string(tmpl) + "/";
        FileUtils::getInstance()->setWritablePath(m_dir);
        // Dropped after the path is set, so that the next getInstance loads from the new
        // directory.
        UserDefault::destroyInstance();
    }
    void TearDown() override {
        // Comes first because destroying the instance flushes pending changes, which needs the
        // path and the directory to be there still.
        UserDefault::destroyInstance();
        FileUtils::getInstance()->setWritablePath("");
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    std::string storePath() const { return m_dir + UserDefault::fileName(); }
    // A fresh instance reading only what is on disk.
    UserDefault* restart() {
        // Drop pending changes: a restart sees only what was flushed.
        UserDefault::getInstance()->reload();
        // Destroying would flush what is pending, hence the reload before it. Pointers from an
        // earlier getInstance are dead after this, so tests go on with the returned one.
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }

    std::string m_dir;
};

// The same absent key is read with both true and false, which shows that the answer is the
// caller's default and not a fixed value. Reading does not create the key either.
TEST_F(UserDefaultTest, AbsentKeysReadAsTheDefault) {
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_TRUE(ud->getBoolForKey("bgmusic", true));
    EXPECT_FALSE(ud->getBoolForKey("bgmusic", false));
    EXPECT_EQ(ud->getIntegerForKey("year", -7), -7);
    EXPECT_FLOAT_EQ(ud->getFloatForKey("volume", 0.25f), 0.25f);
    EXPECT_EQ(ud->getStringForKey("name", "nobody"), "nobody");
    EXPECT_FALSE(ud->hasKey("bgmusic"));
    // Nothing changed, so nothing is written.
    EXPECT_TRUE(ud->flush());
    EXPECT_FALSE(exists(storePath()));
}

TEST_F(UserDefaultTest, FlushedValuesSurviveARestartWithTheirTypes) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setBoolForKey("havefile", true);
    ud->setBoolForKey("bgmusic", false);
    ud->setIntegerForKey("year", 2024);
    // The smallest int, written as a subtraction because 2147483648 does not fit an int before the
    // minus sign is applied.
    ud->setIntegerForKey("negative", -2147483647 - 1);
    // 0.1 has no exact binary form, so the file must hold enough digits to give back the same
    // float.
    ud->setFloatForKey("volume", 0.1f);
    // A whole number must still come back as a float. If it were read back as an integer,
    // getFloatForKey would return the default 0.
    ud->setFloatForKey("whole", 2.0f);
    ud->setStringForKey("name", "Zoë \"quoted\" \\ slash");
    ASSERT_TRUE(ud->flush());

    ud = restart();
    EXPECT_TRUE(ud->getBoolForKey("havefile", false));
    EXPECT_FALSE(ud->getBoolForKey("bgmusic", true));
    EXPECT_EQ(ud->getIntegerForKey("year", 0), 2024);
    EXPECT_EQ(ud->getIntegerForKey("negative", 0), -2147483647 - 1);
    EXPECT_EQ(ud->getFloatForKey("volume", 0), 0.1f);  // exact, not just close
    EXPECT_EQ(ud->getFloatForKey("whole", 0), 2.0f);
    EXPECT_EQ(ud->getStringForKey("name", ""), "Zoë \"quoted\" \\ slash");
}

TEST_F(UserDefaultTest, ValuesAreNotWrittenBeforeFlush) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("year", 1999);
    ASSERT_TRUE(ud->flush());
    // Left unflushed: memory answers 2000 at once, while the file keeps 1999, which is what the
    // restart finds.
    ud->setIntegerForKey("year", 2000);
    EXPECT_EQ(ud->getIntegerForKey("year", 0), 2000);
    ud = restart();
    EXPECT_EQ(ud->getIntegerForKey("year", 0), 1999);
}

TEST_F(UserDefaultTest, DestroyInstanceFlushesPendingChanges) {
    UserDefault::getInstance()->setBoolForKey("soundeffect", false);
    // Calls destroyInstance directly; restart would reload first and throw away the change under
    // test.
    UserDefault::destroyInstance();
    EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("soundeffect", true));
}

TEST_F(UserDefaultTest, ValuesSurviveInAnotherProcess) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child shares the writable path set by SetUp, nothing else.
        UserDefault::destroyInstance();
        UserDefault* ud = UserDefault::getInstance();
        ud->setBoolForKey("havefile", true);
        ud->setIntegerForKey("day", 31);
        // Ends the child at once, without running the rest of the tests or the exit handlers it
        // inherited. The result of the flush travels to the parent as the exit status.
        _exit(ud->flush() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only after a normal exit, so a child killed by a signal is
    // caught here first.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    UserDefault* ud = restart();
    EXPECT_TRUE(ud->getBoolForKey("havefile", false));
    EXPECT_EQ(ud->getIntegerForKey("day", 0), 31);
}

// Each case stores one type and reads with every reader: only the matching one sees it.
struct TypeCase {
    const char* name;
    // A plain function pointer: the lambdas in the table capture nothing, so they convert to it.
    void (*store)(UserDefault*);
    int matching;  // 0 bool, 1 int, 2 float, 3 string
};
// Found by the test framework through overload lookup, so a failing case is shown by its name.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class UserDefaultTypeTest : public UserDefaultTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(UserDefaultTypeTest, ReadingAnotherTypeGivesTheDefault) {
    UserDefault* ud = UserDefault::getInstance();
    GetParam().store(ud);
    ASSERT_TRUE(ud->flush());
    // The first pass reads the values in memory, the second those loaded from the file. For the
    // int case m is 1, so the readers give false, 1, -1 and "dflt" in both.
    for (int pass = 0; pass < 2; ++pass) {
        int m = GetParam().matching;
        EXPECT_EQ(ud->getBoolForKey("k", false), m == 0) << "pass " << pass;
        EXPECT_EQ(ud->getIntegerForKey("k", -1), m == 1 ? 1 : -1) << "pass " << pass;
        EXPECT_EQ(ud->getFloatForKey("k", -1.f), m == 2 ? 1.f : -1.f) << "pass " << pass;
        EXPECT_EQ(ud->getStringForKey("k", "dflt"), m == 3 ? "1" : "dflt") << "pass " << pass;
        ud = restart();  // the type must survive the file too
    }
}

// Each case stores its type's form of one, while the defaults are false, -1, -1 and "dflt". A
// reader that converted between types would therefore give itself away.
INSTANTIATE_TEST_SUITE_P(
    Types, UserDefaultTypeTest,
    ::testing::Values(TypeCase{"bool", [](UserDefault* u) { u->setBoolForKey("k", true); }, 0},
                      TypeCase{"int", [](UserDefault* u) { u->setIntegerForKey("k", 1); }, 1},
                      TypeCase{"float", [](UserDefault* u) { u->setFloatForKey("k", 1.f); }, 2},
                      TypeCase{"string", [](UserDefault* u) { u->setStringForKey("k", "1"); }, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserDefaultTest, AnotherTypeReplacesTheOldValue) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("k", 5);
    ud->setBoolForKey("k", true);
    // A key holds one value of one type. The integer read gives the default 0, neither the old 5
    // nor a 1 made from true.
    EXPECT_EQ(ud->getIntegerForKey("k", 0), 0);
    EXPECT_TRUE(ud->getBoolForKey("k", false));
}

TEST_F(UserDefaultTest, NonFiniteFloatsAreRefused) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setFloatForKey("volume", 0.5f);
    // Dividing by zero gives infinity here. JSON has no form for infinity or NaN; both calls leave
    // the stored 0.5 as it was and do not remove the key.
    ud->setFloatForKey("volume", 1.f / 0.f);
    ud->setFloatForKey("volume", std::nanf(""));
    ASSERT_TRUE(ud->flush());
    EXPECT_EQ(restart()->getFloatForKey("volume", 0), 0.5f);
}

TEST_F(UserDefaultTest, DeletedKeysStayDeleted) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("a", 1);
    ud->setIntegerForKey("b", 2);
    // Both keys reach the file first, so the deletion has to be written as well or the restart
    // would bring "a" back.
    ASSERT_TRUE(ud->flush());
    ud->deleteValueForKey("a");
    ASSERT_TRUE(ud->flush());
    ud = restart();
    EXPECT_FALSE(ud->hasKey("a"));
    EXPECT_EQ(ud->getIntegerForKey("b", 0), 2);
}

TEST_F(UserDefaultTest, ACrashBeforeTheRenameKeepsTheOldValues) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("year", 2023);
    ASSERT_TRUE(ud->flush());
    // What a crash mid-flush leaves: a half-written temporary beside the intact store.
    writeFile(storePath() + ".tmp", "{\"year\": 20");

    ud = restart();
    EXPECT_EQ(ud->getIntegerForKey("year", 0), 2023);
    ud->setIntegerForKey("year", 2024);
    ASSERT_TRUE(ud->flush());
    EXPECT_EQ(restart()->getIntegerForKey("year", 0), 2024);
    // The flush reuses the temporary name and then renames it onto the store, so the half-written
    // leftover is gone too.
    EXPECT_FALSE(exists(storePath() + ".tmp"));
}

struct CorruptCase {
    const char* name;
    std::string text;
};
// Prints the name alone, which keeps the very long texts of some cases out of the test output.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class UserDefaultCorruptTest : public UserDefaultTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(UserDefaultCorruptTest, ADamagedStoreStartsEmptyAndIsKeptAside) {
    // Written before the first getInstance, since the store is loaded when the instance is made.
    writeFile(storePath(), GetParam().text);
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_FALSE(ud->hasKey("year"));
    EXPECT_EQ(ud->getIntegerForKey("year", -1), -1);
    EXPECT_EQ(readFile(storePath() + ".corrupt"), GetParam().text);

    // The store works again and the next flush writes a clean file.
    ud->setIntegerForKey("year", 2025);
    ASSERT_TRUE(ud->flush());
    EXPECT_EQ(restart()->getIntegerForKey("year", 0), 2025);
    // Neither the flush nor the later clean load touches the copy set aside.
    EXPECT_EQ(readFile(storePath() + ".corrupt"), GetParam().text);
}

// The array is valid JSON but not an object with keys. The oversized text is a well-formed object
// too, but the 8 characters around the filler take it past MAX_FILE_SIZE, so size alone rejects
// it.
INSTANTIATE_TEST_SUITE_P(
    Damage, UserDefaultCorruptTest,
    ::testing::Values(CorruptCase{"garbage", "\x01\x02not json at all\xff"},
                      CorruptCase{"truncated", "{\"year\": 2024, \"bgm"}, CorruptCase{"array", "[1, 2, 3]"},
                      CorruptCase{"empty", ""},
                      // Deeper than the reader's stack limit: it throws.
                      CorruptCase{"nested", std::string(5000, '[') + std::string(5000, ']')},
                      CorruptCase{"oversized",
                                  "{\"a\":\"" + std::string(UserDefault::MAX_FILE_SIZE, 'x') + "\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserDefaultTest, AFifoInPlaceOfTheStoreIsSetAsideWithoutWaitingOnIt) {
    // Opening a FIFO for reading normally waits until a writer comes, so a load that simply opened
    // the path would hang.
    ASSERT_EQ(mkfifo(storePath().c_str(), 0644), 0);
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_FALSE(ud->hasKey("year"));
    struct stat st;
    // Looks at the file's type without opening it: the FIFO itself was moved to the new name, not
    // copied.
    ASSERT_EQ(stat((storePath() + ".corrupt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ud->setIntegerForKey("year", 2026);
    ASSERT_TRUE(ud->flush());
    EXPECT_EQ(restart()->getIntegerForKey("year", 0), 2026);
}

// Opening a FIFO for writing normally waits for a reader, so the flush must not open what it finds
// under the temporary name in the ordinary way.
TEST_F(UserDefaultTest, AFifoLeftUnderTheTemporaryNameDoesNotBlockAFlush) {
    ASSERT_EQ(mkfifo((storePath() + ".tmp").c_str(), 0644), 0);
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("year", 2027);
    ASSERT_TRUE(ud->flush());
    EXPECT_EQ(restart()->getIntegerForKey("year", 0), 2027);
}

TEST_F(UserDefaultTest, AFailedFlushKeepsTheChangesPending) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("year", 2024);
    // A directory where the temporary file should go makes the write fail.
    ASSERT_EQ(mkdir((storePath() + ".tmp").c_str(), 0755), 0);
    EXPECT_FALSE(ud->flush());
    EXPECT_EQ(ud->getIntegerForKey("year", 0), 2024);
    ASSERT_EQ(rmdir((storePath() + ".tmp").c_str()), 0);
    // No value is set between the two flushes. The second one writes 2024 only because the failed
    // one left the change marked as pending.
    EXPECT_TRUE(ud->flush());
    EXPECT_EQ(restart()->getIntegerForKey("year", 0), 2024);
}

}  // namespace
