// A child process saves the record and the settings in a loop and is killed with SIGKILL at a
// random moment, over and over. After every kill both files load as they are (nothing set aside
// as damaged) and hold at least the last value the child acknowledged: a save that returned is
// never lost, and a save cut short leaves the old file or the new one.
//
// A second child buys coins the way the game does (shop packs, the once-a-day pack on a new day
// each time, and the 10-coin reward written with the finished game's record) and is killed the
// same way: the coins on disk are always those of a whole number of payments, never one lost or
// one counted twice, and the daily pack's day is always the one its coins paid for.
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
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "Data/CGameData.h"
#include "Screens/CGameOverLayer.h"
#include "Screens/CNewShopLayer.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/FileUtils.h"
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

// ---- payments ----

// Payment k of the buying child's fixed sequence: a shop pack, the daily pack on day k, or the
// reward of a finished classic game.
enum class Payment { Pack, DailyPack, Reward };
Payment paymentKind(int k) { return static_cast<Payment>(k % 3); }
int packOf(int k) { return 1 + (k / 3) % 8; }
// Day k after 2030-01-01, as y, m, d and as the record keeps it.
void dayOf(int k, int* y, int* m, int* d) {
    std::tm base{};
    base.tm_year = 130;
    base.tm_mday = 1 + k;  // timegm normalises the overflowing day
    const std::time_t t = ::timegm(&base);
    std::tm day{};
    ::gmtime_r(&t, &day);
    *y = day.tm_year + 1900;
    *m = day.tm_mon + 1;
    *d = day.tm_mday;
}
int dateOf(int k) {
    int y, m, d;
    dayOf(k, &y, &m, &d);
    return y * 10000 + m * 100 + d;
}
int coinsOf(int k) {
    switch (paymentKind(k)) {
        case Payment::Pack: return CNewShopLayer::getPackCoins(packOf(k));
        case Payment::DailyPack: return CNewShopLayer::getPackCoins(0);
        case Payment::Reward: return CGameOverLayer::REWARD_COINS;
    }
    return 0;
}

// The child: makes payments start, start + 1, ... through the game's own crediting and saving,
// and acknowledges each once its save returned. Never returns.
[[noreturn]] void payForever(int start, int ackFd) {
    bamboo::setLogEnabled(false);
    CGameData::purgeSharedGameData();
    CGameData* gd = CGameData::sharedGameData();
    for (int k = start;; ++k) {
        switch (paymentKind(k)) {
            case Payment::Pack: CNewShopLayer::addCoin(packOf(k)); break;
            case Payment::DailyPack: {
                int y, m, d;
                dayOf(k, &y, &m, &d);
                CNewShopLayer::setToday(y, m, d);
                if (gd->getDailyPackDate() == dateOf(k)) ::_exit(5);  // already sold that day
                CNewShopLayer::addCoin(0);
                break;
            }
            case Payment::Reward:
                // As a classic game over pays it: the reward with the finished game's record,
                // in the game-over save.
                gd->cacheScore(CGameOverLayer::REWARD_SCORE + 1 + k);
                gd->addCoin(CGameOverLayer::REWARD_COINS);
                gd->setHighScore(gd->getCacheScore());
                gd->clearCache();
                gd->setErasePandaNum(0);
                gd->setGameTime(0);
                gd->save();
                break;
        }
        if (gd->isDirty()) ::_exit(3);
        const int done = k + 1;
        if (::write(ackFd, &done, sizeof done) != static_cast<ssize_t>(sizeof done)) ::_exit(4);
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

TEST_F(SaveKill, NoPaymentIsLostOrCountedTwice) {
    const long rounds = envNumber("MOSSBELL_KILL_ROUNDS", 100);
    const unsigned seed = static_cast<unsigned>(envNumber("MOSSBELL_KILL_SEED", std::random_device()()));
    std::printf("kill rounds: %ld, seed: %u (MOSSBELL_KILL_SEED repeats it)\n", rounds, seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayUs(0, 3000);

    // ledger[j]: the coins after the first j payments.
    std::vector<long long> ledger{0};
    auto extend = [&ledger](size_t j) {
        while (ledger.size() <= j + 1)
            ledger.push_back(ledger.back() + coinsOf(static_cast<int>(ledger.size() - 1)));
    };
    int made = 0;  // payments on disk
    for (long round = 0; round < rounds; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            payForever(made, fds[1]);
        }
        ::close(fds[1]);
        int acknowledged = 0;
        ssize_t n = ::read(fds[0], &acknowledged, sizeof acknowledged);
        ASSERT_EQ(n, static_cast<ssize_t>(sizeof acknowledged))
            << "round " << round << ": the child never paid";
        ::usleep(static_cast<useconds_t>(delayUs(rng)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": the child ended by itself, status " << status;
        int value = 0;
        while ((n = ::read(fds[0], &value, sizeof value)) == static_cast<ssize_t>(sizeof value))
            acknowledged = value;
        ASSERT_EQ(n, 0) << "a torn acknowledgement";
        ::close(fds[0]);

        CGameData::purgeSharedGameData();
        bamboo::setLogEnabled(false);
        CGameData* gd = CGameData::sharedGameData();
        bamboo::setLogEnabled(true);
        ASSERT_FALSE(exists(m_dir + CGameData::FILE_NAME + ".damaged")) << "round " << round;
        // Exactly the coins of the acknowledged payments, or of one more that landed.
        extend(static_cast<size_t>(acknowledged));
        const long long coins = gd->getCoin();
        ASSERT_TRUE(coins == ledger[acknowledged] || coins == ledger[acknowledged + 1])
            << "round " << round << ": " << coins << " coins after " << acknowledged << " payments ("
            << ledger[acknowledged] << " or " << ledger[acknowledged + 1] << " expected)";
        made = coins == ledger[acknowledged] ? acknowledged : acknowledged + 1;
        // The last daily pack among them is the day on record.
        int lastDaily = -1;
        for (int k = made - 1; k >= 0 && lastDaily < 0; --k)
            if (paymentKind(k) == Payment::DailyPack) lastDaily = k;
        ASSERT_EQ(gd->getDailyPackDate(), lastDaily < 0 ? 0 : dateOf(lastDaily)) << "round " << round;
    }
    CNewShopLayer::setToday(0, 0, 0);
    EXPECT_GE(made, static_cast<int>(rounds));
}

}  // namespace
