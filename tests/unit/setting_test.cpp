// The sound switches: defaults written once per device, switches flushed at once.
#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Data/CSetting.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/services/UserDefault.h"

namespace {

class SettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/mossbell-set-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = std::string(tmpl) + "/";
        bamboo::UserDefault::destroyInstance();
        bamboo::FileUtils::getInstance()->setWritablePath(m_dir);
        CSetting::purgeSharedSetting();
    }
    void TearDown() override {
        CSetting::purgeSharedSetting();
        bamboo::UserDefault::destroyInstance();
        bamboo::FileUtils::getInstance()->setWritablePath("");
        std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        bamboo::Director::destroyInstance();
    }

    // What a restart of the game finds: the store as flushed to disk, a new singleton.
    void restart() {
        CSetting::purgeSharedSetting();
        bamboo::UserDefault::getInstance()->reload();  // drop anything not flushed
    }

    // The store's file as it is on disk right now.
    Json::Value onDisk() {
        std::ifstream in(bamboo::UserDefault::getInstance()->getFilePath());
        std::stringstream ss;
        ss << in.rdbuf();
        Json::Value root;
        Json::CharReaderBuilder b;
        std::unique_ptr<Json::CharReader> r(b.newCharReader());
        std::string text = ss.str(), err;
        if (!r->parse(text.data(), text.data() + text.size(), &root, &err)) return Json::Value();
        return root;
    }

    void expectDefaultsOnDisk(bool bgmusic, bool soundeffect) {
        Json::Value d = onDisk();
        ASSERT_TRUE(d.isObject()) << "store not flushed";
        EXPECT_TRUE(d["havefile"].isBool() && d["havefile"].asBool());
        EXPECT_EQ(d["bgmusic"], Json::Value(bgmusic));
        EXPECT_EQ(d["soundeffect"], Json::Value(soundeffect));
        for (const char* k : {"year", "month", "day"}) EXPECT_EQ(d[k], Json::Value(0)) << k;
    }

    std::string m_dir;
};

TEST_F(SettingTest, FirstReadOnNewDeviceStoresDefaults) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(CSetting::sharedSetting()->getBgMusic());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("this is setting data"), std::string::npos);
    expectDefaultsOnDisk(true, true);
    EXPECT_TRUE(CSetting::sharedSetting()->getSoundEffect());
}

TEST_F(SettingTest, SwitchOffOnNewDeviceKeepsDefaultsAndTheChange) {
    CSetting* s = CSetting::sharedSetting();
    s->setBgMusic(false);
    expectDefaultsOnDisk(false, true);  // flushed at once, over the fresh defaults
    EXPECT_FALSE(s->getBgMusic());

    // The shop's date must survive later switch calls: defaults are not written again.
    bamboo::UserDefault::getInstance()->setIntegerForKey(CSetting::KEY_YEAR, 2024);
    bamboo::UserDefault::getInstance()->flush();
    restart();
    s = CSetting::sharedSetting();
    EXPECT_FALSE(s->getBgMusic());
    EXPECT_TRUE(s->getSoundEffect());
    EXPECT_EQ(bamboo::UserDefault::getInstance()->getIntegerForKey(CSetting::KEY_YEAR), 2024);
}

TEST_F(SettingTest, HaveSaveFileIsFalseExactlyOncePerDevice) {
    EXPECT_FALSE(CSetting::sharedSetting()->isHaveSaveFile());
    EXPECT_TRUE(CSetting::sharedSetting()->isHaveSaveFile());
    restart();
    EXPECT_TRUE(CSetting::sharedSetting()->isHaveSaveFile());
    bamboo::UserDefault::destroyInstance();  // a new process reading the file
    CSetting::purgeSharedSetting();
    EXPECT_TRUE(CSetting::sharedSetting()->isHaveSaveFile());
}

TEST_F(SettingTest, SwitchesAreFlushedAtOnceAndSurviveRestart) {
    struct Step {
        bool music, effects;
    };
    const Step steps[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Step& st : steps) {
        CSetting::sharedSetting()->setBgMusic(st.music);
        CSetting::sharedSetting()->setSoundEffect(st.effects);
        restart();
        EXPECT_EQ(CSetting::sharedSetting()->getBgMusic(), st.music);
        EXPECT_EQ(CSetting::sharedSetting()->getSoundEffect(), st.effects);
    }
}

TEST_F(SettingTest, AbsentSwitchReadsOn) {
    // A store that has the marker but lost a switch (written by an older build).
    bamboo::UserDefault::getInstance()->setBoolForKey(CSetting::KEY_HAVEFILE, true);
    bamboo::UserDefault::getInstance()->setBoolForKey(CSetting::KEY_BGMUSIC, false);
    EXPECT_TRUE(CSetting::sharedSetting()->getSoundEffect());
    EXPECT_FALSE(CSetting::sharedSetting()->getBgMusic());
    EXPECT_FALSE(bamboo::UserDefault::getInstance()->hasKey(CSetting::KEY_YEAR));  // no defaults rewritten
}

}  // namespace
