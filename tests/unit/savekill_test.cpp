// A child process saves the record and the settings in a loop and is killed with SIGKILL at a
// random moment, over and over. After every kill both files load as they are (nothing set aside
// as damaged) and hold at least the last value the child acknowledged: a save that returned is
// never lost, and a save cut short leaves the old file or the new one.
//
// 100 kills by default; MOSSBELL_KILL_ROUNDS=N for more. The seed of the kill moments is
// printed, and MOSSBELL_KILL_SEED=S repeats them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "Data/CGameData.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Log.h"
#include "bamboo/services/UserDefault.h"

namespace {

const char* const kCounterKey = "kill_counter";

long envNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    return *end == '\0' && n > 0 ? n : fallback;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The child: from what is on disk, count up, saving both stores each time, and tell the parent
// each value once both saves returned. Never returns.
[[noreturn]] void saveForever(int ackFd) {
    bamboo::setLogEnabled(false);
    CGameData::purgeSharedGameData();
    bamboo::UserDefault::destroyInstance();
    CGameData* gd = CGameData::sharedGameData();
    bamboo::UserDefault* ud = bamboo::UserDefault::getInstance();
    for (int value = gd->getCoin() + 1;; ++value) {
        gd->addCoin(1);
        gd->cacheScore(value);
        gd->save();
        ud->setIntegerForKey(kCounterKey, value);
        if (gd->isDirty() || !ud->flush()) ::_exit(3);
        // The acknowledgement: 4 bytes, written whole (a pipe write of this size is atomic).
        if (::write(ackFd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) ::_exit(4);
    }
}

class SaveKill : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/mossbell-kill-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = std::string(tmpl) + "/";
        bamboo::FileUtils::getInstance()->setWritablePath(m_dir);
        CGameData::purgeSharedGameData();
        bamboo::UserDefault::destroyInstance();
    }
    void TearDown() override {
        CGameData::purgeSharedGameData();
        bamboo::UserDefault::destroyInstance();
        bamboo::FileUtils::getInstance()->setWritablePath("");
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    std::string m_dir;
};

TEST_F(SaveKill, NothingAcknowledgedIsLostAndNothingIsTorn) {
    const long rounds = envNumber("MOSSBELL_KILL_ROUNDS", 100);
    const unsigned seed = static_cast<unsigned>(envNumber("MOSSBELL_KILL_SEED", std::random_device()()));
    std::printf("kill rounds: %ld, seed: %u (MOSSBELL_KILL_SEED repeats it)\n", rounds, seed);
    std::mt19937 rng(seed);
    // Kill moments up to a few saves' time after the child's first acknowledgement.
    std::uniform_int_distribution<int> delayUs(0, 3000);

    int acknowledged = 0;
    for (long round = 0; round < rounds; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            saveForever(fds[1]);
        }
        ::close(fds[1]);
        // The child is saving once it acknowledged a first value; then it dies at a random moment.
        int value = 0;
        ssize_t n = ::read(fds[0], &value, sizeof value);
        ASSERT_EQ(n, static_cast<ssize_t>(sizeof value)) << "round " << round << ": the child never saved";
        acknowledged = value;
        ::usleep(static_cast<useconds_t>(delayUs(rng)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": the child ended by itself, status " << status;
        // What it acknowledged before it died is still in the pipe.
        while ((n = ::read(fds[0], &value, sizeof value)) == static_cast<ssize_t>(sizeof value))
            acknowledged = value;
        ASSERT_EQ(n, 0) << "a torn acknowledgement";
        ::close(fds[0]);

        CGameData::purgeSharedGameData();
        bamboo::UserDefault::destroyInstance();
        bamboo::setLogEnabled(false);
        CGameData* gd = CGameData::sharedGameData();
        bamboo::UserDefault* ud = bamboo::UserDefault::getInstance();
        bamboo::setLogEnabled(true);
        ASSERT_FALSE(exists(m_dir + CGameData::FILE_NAME + ".damaged")) << "round " << round;
        ASSERT_FALSE(exists(ud->getFilePath() + ".corrupt")) << "round " << round;
        // At most one save beyond the acknowledged one may have landed.
        ASSERT_GE(gd->getCoin(), acknowledged) << "round " << round;
        ASSERT_LE(gd->getCoin(), acknowledged + 1) << "round " << round;
        ASSERT_EQ(gd->getCacheScore(), gd->getCoin()) << "round " << round;
        const int counter = ud->getIntegerForKey(kCounterKey, -1);
        ASSERT_GE(counter, acknowledged) << "round " << round;
        ASSERT_LE(counter, acknowledged + 1) << "round " << round;
    }
    EXPECT_GE(acknowledged, static_cast<int>(rounds));
}

}  // namespace
