// The player record: save/load round trip, the scrambled file format, masking of coins and
// the running score, the top-ten list, levels, and damaged or edited files.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "App/CTools.h"
#include "Board/CPandaTypes.h"
#include "Data/CGameData.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "small_disk_fixture.h"

namespace {

// Writes, damages and reloads the player record in a real temporary directory and checks what the
// game gets back. The base fixture GameDataTest gives a test its own directory, and reload() drops
// the shared CGameData so that the next one is read from disk. Files are edited as plain JSON and
// scrambled by xored(), which works in both directions. Later groups follow the files beside the
// record, the last good copy and the damaged ones, and use a small mounted disk that can be filled
// or made read-only.
bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// A missing file reads as an empty string, just like an empty one, so tests that care about the
// difference ask exists() as well.
std::string readRaw(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeRaw(const std::string& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// XOR with the same key undoes itself, so this both scrambles and unscrambles. The text is taken
// by value and the caller's copy stays as it was.
std::string xored(std::string s) {
    CTools::xorBytes(reinterpret_cast<unsigned char*>(&s[0]), static_cast<int>(s.size()),
                     CGameData::FILE_KEY);
    return s;
}

class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/mossbell-gd-XXXXXX";
        // mkdtemp fills in the X's inside the array, so it has to be a writable one and not a
        // string literal.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        // The trailing slash is needed because path() appends the file name directly.
        m_dir = std::string(tmpl) + "/";
        bamboo::FileUtils::getInstance()->setWritablePath(m_dir);
        // A record left by an earlier test would still hold that test's values. Once it is
        // dropped, the next access reads from the new directory.
        CGameData::purgeSharedGameData();
    }
    void TearDown() override {
        // The record goes while its directory still exists; after that the path is reset and the
        // directory removed.
        CGameData::purgeSharedGameData();
        bamboo::FileUtils::getInstance()->setWritablePath("");
        std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        bamboo::Director::destroyInstance();
    }

    std::string path() const { return m_dir + "gd"; }
    // A fresh record read from whatever is on disk now.
    CGameData* reload() {
        CGameData::purgeSharedGameData();
        return CGameData::sharedGameData();
    }
    // A fresh record read from a file holding `json` (scrambled as the game writes it).
    CGameData* loadJson(const std::string& json) {
        writeRaw(path(), xored(json));
        return reload();
    }
    // What a new player starts with. The record must also be unchanged, so that loading defaults
    // does not by itself cause a write.
    void expectDefaults(CGameData* gd) {
        for (int i = 0; i < 10; ++i) EXPECT_EQ(gd->getHighScore(i), 0);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(gd->getPropsNum(i), 0);
        EXPECT_STREQ(gd->getUserName(), "");
        EXPECT_STREQ(gd->getUserID(), "");
        EXPECT_EQ(gd->getCoin(), 0);
        EXPECT_EQ(gd->getCacheScore(), 0);
        EXPECT_EQ(gd->getCacheItemCount(), 0);
        EXPECT_FALSE(gd->m_bIsPostScore);
        EXPECT_EQ(gd->m_iHighestPostScore, 0);
        EXPECT_EQ(gd->m_iErasePandaNum, 0);
        EXPECT_EQ(gd->m_fGameTime, 0.f);
        EXPECT_TRUE(gd->isFirstPlay());
        EXPECT_FALSE(gd->isDirty());
    }

    std::string m_dir;
};

TEST_F(GameDataTest, MissingFileGivesDefaults) {
    CGameData* gd = CGameData::sharedGameData();
    expectDefaults(gd);
    EXPECT_EQ(CGameData::getFilePath(), path());
    gd->save();  // nothing changed: nothing written
    EXPECT_FALSE(exists(path()));
}

TEST_F(GameDataTest, EveryFieldSurvivesSaveAndLoad) {
    CGameData* gd = CGameData::sharedGameData();
    // Offered out of order; they have to come back as 56000, 3400, 1200.
    for (int s : {1200, 56000, 3400}) gd->setHighScore(s);
    gd->setUserName("Mei");
    gd->setUserID("u-8842-xyz");
    // Gives 1, 4, 7 up to 34: no slot is zero and no two are equal, so a lost or swapped slot
    // shows.
    for (int i = 0; i < 12; ++i) gd->setPropsNum(i, i * 3 + 1);
    gd->cacheScore(48210);
    gd->addCoin(777);
    // The two items sit at the edges of the board, row 0 with column 6 and row 8 with column 0,
    // which are the outermost cells a load accepts.
    CacheItem a(0, 6, CPandaTypes::TYPE_PIG, CPandaTypes::VARIANT_BLACKHOLE);
    CacheItem b(8, 0, CPandaTypes::TYPE_CAT, CPandaTypes::VARIANT_LOCK);
    gd->cacheItem(a);
    gd->cacheItem(b);
    gd->setIsPostScore(true);
    gd->setHighestPostScore(56000);
    gd->setErasePandaNum(91);
    // A whole number on purpose, as loading drops the fraction of the game time.
    gd->setGameTime(305.f);
    // This call saves by itself, which is why the record is clean right after it and no save()
    // follows.
    gd->endFirstPlay();
    EXPECT_FALSE(gd->isDirty());

    CGameData* back = reload();
    EXPECT_EQ(back->getHighScore(0), 56000);
    EXPECT_EQ(back->getHighScore(1), 3400);
    EXPECT_EQ(back->getHighScore(2), 1200);
    EXPECT_EQ(back->getHighScore(3), 0);
    EXPECT_STREQ(back->getUserName(), "Mei");
    EXPECT_STREQ(back->getUserID(), "u-8842-xyz");
    for (int i = 0; i < 12; ++i) EXPECT_EQ(back->getPropsNum(i), i * 3 + 1) << i;
    EXPECT_EQ(back->getCacheScore(), 48210);
    EXPECT_EQ(back->getCoin(), 777);
    ASSERT_EQ(back->getCacheItemCount(), 2);
    EXPECT_EQ(back->getCacheItem(0), a);
    EXPECT_EQ(back->getCacheItem(1), b);
    EXPECT_TRUE(back->m_bIsPostScore);
    EXPECT_EQ(back->m_iHighestPostScore, 56000);
    EXPECT_EQ(back->m_iErasePandaNum, 91);
    EXPECT_EQ(back->m_fGameTime, 305.f);
    EXPECT_FALSE(back->isFirstPlay());
    EXPECT_FALSE(back->isDirty());  // loading is not a change
}

TEST_F(GameDataTest, FileIsScrambledCompactJson) {
    CGameData* gd = CGameData::sharedGameData();
    gd->addCoin(300);
    gd->setUserName("Ana");
    gd->endFirstPlay();

    std::string raw = readRaw(path());
    ASSERT_FALSE(raw.empty());
    // Neither the member names nor the values may be readable in the raw file.
    EXPECT_EQ(raw.find("coin"), std::string::npos);
    EXPECT_EQ(raw.find("Ana"), std::string::npos);
    EXPECT_NE(raw[0], '{');
    // Pins the exact text: members in alphabetical order, no spaces, one newline at the end. The
    // board snapshot has no member here because nothing was cached.
    EXPECT_EQ(xored(raw),
              "{\"cachescore\":0,\"coin\":300,\"erasepandanum\":0,\"firstplay\":false,\"gametime\":0.0,"
              "\"highestpostscore\":0,\"highscore\":[0,0,0,0,0,0,0,0,0,0],\"ispostscore\":false,"
              "\"props\":[0,0,0,0,0,0,0,0,0,0,0,0],\"userid\":\"\",\"username\":\"Ana\"}\n");
}

TEST_F(GameDataTest, SnapshotWritesItemsInOrderAndNoMemberWhenEmpty) {
    CGameData* gd = CGameData::sharedGameData();
    // The constructor takes the row first and then the column, while the file lists the column
    // first: row 2 and column 3 become "column":3,"row":2.
    CacheItem c(2, 3, CPandaTypes::TYPE_BIRD, CPandaTypes::VARIANT_FIRE);
    gd->cacheItem(c);
    gd->save();
    EXPECT_NE(xored(readRaw(path())).find("\"item\":[{\"column\":3,\"row\":2,\"type\":3,\"variant\":3}]"),
              std::string::npos);

    gd->clearCache();
    gd->save();
    // An empty snapshot leaves the member out altogether instead of writing an empty list.
    EXPECT_EQ(xored(readRaw(path())).find("item"), std::string::npos);
    EXPECT_EQ(reload()->getCacheItemCount(), 0);
}

TEST_F(GameDataTest, SaveWithoutChangeWritesNothing) {
    CGameData* gd = CGameData::sharedGameData();
    gd->addCoin(5);
    gd->save();
    ASSERT_TRUE(exists(path()));
    // Removed behind the record's back, so a second save that wrote anything would bring the file
    // back.
    std::remove(path().c_str());
    gd->save();
    EXPECT_FALSE(exists(path()));
}

TEST_F(GameDataTest, FailedWriteKeepsRecordDirtyAndOldFile) {
    CGameData* gd = CGameData::sharedGameData();
    gd->addCoin(40);
    gd->save();
    std::string good = readRaw(path());

    // A writable directory that is a plain file cannot take the new file.
    std::string blocked = m_dir + "blocked";
    writeRaw(blocked, "x");
    // The path now leads through a plain file, so nothing can be created below it and the save
    // fails.
    bamboo::FileUtils::getInstance()->setWritablePath(blocked + "/");
    gd->addCoin(1);
    gd->save();
    // Staying dirty is what lets a later save try again; a record marked clean here would lose the
    // coin.
    EXPECT_TRUE(gd->isDirty());

    bamboo::FileUtils::getInstance()->setWritablePath(m_dir);
    EXPECT_EQ(readRaw(path()), good);
    gd->save();
    EXPECT_FALSE(gd->isDirty());
    // The 40 coins of the first save plus the one whose write failed at first.
    EXPECT_EQ(reload()->getCoin(), 41);
}

TEST_F(GameDataTest, EndFirstPlayWritesEvenWithoutOtherChange) {
    CGameData::sharedGameData()->endFirstPlay();
    EXPECT_FALSE(reload()->isFirstPlay());
}

// ---- coins and running score ----

struct CoinCase {
    // Becomes part of the test's name, so it has to be unique within the suite and made of
    // characters that a gtest name allows.
    const char* name;
    int start;
    std::vector<std::pair<char, int>> ops;  // '+' addCoin, '-' subCoin
    int expected;
};

class CoinTest : public GameDataTest, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(CoinTest, VisibleValueFollowsOperations) {
    const CoinCase& c = GetParam();
    CGameData* gd = CGameData::sharedGameData();
    // A fresh record holds no coins, so adding the start value sets it.
    gd->addCoin(c.start);
    for (auto& op : c.ops) op.first == '+' ? gd->addCoin(op.second) : gd->subCoin(op.second);
    EXPECT_EQ(gd->getCoin(), c.expected);
    // The record counts as changed even where the end value equals the initial one, as after
    // adding 300 and spending 300.
    EXPECT_TRUE(gd->isDirty());
    gd->save();
    EXPECT_EQ(reload()->getCoin(), c.expected);
}

// The limits hold at each step, not just at the end: 50 - 80 stops at 0, so adding 10 gives 10 and
// not -20. Taking away INT_MIN from 7 would leave the int range and stops at INT_MAX. The small
// steps run 600, 510, 520, 400.
INSTANTIATE_TEST_SUITE_P(
    Coins, CoinTest,
    ::testing::Values(CoinCase{"SubMoreThanHeldLeavesZero", 50, {{'-', 80}, {'+', 10}}, 10},
                      CoinCase{"ExactSpendLeavesZero", 300, {{'-', 300}}, 0},
                      CoinCase{"AddSaturatesAtIntMax", INT_MAX - 5, {{'+', 10}}, INT_MAX},
                      CoinCase{"SubAfterSaturation", INT_MAX, {{'+', INT_MAX}, {'-', 1}}, INT_MAX - 1},
                      CoinCase{"NegativeAddNeverBelowZero", 20, {{'+', -50}}, 0},
                      CoinCase{"SubIntMinSaturates", 7, {{'-', INT_MIN}}, INT_MAX},
                      CoinCase{"ManySmallSteps", 0, {{'+', 600}, {'-', 90}, {'+', 10}, {'-', 120}}, 400}),
    [](const ::testing::TestParamInfo<CoinCase>& i) { return std::string(i.param.name); });

// The true value must not sit in the object's memory: that is what the masking is for.
bool objectHolds(const CGameData* gd, int value) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(gd);
    // Moves on by one byte at a time, so a value is found at an unaligned place too. The bound
    // keeps the last read inside the object.
    for (size_t i = 0; i + sizeof(int) <= sizeof(CGameData); ++i) {
        int v;
        // Copied with memcpy because the address may not be aligned for an int. Only the object's
        // own bytes are searched, not memory it points to.
        std::memcpy(&v, p + i, sizeof v);
        if (v == value) return true;
    }
    return false;
}

