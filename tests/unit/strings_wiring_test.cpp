// The string table as the game starts: the device language picks the file at the loading
// screen's first stage, lookups of absent keys read empty and change nothing, damaged files give
// an empty (or partial) table while the game goes on, and the share text is filled safely
// whatever the file holds.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "App/AppDelegate.h"
#include "App/CConstants.h"
#include "App/CJSONParser.h"
#include "App/CLoading.h"
#include "Data/CGameData.h"
#include "Data/CSetting.h"
#include "bamboo/core/Application.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"
#include "game_fixture.h"

using bamboo::Director;

namespace {

const std::string kRes = game_test::resources();
constexpr int kEnoughFrames = 120;

Json::Value parseFile(const std::string& path) {
    Json::Value root;
    Json::CharReaderBuilder b;
    std::string errors;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(Json::parseFromStream(b, in, &root, &errors)) << path << ": " << errors;
    return root;
}

class StringsWiringTest : public game_test::GameTest {
protected:
    void SetUp() override {
        openDataDir();
        if (HasFatalFailure()) return;
        ASSERT_EQ(::mkdir((m_dir + "res").c_str(), 0755), 0);
        // Files a test writes into res/ hide the generated ones of the same name.
        useSearchPaths({m_dir + "res/", kRes});
        m_savedLang = CConstants::CUR_LANG;
        resetGameState();
        startDirector(640, 1136, false, false);
    }
    void TearDown() override {
        GameTest::TearDown();
        bamboo::setDeviceLanguageOverride("");
        CConstants::CUR_LANG = m_savedLang;
    }

    void writeResource(const std::string& name, const std::string& content) {
        std::ofstream out(m_dir + "res/" + name, std::ios::binary);
        out << content;
    }

    // Starts the game as the host does, in the given device language, and steps until the
    // loading screen's first stage (player data and strings) is done.
    void launchThroughFirstStage(const char* language) {
        bamboo::setDeviceLanguageOverride(language);
        ASSERT_TRUE(m_app.applicationDidFinishLaunching());
        step();
        CLoading* loading = nullptr;
        bamboo::Scene* scene = Director::getInstance()->getRunningScene();
        ASSERT_NE(scene, nullptr);
        for (bamboo::Node* child : scene->getChildren())
            if (auto* l = dynamic_cast<CLoading*>(child)) loading = l;
        ASSERT_NE(loading, nullptr);
        // Nothing reads the table before the first stage.
        EXPECT_EQ(CJSONParser::m_pSharedCJSONParser, nullptr);
        for (int i = 0; i < kEnoughFrames && loading->getStage() < 1; ++i) step();
        ASSERT_GE(loading->getStage(), 1);
        ASSERT_NE(CJSONParser::m_pSharedCJSONParser, nullptr);
    }
    // Steps until the loading screen has handed over to the next screen.
    void stepPastLoading() {
        for (int i = 0; i < kEnoughFrames; ++i) {
            step();
            bamboo::Scene* s = Director::getInstance()->getRunningScene();
            if (s && s->getSceneName() != "loading") return;
        }
        FAIL() << "the loading screen never handed over";
    }

    AppDelegate m_app;
    int m_savedLang = 1;
};

// ---- the file of the device language ----

struct LanguageCase {
    const char* device;
    const char* file;
};

class DeviceLanguage : public StringsWiringTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(DeviceLanguage, PicksTheStringFileAtTheFirstLoadingStage) {
    launchThroughFirstStage(GetParam().device);
    CJSONParser* table = CJSONParser::sharedJSONParser();
    const Json::Value expected = parseFile(kRes + GetParam().file);
    ASSERT_TRUE(expected.isObject());
    ASSERT_GT(expected.size(), 0u);
    EXPECT_EQ(table->getCount(), static_cast<int>(expected.size()));
    for (const std::string& key : expected.getMemberNames())
        EXPECT_EQ(table->getStrRes(key), expected[key].asString()) << key;

