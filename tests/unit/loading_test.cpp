// The loading screen as the game starts it: the sheets and images of the device's language, the
// five stages 0.1 s apart with their bar percentages and their work, Back ending the run before
// anything further happens, every frame found, and the screen the last stage opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/AppDelegate.h"
#include "App/CAnimateFactory.h"
#include "App/CConstants.h"
#include "App/CJSONParser.h"
#include "App/CLoading.h"
#include "App/CUITextureFactory.h"
#include "App/SceneRegistry.h"
#include "bamboo/backend/headless/RecordingAudioDevice.h"
#include "bamboo/core/Application.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/ProgressTimer.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "game_fixture.h"

using bamboo::Director;
using bamboo::RecordingAudioDevice;
using bamboo::SpriteFrameCache;

namespace {

const std::string kRes = game_test::resources();
// Far more frames than the five stages need.
constexpr int kEnoughFrames = 60;

class LoadingTest : public game_test::GameTest {
protected:
    // The game sets its own design resolution as it starts.
    void SetUp() override { setUpGame(640, 1136, false); }
    void TearDown() override {
        if (m_layer) m_layer->release();
        GameTest::TearDown();
        bamboo::setDeviceLanguageOverride("");
    }

    // Starts the game the way the host does, in the given device language, and keeps hold of
    // the loading layer so it can be inspected after its scene is gone.
    void launch(const char* language = "en") {
        bamboo::setDeviceLanguageOverride(language);
        ASSERT_TRUE(m_app.applicationDidFinishLaunching());
        step();
        bamboo::Scene* scene = Director::getInstance()->getRunningScene();
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->getSceneName(), "loading");
        for (bamboo::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<CLoading*>(child)) m_layer = layer;
        ASSERT_NE(m_layer, nullptr);
        m_layer->retain();
    }

    // Steps until the layer's next stage is `stage`; false if that never happens.
    bool stepUntilStage(int stage) {
        for (int i = 0; i < kEnoughFrames && m_layer->getStage() != stage; ++i) step();
        return m_layer->getStage() == stage;
    }
    bool stepUntilLoaded() { return stepUntilStage(5); }

    // Whether a sprite of the loading layer shows the named frame.
    bool layerShows(const std::string& frameName) const {
        bamboo::SpriteFrame* frame = SpriteFrameCache::getInstance()->findSpriteFrame(frameName);
        if (!frame) return false;
        for (bamboo::Node* child : m_layer->getChildren())
            if (auto* sprite = dynamic_cast<bamboo::Sprite*>(child))
                if (sprite->isFrameDisplayed(frame)) return true;
        return false;
    }
    static bool sheetLoaded(const std::string& base) {
        return SpriteFrameCache::getInstance()->isLoaded(kRes + base + ".plist");
    }
    float percent() const { return m_layer->getLoadingBar()->getPercentage(); }
    RecordingAudioDevice* audio() const { return m_rec; }

    AppDelegate m_app;
    CLoading* m_layer = nullptr;
};

struct LanguageCase {
    const char* device;
    const char* lc;     // the sheets and images expected
    const char* other;  // those that must not be used
};

class LoadingLanguage : public LoadingTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LoadingLanguage, UsesTheSheetsAndImagesOfTheLanguage) {
    const LanguageCase& c = GetParam();
    launch(c.device);
    const std::string lc = c.lc, other = c.other;
    EXPECT_TRUE(layerShows("logo_" + lc + ".png"));
    EXPECT_TRUE(layerShows("loading_label_" + lc + ".png"));
    EXPECT_FALSE(layerShows("logo_" + other + ".png"));
    EXPECT_FALSE(layerShows("loading_label_" + other + ".png"));
    ASSERT_TRUE(stepUntilLoaded());
    for (const char* base : {"lang_", "lang2_"}) {
        EXPECT_TRUE(sheetLoaded(base + lc)) << base << lc;
        EXPECT_FALSE(sheetLoaded(base + other)) << base << other;
    }
    for (const char* base : {"loading", "common", "common2", "common3"})
        EXPECT_TRUE(sheetLoaded(base)) << base;
}

INSTANTIATE_TEST_SUITE_P(Languages, LoadingLanguage,
                         ::testing::Values(LanguageCase{"zh", "zh", "en"},
                                           LanguageCase{"zh_CN.UTF-8", "zh", "en"},
                                           LanguageCase{"en", "en", "zh"}, LanguageCase{"fr", "en", "zh"},
                                           LanguageCase{"ja", "en", "zh"}));