TEST_F(GameDataTest, CoinsAndRunningScoreAreMaskedInMemory) {
    CGameData* gd = CGameData::sharedGameData();
    // Large, unusual numbers, so that a match with some other bytes of the object by chance is
    // unlikely.
    gd->addCoin(7654321);
    gd->cacheScore(1234567);
    EXPECT_EQ(gd->getCoin(), 7654321);
    EXPECT_EQ(gd->getCacheScore(), 1234567);
    EXPECT_FALSE(objectHolds(gd, 7654321));
    EXPECT_FALSE(objectHolds(gd, 1234567));
    // The file holds true values.
    gd->save();
    std::string text = xored(readRaw(path()));
    EXPECT_NE(text.find("\"coin\":7654321"), std::string::npos);
    EXPECT_NE(text.find("\"cachescore\":1234567"), std::string::npos);
    // Masking has to be applied on loading as well, not just when coins are added.
    EXPECT_FALSE(objectHolds(reload(), 7654321));
}

// ---- top ten ----

struct HighScoreCase {
    const char* name;
    std::vector<int> before;
    int offered;
    std::vector<int> after;
    // Whether the offer counts as a change. It is stored apart from the lists, as an accepted
    // offer can leave the same numbers behind.
    bool dirty;
};

class HighScoreTest : public GameDataTest, public ::testing::WithParamInterface<HighScoreCase> {};