    // An absent key reads empty and adds nothing.
    const int before = table->getCount();
    for (const char* key : {"nosuchkey", "", "Share", "share "}) EXPECT_EQ(table->getStrRes(key), "") << key;
    EXPECT_EQ(table->getCount(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, DeviceLanguage,
    ::testing::Values(LanguageCase{"zh", "string_zh.txt"}, LanguageCase{"zh_CN.UTF-8", "string_zh.txt"},
                      LanguageCase{"zh-Hant", "string_zh.txt"}, LanguageCase{"ZH_TW", "string_zh.txt"},
                      LanguageCase{"en_US.UTF-8", "string_en.txt"}, LanguageCase{"fr_FR", "string_en.txt"},
                      LanguageCase{"ja", "string_en.txt"}, LanguageCase{"z", "string_en.txt"}));

// ---- damaged string files ----

struct DamagedCase {
    const char* name;
    std::string content;
    int count;           // texts the table ends up with
    const char* online;  // what "online" reads afterwards
};

class DamagedFile : public StringsWiringTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFile, LeavesWhatCanBeReadAndTheGameGoesOn) {
    const DamagedCase& c = GetParam();
    writeResource("string_en.txt", c.content);
    launchThroughFirstStage("en");
    CJSONParser* table = CJSONParser::sharedJSONParser();
    EXPECT_EQ(table->getCount(), c.count);
    EXPECT_EQ(table->getStrRes("online"), c.online);
    EXPECT_EQ(table->getStrRes("share"), "");
    EXPECT_EQ(table->formatStrRes("share", 10), "");
    // Loading carries on to the next screen, which runs.
    stepPastLoading();
    step(30);
    ASSERT_NE(Director::getInstance()->getRunningScene(), nullptr);
    EXPECT_NE(Director::getInstance()->getRunningScene()->getSceneName(), "loading");
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFile,
    ::testing::Values(
        DamagedCase{"Truncated", "{\n  \"share\": \"I scored %d\",\n  \"online\": ", 0, ""},
        DamagedCase{"Empty", "", 0, ""},
        DamagedCase{"Garbage", std::string("\x00\x01\xff\xfe{{]]", 8), 0, ""},
        DamagedCase{"ArrayRoot", "[\"share\", \"online\"]", 0, ""},
        DamagedCase{"TextRoot", "\"online\"", 0, ""},
        DamagedCase{
            "NonTextValues",
            "{\"share\": 5, \"online\": \"Online: \", \"networkerror\": null, \"propsdescr\": {\"a\": \"b\"},"
            " \"keydescr\": [\"x\"], \"lockdescr\": true}",
            1, "Online: "},
        DamagedCase{"ByteOrderMarkAndComments",
                    "\xef\xbb\xbf// edited by hand\n{ \"online\": \"On: \" /* ok */ }", 1, "On: "}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// ---- the share text ----

TEST_F(StringsWiringTest, TheShareTextOfEachLanguageCarriesTheScore) {
    for (const char* lang : {"zh", "en"}) {
        SCOPED_TRACE(lang);
        CConstants::CUR_LANG = std::string(lang) == "zh" ? 0 : 1;
        CJSONParser::purgeSharedJSONParser();
        const std::string text = parseFile(kRes + "string_" + lang + ".txt")["share"].asString();
        const size_t at = text.find("%d");
        ASSERT_NE(at, std::string::npos);
        std::string expected = text;
        expected.replace(at, 2, "98765");
        EXPECT_EQ(CJSONParser::sharedJSONParser()->formatStrRes("share", 98765), expected);
    }
}

struct ShareCase {
    const char* text;
    int score;
    const char* expected;
};

class ShareFormat : public StringsWiringTest, public ::testing::WithParamInterface<ShareCase> {};

// A translator's text is never a printf format: only one number goes in, nothing else is read.
TEST_P(ShareFormat, FillsOneNumberAndNothingElse) {
    Json::Value root(Json::objectValue);
    root["share"] = GetParam().text;
    writeResource("share_test.txt", Json::writeString(Json::StreamWriterBuilder(), root));
    CJSONParser* table = CJSONParser::sharedJSONParser();
    ASSERT_TRUE(table->loadFile("share_test.txt"));
    EXPECT_EQ(table->formatStrRes("share", GetParam().score), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShareFormat,
    ::testing::Values(ShareCase{"I scored %d!", 1200, "I scored 1200!"}, ShareCase{"%d", -5, "-5"},
                      ShareCase{"%s%n%x %d %s", 7, "%s%n%x 7 %s"}, ShareCase{"%d then %d", 3, "3 then %d"},
                      ShareCase{"100%% sure: %d", 42, "100% sure: 42"},
                      ShareCase{"no number", 42, "no number"}, ShareCase{"trailing %", 42, "trailing %"},
                      ShareCase{"%%d", 42, "%d"}, ShareCase{"", 42, ""}));

}  // namespace
