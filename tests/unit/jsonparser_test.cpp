// The string table: lookups, comments, non-text members, missing and broken files, the file
// of the current language, and the generated string files holding every key the game asks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/CConstants.h"
#include "App/CJSONParser.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"

namespace {

const std::string kStrings = std::string(MOSSBELL_TEST_DATA_DIR) + "/strings/";

// Every test starts from the fixture folder alone and with no shared parser alive, so the table it
// sees is read afresh from the fixture strings.
class JSONParserTest : public ::testing::Test {
protected:
    // The old paths and language are saved before anything is replaced. The purge drops a parser
    // that may still hold texts loaded through other paths.
    void SetUp() override {
        m_savedPaths = bamboo::FileUtils::getInstance()->getSearchPaths();
        m_savedLang = CConstants::CUR_LANG;
        bamboo::FileUtils::getInstance()->setSearchPaths({kStrings});
        CJSONParser::purgeSharedJSONParser();
    }
    // Purges before the paths and language go back, so a table read from fixtures can't be found
    // by later tests in the same process.
    void TearDown() override {
        CJSONParser::purgeSharedJSONParser();
        CConstants::CUR_LANG = m_savedLang;
        bamboo::FileUtils::getInstance()->setSearchPaths(m_savedPaths);
        bamboo::Director::destroyInstance();
    }

    std::vector<std::string> m_savedPaths;
    int m_savedLang = 1;
};

TEST_F(JSONParserTest, EnglishTableWithComments) {
    CConstants::CUR_LANG = 1;
    CJSONParser* p = CJSONParser::sharedJSONParser();
    EXPECT_EQ(p->getStrRes("share"), "I scored %d in Mossbell!");
    EXPECT_EQ(p->getStrRes("online"), "Online: ");
    EXPECT_EQ(p->getStrRes("empty"), "");
    EXPECT_EQ(p->getCount(), 4);  // count, flag and nested are not texts
}

TEST_F(JSONParserTest, ChineseTableForLanguageZero) {
    // The language is set before the parser is asked for, because the shared table is built for
    // the current language.
    CConstants::CUR_LANG = 0;
    CJSONParser* p = CJSONParser::sharedJSONParser();
    EXPECT_EQ(p->getStrRes("online"), "\xe5\x9c\xa8\xe7\xba\xbf\xef\xbc\x9a");
    EXPECT_EQ(p->getStrRes("needinputname"), "");  // not in the Chinese fixture
}

TEST_F(JSONParserTest, MissingKeysAndNonTextMembersReadEmpty) {
    CConstants::CUR_LANG = 1;
    CJSONParser* p = CJSONParser::sharedJSONParser();
    int before = p->getCount();
    // A lookup gives no hint why it found nothing: an absent key, a number, a flag, an object and
    // the empty key read just like a text that is really empty.
    for (const char* key : {"nosuchkey", "count", "flag", "nested", ""})
        EXPECT_EQ(p->getStrRes(key), "") << key;
    EXPECT_EQ(p->getCount(), before);  // a lookup never adds an entry
}

TEST_F(JSONParserTest, UnusableFilesGiveEmptyTable) {
    CJSONParser* p = CJSONParser::sharedJSONParser();
    for (const char* file : {"nosuch.txt", "broken.txt", "array.txt"}) {
        // Refilling the table before each bad file gives the zero count its meaning. Otherwise the
        // table would already be empty from the previous failure, and entries left behind by a
        // failed load would go unnoticed.
        ASSERT_TRUE(p->loadFile("string_en.txt"));
        EXPECT_FALSE(p->loadFile(file)) << file;
        EXPECT_EQ(p->getCount(), 0) << file;
        EXPECT_EQ(p->getStrRes("share"), "") << file;
    }
}

// The generated string files must answer every key the screens look up.
TEST_F(JSONParserTest, GeneratedFilesHoldEveryKey) {
    const char* keys[] = {"needinputname",    "inputtips",     "modifynamesuccess",
                          "namecannotbenull", "propsdescr",    "stromdescr",
                          "rocketdescr",      "keydescr",      "wanddescr",
                          "lockdescr",        "bantouchdescr", "uprowdescr",
                          "coinname_600",     "coinname_1300", "coinname_2000",
                          "coinname_3400",    "coinname_5000", "share",
                          "online",           "networkerror",  "kickedbyserver",
                          "postscorefail",    "getrankfail"};
    bamboo::FileUtils::getInstance()->setSearchPaths({MOSSBELL_RESOURCES_DIR});
    if (!bamboo::FileUtils::getInstance()->isFileExist("string_en.txt"))
        GTEST_SKIP() << "resources not generated";
    for (int lang : {0, 1}) {
        CConstants::CUR_LANG = lang;
        // Without this purge the second round would go on reading the table of language 0.
        CJSONParser::purgeSharedJSONParser();
        CJSONParser* p = CJSONParser::sharedJSONParser();
        for (const char* k : keys) EXPECT_NE(p->getStrRes(k), "") << "language " << lang << " key " << k;
        std::string share = p->getStrRes("share");
        size_t at = share.find("%d");
        EXPECT_NE(at, std::string::npos);
        // Searching from at + 2 skips the %d just found, so a second conversion or even a literal
        // %% fails. If %d was missing, at is npos and at + 2 wraps round to 1, which is still a
        // legal start.
        EXPECT_EQ(share.find('%', at + 2), std::string::npos) << "share must hold exactly one %d";
    }
}

}  // namespace