TEST_P(HighScoreTest, OfferedScoreLandsInPlace) {
    const HighScoreCase& c = GetParam();
    std::string list;
    for (int s : c.before) list += (list.empty() ? "" : ",") + std::to_string(s);
    // The list comes from a file because a loaded record is unchanged, while filling it with
    // setHighScore() would already have made it dirty.
    CGameData* gd = loadJson("{\"highscore\":[" + list + "]}");
    ASSERT_FALSE(gd->isDirty());
    gd->setHighScore(c.offered);
    // Reads ten positions, so a case's after list has to hold ten values.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(gd->getHighScore(i), c.after[i]) << "position " << i;
    EXPECT_EQ(gd->isDirty(), c.dirty);
}

// Ends in 0, so there is a tenth place that a score of 1 can still take.
const std::vector<int> kHundreds = {900, 800, 700, 600, 500, 400, 300, 200, 100, 0};

// An accepted score moves the ones below it down by one and the tenth falls out: 400 gives two
// 400s, and 100 becomes the last. An offer of 0 against a tenth of 0 is accepted, so the record is
// dirty though the list looks the same. An offer of 49 below a tenth of 50, or a negative one,
// changes nothing.
INSTANTIATE_TEST_SUITE_P(
    TopTen, HighScoreTest,
    ::testing::Values(
        HighScoreCase{
            "EqualRanksAboveOlder", kHundreds, 400, {900, 800, 700, 600, 500, 400, 400, 300, 200, 100}, true},
        HighScoreCase{"EqualToTenthEnters", kHundreds, 0, kHundreds, true},
        HighScoreCase{"BelowTenthIgnored",
                      {900, 800, 700, 600, 500, 400, 300, 200, 100, 50},
                      49,
                      {900, 800, 700, 600, 500, 400, 300, 200, 100, 50},
                      false},
        HighScoreCase{"NewBest", kHundreds, 1000, {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}, true},
        HighScoreCase{
            "EqualToBestGoesFirst", kHundreds, 900, {900, 900, 800, 700, 600, 500, 400, 300, 200, 100}, true},
        HighScoreCase{"JustAboveTenth", kHundreds, 1, {900, 800, 700, 600, 500, 400, 300, 200, 100, 1}, true},
        HighScoreCase{
            "IntoEmptyList", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        HighScoreCase{
            "NegativeIgnored", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false}),
    [](const ::testing::TestParamInfo<HighScoreCase>& i) { return std::string(i.param.name); });

TEST_F(GameDataTest, TopScoreAndIndexBounds) {
    CGameData* gd = CGameData::sharedGameData();
    EXPECT_EQ(gd->getTopHighScore(), 0);
    gd->setHighScore(250);
    gd->setHighScore(90);
    EXPECT_EQ(gd->getTopHighScore(), 250);
    // The getters answer a bad index differently: -1 for a score, 0 for a prop count, and a
    // default item for the empty snapshot. Callers cannot rely on one common error value.
    EXPECT_EQ(gd->getHighScore(10), -1);
    EXPECT_EQ(gd->getHighScore(-1), -1);
    EXPECT_EQ(gd->getPropsNum(12), 0);
    EXPECT_EQ(gd->getPropsNum(-1), 0);
    EXPECT_EQ(gd->getCacheItem(0), CacheItem());
}

TEST_F(GameDataTest, PropCountsStayInRange) {
    // Loaded from a file so that the record starts unchanged and the checks on bad indexes mean
    // something.
    CGameData* gd = loadJson("{\"props\":[2]}");
    // The slots run from 0 to 11, so 12 is the first index past the end.
    gd->setPropsNum(12, 5);
    gd->subPropsNum(-1);
    EXPECT_FALSE(gd->isDirty());  // bad indexes change nothing
    // One more than the two held: the count goes 2, 1, 0 and then stays at 0.
    gd->subPropsNum(0);
    gd->subPropsNum(0);
    gd->subPropsNum(0);
    EXPECT_EQ(gd->getPropsNum(0), 0);
    gd->setPropsNum(1, -3);
    EXPECT_EQ(gd->getPropsNum(1), 0);
    gd->setPropsNum(2, INT_MAX);
    EXPECT_EQ(gd->getPropsNum(2), CGameData::MAX_PROPS_NUM);
}

// ---- levels ----

TEST_F(GameDataTest, LevelThresholds) {
    CGameData* gd = CGameData::sharedGameData();
    // The steps between the thresholds grow by 1000: from 4000 to 9000 is 5000, then 6000, up to
    // 16000 for the last one.
    const int expected[] = {4000,  9000,  15000, 22000, 30000,  39000, 49000,
                            60000, 72000, 85000, 99000, 114000, 130000};
    for (int n = 0; n < 13; ++n) EXPECT_EQ(gd->getLevelScore(n), expected[n]) << n;

    // Reaching a threshold is enough for the level: 3999 is still level 0 and 4000 is level 1.
    const std::pair<int, int> scores[] = {{0, 0},    {3999, 0},    {4000, 1},   {8999, 1},
                                          {9000, 2}, {129999, 12}, {130000, 13}};
    for (auto& s : scores) EXPECT_EQ(gd->calcLevelFromScore(s.first), s.second) << s.first;
    // getLevelScore(n) is the score at which level n + 1 begins, so the two functions must agree.
    // Steps of 37 sample the range up to 1998 without trying each level.
    for (int n = 0; n < 2000; n += 37) EXPECT_EQ(gd->calcLevelFromScore(gd->getLevelScore(n)), n + 1) << n;
}

TEST_F(GameDataTest, LevelOfHugeScoreEnds) {
    CGameData* gd = CGameData::sharedGameData();
    // Thresholds beyond the int range saturate instead of wrapping to negatives.
    EXPECT_EQ(gd->getLevelScore(100000), INT_MAX);
    // From some level on the thresholds stay at INT_MAX, so a search for one above this score
    // would find none and has to end in another way. Carrying on the growing steps, the int range
    // is used up a little below level 2100.
    int top = gd->calcLevelFromScore(INT_MAX);
    EXPECT_GT(top, 2000);
    EXPECT_LT(top, 2200);
    EXPECT_EQ(gd->calcLevelFromScore(-5), 0);
}

// ---- names ----

TEST_F(GameDataTest, NamesAreCutWithinTheirBuffers) {
    CGameData* gd = CGameData::sharedGameData();
    // A null name is ignored: the old one stays and the record does not become dirty.
    gd->setUserName(nullptr);
    EXPECT_FALSE(gd->isDirty());
    gd->setUserName("abcdefghijklmnopqrstuvwxyz");
    EXPECT_STREQ(gd->getUserName(), "abcdefghijklmnopqrs");  // 19 bytes and the NUL
    // Seven 3-byte characters: the cut falls before the one that would not fit.
    gd->setUserName("\xe7\x86\x8a\xe7\x86\x8a\xe7\x86\x8a\xe7\x86\x8a\xe7\x86\x8a\xe7\x86\x8a\xe7\x86\x8a");
    // Six characters take 18 bytes. The seventh would need 21, more than the 19 there is room for,
    // so it is left out whole.
    EXPECT_EQ(std::strlen(gd->getUserName()), 18u);
    gd->setUserID(std::string(100, 'z').c_str());
    EXPECT_EQ(std::string(gd->getUserID()), std::string(63, 'z'));
    gd->save();
    CGameData* back = reload();
    // Saving and loading must not shorten the names a second time or break the last character.
    EXPECT_EQ(std::strlen(back->getUserName()), 18u);
    EXPECT_EQ(std::string(back->getUserID()), std::string(63, 'z'));
}

// ---- edited files ----

struct EditedCase {
    const char* name;
    const char* json;
    // A function per case, as each edited file is about different fields of the record.
    std::function<void(CGameData*)> check;
};

class EditedFileTest : public GameDataTest, public ::testing::WithParamInterface<EditedCase> {};

TEST_P(EditedFileTest, LoadsSafely) {
    CGameData* gd = loadJson(GetParam().json);
    GetParam().check(gd);
    // Values are corrected in memory alone. Clamping or sorting on load does not mark the record
    // as changed, so it causes no write.
    EXPECT_FALSE(gd->isDirty());
    EXPECT_TRUE(exists(path()));  // an edited but well-formed file is not treated as damaged
}

INSTANTIATE_TEST_SUITE_P(
    Edited, EditedFileTest,
    ::testing::Values(
        EditedCase{"NoItemMeansEmptySnapshot", "{\"coin\":12}",
                   [](CGameData* gd) {
                       EXPECT_EQ(gd->getCacheItemCount(), 0);
                       EXPECT_EQ(gd->getCoin(), 12);
                       EXPECT_TRUE(gd->isFirstPlay());
                   }},
        EditedCase{"TwelveHighScoresLoadTen", "{\"highscore\":[12,11,10,9,8,7,6,5,4,3,2,1]}",
                   [](CGameData* gd) {
                       // The list is cut to ten: 12 down to 3 stay, while 2 and 1 are dropped.
                       EXPECT_EQ(gd->getHighScore(0), 12);
                       EXPECT_EQ(gd->getHighScore(9), 3);
                   }},
        EditedCase{"ThreePropsSetThree", "{\"props\":[4,5,6]}",
                   [](CGameData* gd) {
                       EXPECT_EQ(gd->getPropsNum(0), 4);
                       EXPECT_EQ(gd->getPropsNum(2), 6);
                       // A short list fills the first slots and leaves the others at 0.
                       EXPECT_EQ(gd->getPropsNum(3), 0);
                   }},
        EditedCase{"GameTimeFractionDropped", "{\"gametime\":12.7}",
                   [](CGameData* gd) { EXPECT_EQ(gd->m_fGameTime, 12.f); }},
        EditedCase{"FirstPlayAsNumberOrBool", "{\"firstplay\":0,\"ispostscore\":1}",
                   [](CGameData* gd) {
                       // Numbers are accepted as flags too: 0 reads as false and 1 as true.
                       EXPECT_FALSE(gd->isFirstPlay());
                       EXPECT_TRUE(gd->m_bIsPostScore);
                   }},
        EditedCase{"UnknownMembersIgnored", "{\"bonus\":[1,2],\"coin\":3,\"zz\":{\"a\":1}}",
                   [](CGameData* gd) { EXPECT_EQ(gd->getCoin(), 3); }},
        EditedCase{"WrongTypesReadAsDefaults",
                   "{\"coin\":\"lots\",\"username\":5,\"userid\":[1],\"highscore\":\"x\",\"props\":{\"0\":3},"
                   "\"cachescore\":null,\"item\":{\"row\":1},\"firstplay\":\"no\",\"gametime\":\"1\"}",
                   [](CGameData* gd) {
                       // A member of the wrong type counts as missing, so each field falls back to
                       // its default without the rest of the file being refused.
                       EXPECT_EQ(gd->getCoin(), 0);
                       EXPECT_STREQ(gd->getUserName(), "");
                       EXPECT_STREQ(gd->getUserID(), "");
                       EXPECT_EQ(gd->getHighScore(0), 0);
                       EXPECT_EQ(gd->getPropsNum(0), 0);
                       EXPECT_EQ(gd->getCacheScore(), 0);
                       EXPECT_EQ(gd->getCacheItemCount(), 0);
                       EXPECT_TRUE(gd->isFirstPlay());
                       EXPECT_EQ(gd->m_fGameTime, 0.f);
                   }},
        EditedCase{"OutOfRangeNumbersClamped",
                   "{\"coin\":-50,\"cachescore\":-9,\"props\":[-4,5000000,1e30],\"erasepandanum\":-1,"
                   "\"highestpostscore\":-7,\"gametime\":-3.5}",
                   [](CGameData* gd) {
                       EXPECT_EQ(gd->getCoin(), 0);
                       EXPECT_EQ(gd->getCacheScore(), 0);
                       EXPECT_EQ(gd->getPropsNum(0), 0);
                       // 5000000 fits an int and is clamped to the maximum, while 1e30 does not
                       // fit and reads as 0. A number too large for an int is not taken as "very
                       // many".
                       EXPECT_EQ(gd->getPropsNum(1), CGameData::MAX_PROPS_NUM);
                       EXPECT_EQ(gd->getPropsNum(2), 0);
                       EXPECT_EQ(gd->m_iErasePandaNum, 0);
                       EXPECT_EQ(gd->m_iHighestPostScore, 0);
                       EXPECT_EQ(gd->m_fGameTime, 0.f);
                   }},
        EditedCase{"NumbersBeyondIntIgnored", "{\"coin\":1e20,\"cachescore\":4294967296}",
                   [](CGameData* gd) {
                       EXPECT_EQ(gd->getCoin(), 0);
                       EXPECT_EQ(gd->getCacheScore(), 0);
                   }},
        EditedCase{"ScoresNearTheTopCapped",
                   "{\"cachescore\":2147483647,\"highscore\":[2147483000,1000000000,12]}",
                   [](CGameData* gd) {
                       // The score limit applies to the running score as well as to the list.
                       // 2147483000 and 1000000000 both end at the cap and so become equal, and 12
                       // passes unchanged.
                       EXPECT_EQ(gd->getCacheScore(), CGameData::MAX_SCORE);
                       EXPECT_EQ(gd->getHighScore(0), CGameData::MAX_SCORE);
                       EXPECT_EQ(gd->getHighScore(1), CGameData::MAX_SCORE);
                       EXPECT_EQ(gd->getHighScore(2), 12);
                   }},
        EditedCase{"UnsortedHighScoresSorted", "{\"highscore\":[5,90,-3,\"a\",70]}",
                   [](CGameData* gd) {
                       // The negative entry and the text do not count as scores. What is left is
                       // sorted to 90, 70, 5, with zeros behind.
                       EXPECT_EQ(gd->getHighScore(0), 90);
                       EXPECT_EQ(gd->getHighScore(1), 70);
                       EXPECT_EQ(gd->getHighScore(2), 5);
                       EXPECT_EQ(gd->getHighScore(3), 0);
                   }},
        EditedCase{"BadBoardCellsDropped",
                   "{\"item\":[{\"row\":9,\"column\":0,\"type\":0,\"variant\":0},"
                   "{\"row\":0,\"column\":7,\"type\":0,\"variant\":0},"
                   "{\"row\":-1,\"column\":0,\"type\":0,\"variant\":0},"
                   "{\"row\":0,\"column\":0,\"type\":7,\"variant\":0},"
                   "{\"row\":0,\"column\":0,\"type\":0,\"variant\":6},5,\"cell\","
                   "{\"row\":2,\"column\":3,\"type\":1,\"variant\":1},"
                   "{\"row\":2,\"column\":3,\"type\":4,\"variant\":0},"
                   "{\"row\":8}]}",
                   [](CGameData* gd) {
                       // Of ten entries two remain. The first five are each out of range in one
                       // member, the next two are not objects, and the second entry for row 2,
                       // column 3 loses to the one before it.
                       ASSERT_EQ(gd->getCacheItemCount(), 2);
                       EXPECT_EQ(gd->getCacheItem(0), CacheItem(2, 3, 1, 1));
                       EXPECT_EQ(gd->getCacheItem(1), CacheItem(8, 0, 0, 0));  // missing members read 0
                   }},
        EditedCase{"LongNamesCut", "{\"username\":\"abcdefghijklmnopqrstuvwxyz\",\"userid\":\"na\\u0000me\"}",
                   [](CGameData* gd) {
                       EXPECT_STREQ(gd->getUserName(), "abcdefghijklmnopqrs");
                       // The name ends at the NUL inside the text, because it is kept as a C
                       // string.
                       EXPECT_STREQ(gd->getUserID(), "na");
                   }},
        EditedCase{"CommentsAndNoNewline", "/* x */{\"coin\":8}",
                   [](CGameData* gd) { EXPECT_EQ(gd->getCoin(), 8); }}),
    [](const ::testing::TestParamInfo<EditedCase>& i) { return std::string(i.param.name); });

// ---- damaged files ----

std::string randomBytes(size_t n) {
    std::string s(n, '\0');
    // A fixed start value gives the same bytes on each run, so a failure can be repeated. It must
    // not be 0, as shifts and XORs of 0 give 0 again and again.
    unsigned int x = 2463534242u;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return s;
}

struct DamagedCase {
    const char* name;
    // A std::string knows its length, so a case made of NUL bytes keeps all 64 of them.
    std::string bytes;  // exactly as on disk
};

class DamagedFileTest : public GameDataTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFileTest, StartsNewRecordAndKeepsTheBytesAside) {
    // Written as they are and not through loadJson(), which would scramble them first.
    writeRaw(path(), GetParam().bytes);
    CGameData* gd = reload();
    expectDefaults(gd);
    // Emptied, with the damaged bytes kept aside; a second start keeps them too.
    EXPECT_TRUE(exists(path()));
    EXPECT_EQ(readRaw(path()), "");
    // An empty file has no bytes worth keeping, so no copy is expected for it.
    if (!GetParam().bytes.empty()) {
        EXPECT_EQ(readRaw(path() + ".damaged"), GetParam().bytes);
    }
    // The record on disk is empty by now. Starting again must not replace the kept bytes with that
    // empty file.
    gd = reload();
    expectDefaults(gd);
    if (!GetParam().bytes.empty()) {
        EXPECT_EQ(readRaw(path() + ".damaged"), GetParam().bytes);
    }