TEST_F(LoadingTest, StagesRunEveryTenthOfASecondWithTheirPercentages) {
    launch();
    EXPECT_EQ(percent(), 0);
    struct Seen {
        int frame;
        float percent;
    };
    std::vector<Seen> seen;
    int stageBefore = m_layer->getStage();
    for (int frame = 1; frame <= kEnoughFrames; ++frame) {
        step();
        if (m_layer->getStage() == stageBefore) continue;
        // Never two stages in one frame.
        EXPECT_EQ(m_layer->getStage(), stageBefore + 1) << "frame " << frame;
        stageBefore = m_layer->getStage();
        seen.push_back({frame, percent()});
        // What each stage has done by the time its percentage is drawn.
        switch (stageBefore - 1) {
            case 0:
                EXPECT_NE(CGameData::m_pSharedGameData, nullptr);
                EXPECT_NE(CJSONParser::m_pSharedCJSONParser, nullptr);
                EXPECT_TRUE(audio()->calls(RecordingAudioDevice::Op::PreloadMusic).empty());
                break;
            case 1:
                EXPECT_EQ(audio()->calls(RecordingAudioDevice::Op::PreloadMusic).size(), 3u);
                EXPECT_FALSE(sheetLoaded("common"));
                break;
            case 2: EXPECT_TRUE(sheetLoaded("common3")); break;
            case 3: EXPECT_EQ(CAnimateFactory::m_animates.size(), 12u); break;
        }
    }
    ASSERT_EQ(seen.size(), 5u);
    const float expected[] = {10, 40, 60, 70, 100};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].percent, expected[i]) << "stage " << i;
        // 0.1 s at 60 frames a second; the first one counted from the frame the scene entered.
        if (i > 0) {
            EXPECT_EQ(seen[i].frame - seen[i - 1].frame, 6) << "stage " << i;
        }
    }
    EXPECT_EQ(seen[0].frame, 6);
}

class BackDuringStage : public LoadingTest, public ::testing::WithParamInterface<int> {};

TEST_P(BackDuringStage, EndsTheRunBeforeTheStageOrTheNextScreen) {
    const int stage = GetParam();
    launch();
    ASSERT_TRUE(stepUntilStage(stage));
    // Back arrives in the very frame in which the stage falls due (six frames after the last).
    step(5);
    ASSERT_EQ(m_layer->getStage(), stage);
    bamboo::InputEvent back;
    back.type = bamboo::InputEvent::KeyBack;
    Director::getInstance()->queueEvent(back);
    step();
    EXPECT_TRUE(Director::getInstance()->hasEnded());
    EXPECT_EQ(m_layer->getStage(), stage) << "a stage ran after Back";
    step(kEnoughFrames);
    EXPECT_EQ(m_layer->getStage(), stage);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Stages, BackDuringStage, ::testing::Range(0, 5));

TEST_F(LoadingTest, EveryFrameAskedForIsFound) {
    launch("zh");
    ASSERT_TRUE(stepUntilLoaded());
    step();
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    std::string names;
    for (const std::string& n : cache->getMissingFrameNames()) names += n + " ";
    EXPECT_EQ(cache->getMissingFrameCount(), 0u) << names;
}

struct ChoiceCase {
    std::vector<std::string> known;
    const char* next;
};

class NextScene : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(NextScene, PrefersTheMenuThenTheGame) {
    const ChoiceCase& c = GetParam();
    auto has = [&](const std::string& name) {
        for (const std::string& k : c.known)
            if (k == name) return true;
        return false;
    };
    EXPECT_EQ(CLoading::nextSceneName(has), c.next);
}

INSTANTIATE_TEST_SUITE_P(Registries, NextScene,
                         ::testing::Values(ChoiceCase{{"loading", "game", "main_menu"}, "main_menu"},
                                           ChoiceCase{{"main_menu"}, "main_menu"},
                                           ChoiceCase{{"loading", "game"}, "game"},
                                           ChoiceCase{{"loading", "classic"}, ""}, ChoiceCase{{}, ""}));

TEST_F(LoadingTest, LastStageOpensTheChosenScreenOrStays) {
    launch();
    ::testing::internal::CaptureStderr();
    bool loaded = stepUntilLoaded();
    step(2);
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(percent(), 100);
    const std::string next = CLoading::nextSceneName();
    bamboo::Scene* running = Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    if (next.empty()) {
        EXPECT_EQ(running->getSceneName(), "loading");
        EXPECT_NE(log.find("loading finished"), std::string::npos) << log;
    } else {
        EXPECT_EQ(running->getSceneName(), next);
        EXPECT_EQ(Director::getInstance()->getSceneCount(), 1u);  // replaced, not pushed
    }
    // The stage timer is gone: nothing else happens however long the screen stays.
    step(kEnoughFrames);
    EXPECT_EQ(m_layer->getStage(), 5);
}

TEST_F(LoadingTest, MissingSheetsAreLoggedAndSkipped) {
    CConstants::CUR_LANG = 1;
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    size_t before = cache->size();
    const char* const bases[] = {"nosuch", nullptr};
    ::testing::internal::CaptureStderr();
    CUITextureFactory::loadCommonImg(bases, 2);
    CUITextureFactory::loadMultilingualImg(bases, 2);
    CUITextureFactory::loadCommonImg(nullptr, 3);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(cache->size(), before);
    EXPECT_NE(log.find("'nosuch'"), std::string::npos) << log;
    EXPECT_NE(log.find("'nosuchen'"), std::string::npos) << log;
}

}  // namespace