    // The first save after a change writes a complete file again.
    gd->addCoin(300);
    // This writes the record, including the coins added above, so no save() is needed before the
    // reload.
    gd->endFirstPlay();
    CGameData* back = reload();
    EXPECT_EQ(back->getCoin(), 300);
    EXPECT_FALSE(back->isFirstPlay());
}

// Several ways to be unusable: text that ends too early, plain JSON that turns to noise when
// unscrambled, valid JSON whose root is not an object, and 100000 open brackets that a parser must
// refuse without running out of stack.
INSTANTIATE_TEST_SUITE_P(
    Damaged, DamagedFileTest,
    ::testing::Values(DamagedCase{"Empty", ""}, DamagedCase{"RandomBytes", randomBytes(700)},
                      DamagedCase{"Truncated",
                                  xored("{\"cachescore\":0,\"coin\":9000,\"erasepandanum\":0,\"firs")},
                      DamagedCase{"PlainUnscrambledJson", "{\"coin\":99999}\n"},
                      DamagedCase{"ArrayRoot", xored("[1,2,3]\n")},
                      DamagedCase{"DeepNesting", xored(std::string(100000, '['))},
                      DamagedCase{"NulBytes", std::string(64, '\0')}),
    [](const ::testing::TestParamInfo<DamagedCase>& i) { return std::string(i.param.name); });

TEST_F(GameDataTest, OversizedFileTreatedAsDamaged) {
    // Apart from its length this is a well-formed record with 5 coins, so reading 0 shows that the
    // size alone was the reason to refuse it.
    std::string big = xored("{\"coin\":5,\"pad\":\"" + std::string(300 * 1024, 'p') + "\"}");
    writeRaw(path(), big);
    EXPECT_EQ(reload()->getCoin(), 0);
    EXPECT_TRUE(exists(path() + ".damaged"));
}

TEST_F(GameDataTest, AFifoInPlaceOfTheFileIsSetAsideWithoutWaitingOnIt) {
    // Opening a FIFO for reading normally blocks until a writer appears, which would hang the
    // start of the game.
    ASSERT_EQ(::mkfifo(path().c_str(), 0644), 0);
    CGameData* gd = reload();
    expectDefaults(gd);
    struct stat st;
    ASSERT_EQ(::stat((path() + ".damaged").c_str(), &st), 0);
    // Still a FIFO under the new name: it was moved aside, not read and copied.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    gd->addCoin(40);
    gd->save();
    // With the FIFO out of the way the save can create an ordinary file in its place.
    EXPECT_EQ(reload()->getCoin(), 40);
}

// ---- the last good copy ----

class LastGoodCopyTest : public GameDataTest, public ::testing::WithParamInterface<int> {
protected:
    // A record worth keeping, saved; returns the file's bytes.
    std::string saveProgress() {
        CGameData* gd = CGameData::sharedGameData();
        gd->addCoin(1234);
        gd->setDailyPackDate(20261224);
        // Also does the saving, so the bytes read next already hold the coins and the date.
        gd->endFirstPlay();
        return readRaw(path());
    }
    static void expectProgress(CGameData* gd) {
        EXPECT_EQ(gd->getCoin(), 1234);
        EXPECT_EQ(gd->getDailyPackDate(), 20261224);
        EXPECT_FALSE(gd->isFirstPlay());
    }
};

// Cut lengths as fractions of the file, in per mille: from nothing to all but the closing "}\n".
TEST_P(LastGoodCopyTest, ACutSaveFallsBackToTheLastGoodRecord) {
    const std::string good = saveProgress();
    EXPECT_EQ(readRaw(path() + ".last"), good);
    // With 200 bytes, 250 per mille keeps 50. At 1000 per mille the limit of size minus two
    // applies and 198 are kept, so even the longest cut lacks the closing brace and cannot be
    // parsed.
    const std::string cut = good.substr(0, std::min(good.size() - 2, good.size() * GetParam() / 1000));
    writeRaw(path(), cut);

    expectProgress(reload());
    // Written back whole at once, and the cut file kept aside unless it held nothing.
    EXPECT_EQ(readRaw(path()), good);
    EXPECT_EQ(exists(path() + ".damaged"), !cut.empty());
    if (!cut.empty()) {
        EXPECT_EQ(readRaw(path() + ".damaged"), cut);
    }
    // A second start reads the restored file, which shows that the recovery did not last for one
    // run only.
    expectProgress(reload());
}

INSTANTIATE_TEST_SUITE_P(Cuts, LastGoodCopyTest, ::testing::Values(0, 1, 250, 500, 900, 1000));

TEST_F(LastGoodCopyTest, ARecordThatLoadedBecomesTheLastGoodCopy) {
    const std::string good = saveProgress();
    std::remove((path() + ".last").c_str());  // a save file from before the copy was kept
    // Loading a good record is enough to write the copy; it does not take a save.
    expectProgress(reload());
    EXPECT_EQ(readRaw(path() + ".last"), good);
}

TEST_F(LastGoodCopyTest, AMissingSaveComesBackFromTheCopy) {
    saveProgress();
    // No record at all normally means a new player. With a copy beside it, the copy is used
    // instead of the defaults.
    std::remove(path().c_str());
    expectProgress(reload());
}

TEST_F(LastGoodCopyTest, EveryDamagedCopyIsKeptApartUpToTheBound) {
    saveProgress();
    // Three rounds more than the bound, so that older copies have to give way.
    const int rounds = CGameData::MAX_DAMAGED_COPIES + 3;
    for (int k = 0; k < rounds; ++k) {
        writeRaw(path(), "damage " + std::to_string(k));
        // The reload puts the good record back each time, so the next round again damages a
        // working file.
        expectProgress(reload());
    }
    int kept = 0;
    std::set<std::string> contents;
    // Looks two names past the bound, so that a copy stored under a higher number would be counted
    // as well.
    for (int k = 0; k < CGameData::MAX_DAMAGED_COPIES + 2; ++k) {
        const std::string name = path() + ".damaged" + (k == 0 ? "" : "." + std::to_string(k));
        if (!exists(name)) continue;
        ++kept;
        contents.insert(readRaw(name));
    }
    // Each copy its own bytes; beyond the bound the oldest made room for the newest.
    EXPECT_EQ(kept, CGameData::MAX_DAMAGED_COPIES);
    // A set drops equal contents, so the same size as the count means that no two copies hold the
    // same bytes.
    EXPECT_EQ(contents.size(), static_cast<size_t>(CGameData::MAX_DAMAGED_COPIES));
    EXPECT_EQ(contents.count("damage " + std::to_string(rounds - 1)), 1u);
}

TEST_F(LastGoodCopyTest, TwoDamagesKeepBothCopies) {
    saveProgress();
    writeRaw(path(), "first damage");
    expectProgress(reload());
    writeRaw(path(), "second damage");
    expectProgress(reload());
    EXPECT_EQ(readRaw(path() + ".damaged"), "first damage");
    // The first copy takes the plain name and the next one gets a number, so the earlier damage is
    // not overwritten.
    EXPECT_EQ(readRaw(path() + ".damaged.1"), "second damage");
}

TEST_F(LastGoodCopyTest, BothDamagedStartsAfreshAndKeepsBoth) {
    saveProgress();
    writeRaw(path(), "bad record");
    writeRaw(path() + ".last", "bad copy");
    expectDefaults(reload());
    EXPECT_EQ(readRaw(path()), "");
    // Compared as a set, because it does not matter which of the two files was put aside first.
    std::set<std::string> kept{readRaw(path() + ".damaged"), readRaw(path() + ".damaged.1")};
    EXPECT_EQ(kept, (std::set<std::string>{"bad record", "bad copy"}));
}

// ---- a disk that takes nothing ----

class UnsavedTest : public GameDataTest {
protected:
    void TearDown() override {
        // The handler holds a pointer to this fixture, so it has to be removed before the fixture
        // goes away.
        CGameData::setSaveFailureHandler(nullptr);
        GameDataTest::TearDown();
    }
    // The error numbers passed to the handler, in the order in which they were told.
    std::vector<int> m_failures;
    void listen() {
        CGameData::setSaveFailureHandler([this](int error) { m_failures.push_back(error); });
    }
};

TEST_F(UnsavedTest, AFullDiskIsToldOnceAndTheCoinsAreWrittenWhenSpaceReturns) {
    SmallDisk disk;
    MOSSBELL_MOUNT_OR_SKIP(disk, 64 * 1024);
    // Set before the first access to the shared record, so that it is read from the small disk and
    // saved there.
    bamboo::FileUtils::getInstance()->setWritablePath(disk.dir());
    listen();
    CGameData* gd = CGameData::sharedGameData();
    gd->addCoin(100);
    ASSERT_TRUE(gd->save());
    EXPECT_EQ(gd->getSaveError(), 0);

    disk.fill();
    gd->addCoin(188);
    EXPECT_FALSE(gd->save());
    // The reason stays readable on the record until a write succeeds, when it returns to 0.
    EXPECT_EQ(gd->getSaveError(), ENOSPC);
    gd->setPropsNum(0, 3);
    EXPECT_FALSE(gd->save());
    EXPECT_EQ(m_failures, std::vector<int>{ENOSPC});  // told once, not at every save point
    EXPECT_TRUE(gd->isDirty());
    EXPECT_EQ(gd->getCoin(), 288);  // still held while the game runs

    disk.unfill();
    EXPECT_TRUE(gd->save());
    EXPECT_EQ(gd->getSaveError(), 0);
    CGameData* back = reload();
    // 100 + 188: the coins added while the disk was full were written once there was room, and so
    // was the prop count set in between.
    EXPECT_EQ(back->getCoin(), 288);
    EXPECT_EQ(back->getPropsNum(0), 3);

    // A new failure after a landed write is told again.
    disk.fill();
    back->addCoin(1);
    EXPECT_FALSE(back->save());
    // The successful save in between made the next failure worth telling again.
    EXPECT_EQ(m_failures, (std::vector<int>{ENOSPC, ENOSPC}));
    disk.unfill();
    // Back to the test's own directory, so that the teardown does not work with the mounted disk.
    bamboo::FileUtils::getInstance()->setWritablePath(m_dir);
}

TEST_F(UnsavedTest, AReadOnlyDataDirectoryIsToldWithItsReason) {
    SmallDisk disk;
    MOSSBELL_MOUNT_OR_SKIP(disk, 64 * 1024);
    bamboo::FileUtils::getInstance()->setWritablePath(disk.dir());
    listen();
    CGameData* gd = CGameData::sharedGameData();
    gd->addCoin(50);
    ASSERT_TRUE(gd->save());
    ASSERT_TRUE(disk.setReadOnly(true));
    gd->addCoin(188);
    EXPECT_FALSE(gd->save());
    // The reason is passed on as it is: a read-only disk gives EROFS, not the ENOSPC of a full
    // one.
    EXPECT_EQ(gd->getSaveError(), EROFS);
    EXPECT_EQ(m_failures, std::vector<int>{EROFS});
    // The reload drops the 188 coins that could not be written and reads the record saved before.
    EXPECT_EQ(reload()->getCoin(), 50);  // the old record is intact
    ASSERT_TRUE(disk.setReadOnly(false));
    bamboo::FileUtils::getInstance()->setWritablePath(m_dir);
}

TEST_F(GameDataTest, ScoresStopAtTheCap) {
    CGameData* gd = reload();
    gd->cacheScore(INT_MAX);
    EXPECT_EQ(gd->getCacheScore(), CGameData::MAX_SCORE);
    // A negative running score is stored as 0, unlike a negative high score, which is ignored.
    gd->cacheScore(-5);
    EXPECT_EQ(gd->getCacheScore(), 0);
    gd->setHighScore(INT_MAX);
    EXPECT_EQ(gd->getHighScore(0), CGameData::MAX_SCORE);
}

}  // namespace
