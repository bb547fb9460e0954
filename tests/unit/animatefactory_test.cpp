// Animations by name: the table as built from the generated sheets, a fresh action per
// request, sheets loaded on first need, finite animations that end, and frames or names that
// do not exist left out without stopping anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/CAnimateFactory.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/Texture2D.h"
#include "game_fixture.h"

using namespace bamboo;

namespace {

class AnimateFactoryTest : public game_test::GameTest {
protected:
    void SetUp() override {
        useSearchPaths({game_test::resources()});
        startDirector(640, 1136, false, false);
        m_scene = runEmptyScene();
    }
    // The frame animation inside what the factory handed out.
    static Animate* animateOf(Action* a) {
        if (auto* forever = dynamic_cast<RepeatForever*>(a))
            return dynamic_cast<Animate*>(forever->getInnerAction());
        return dynamic_cast<Animate*>(a);
    }
    Sprite* spriteOnStage() {
        Sprite* s = Sprite::create();
        m_scene->addChild(s);
        return s;
    }
    // Frame i (from 0) of the animation built under name; running copies show these frames.
    static SpriteFrame* builtFrame(const std::string& name, size_t i) {
        return CAnimateFactory::m_animates.at(name)->getAnimation()->getFrames().at(i);
    }

    Scene* m_scene = nullptr;
};

struct AnimCase {
    const char* name;
    const char* sheet;
    int frames;
    float delay;
    bool forever;
};

const AnimCase kTable[] = {
    {"bomb", "propseffect2", 16, 0.02f, false},    {"light", "propseffect2", 12, 0.18f, true},
    {"fire", "propseffect", 12, 0.18f, true},      {"fireEffect", "propseffect", 12, 0.18f, true},
    {"lightning", "propseffect", 12, 0.18f, true}, {"spark", "propseffect", 4, 0.18f, true},
    {"blackhole", "propseffect", 12, 0.18f, true}, {"blackholeEffect", "propseffect", 24, 0.18f, true},
    {"mainmenu_grass", "common", 3, 0.2f, false},  {"wand", "propseffect3", 23, 0.1f, true},
    {"rocket", "propseffect2", 3, 0.2f, true},     {"strom", "propseffect2", 24, 0.2f, true},
};

void PrintTo(const AnimCase& c, std::ostream* os) { *os << c.name; }

class AnimationEntry : public AnimateFactoryTest, public ::testing::WithParamInterface<AnimCase> {};

TEST_P(AnimationEntry, IsBuiltWithEveryFrameOfItsSheet) {
    const AnimCase& c = GetParam();
    CAnimateFactory::load();
    ASSERT_EQ(CAnimateFactory::m_aniConfig.size(), 12u);
    ASSERT_EQ(CAnimateFactory::m_animates.count(c.name), 1u);  // other tests add names of their own
    const CAniConfig* cfg = CAnimateFactory::m_aniConfig.at(c.name);
    EXPECT_EQ(std::string(cfg->plist), std::string(c.sheet) + ".plist");
    EXPECT_EQ(std::string(cfg->texture), std::string(c.sheet) + ".png");

    Action* a = CAnimateFactory::getAnimateByName(c.name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(dynamic_cast<RepeatForever*>(a) != nullptr, c.forever);
    Animate* anim = animateOf(a);
    ASSERT_NE(anim, nullptr);
    const auto& frames = anim->getAnimation()->getFrames();
    ASSERT_EQ(frames.size(), static_cast<size_t>(c.frames));
    EXPECT_FLOAT_EQ(anim->getAnimation()->getDelayPerUnit(), c.delay);
    // Frames in number order: the first and last are the sheet's <name>1.png and <name><frames>.png.
    auto* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile(std::string(c.sheet) + ".plist"));
    SpriteFrame* first = cache->findSpriteFrame(c.name + std::string("1.png"));
    SpriteFrame* last = cache->findSpriteFrame(c.name + std::to_string(c.frames) + ".png");
    ASSERT_TRUE(first && last);
    EXPECT_EQ(frames.front()->getRectInPixels(), first->getRectInPixels());
    EXPECT_EQ(frames.back()->getRectInPixels(), last->getRectInPixels());
}

INSTANTIATE_TEST_SUITE_P(Table, AnimationEntry, ::testing::ValuesIn(kTable));

TEST_F(AnimateFactoryTest, EachRequestIsItsOwnActionAndTwoRunAtOnce) {
    CAnimateFactory::load();
    Action* a = CAnimateFactory::getAnimateByName("fire");
    Action* b = CAnimateFactory::getAnimateByName("fire");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(animateOf(a), animateOf(b));
    EXPECT_NE(animateOf(a), CAnimateFactory::m_animates.at("fire"));

    Sprite* s1 = spriteOnStage();
    Sprite* s2 = spriteOnStage();
    s1->runAction(a);
    b->retain();  // kept past the frames that drain the pool, as a caller that runs it later would
    step(12);
    s2->runAction(b);
    b->release();
    step(6);  // s1 is 0.3 s in (second frame), s2 0.1 s in (first frame)
    EXPECT_EQ(s1->getDisplayFrame(), builtFrame("fire", 1));
    EXPECT_EQ(s2->getDisplayFrame(), builtFrame("fire", 0));
    step(60 * 3);  // past the twelfth frame: both keep going round
    EXPECT_EQ(s1->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(s2->getNumberOfRunningActions(), 1u);
}

struct FiniteCase {
    const char* name;
    int framesBeforeEnd;  // 1/60 s steps after which it still runs
    size_t frames;
};

void PrintTo(const FiniteCase& c, std::ostream* os) { *os << c.name; }

class FiniteAnimation : public AnimateFactoryTest, public ::testing::WithParamInterface<FiniteCase> {};

TEST_P(FiniteAnimation, EndsAfterItsLastFrame) {
    const FiniteCase& c = GetParam();
    CAnimateFactory::load();
    Sprite* s = spriteOnStage();
    s->runAction(CAnimateFactory::getAnimateByName(c.name));
    step(c.framesBeforeEnd);
    EXPECT_EQ(s->getNumberOfRunningActions(), 1u);
    step(3);
    EXPECT_EQ(s->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(s->getDisplayFrame(), builtFrame(c.name, c.frames - 1));
}

// 16 x 0.02 s = 0.32 s (19.2 frames); 3 x 0.2 s = 0.6 s (36 frames).
INSTANTIATE_TEST_SUITE_P(Table, FiniteAnimation,
                         ::testing::Values(FiniteCase{"bomb", 18, 16}, FiniteCase{"mainmenu_grass", 35, 3}));

TEST_F(AnimateFactoryTest, LoadsASheetTheFirstTimeOneOfItsFramesIsNeeded) {
    auto* cache = SpriteFrameCache::getInstance();  // fresh with the new director
    ASSERT_EQ(cache->findSpriteFrame("wand1.png"), nullptr);
    Animate* a = CAnimateFactory::createAnimateByPlist("test_wand", "propseffect3.png", "propseffect3.plist",
                                                       "wand", 1, 23, 0.1f);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(cache->findSpriteFrame("wand1.png"), nullptr);
    EXPECT_EQ(a->getAnimation()->getFrames().size(), 23u);
    // Built once: a second request is a copy of the cached one, whatever it asks for.
    Animate* again = CAnimateFactory::createAnimateByPlist("test_wand", "x.png", "x.plist", "y", 1, 2);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, a);
    EXPECT_EQ(again->getAnimation()->getFrames().size(), 23u);
}

TEST_F(AnimateFactoryTest, MissingFramesAreLeftOutAndTheAnimationStillRuns) {
    Animate* some = CAnimateFactory::createAnimateByPlist("test_fire_long", "propseffect.png",
                                                          "propseffect.plist", "fire", 10, 14, 0.1f);
    ASSERT_NE(some, nullptr);
    EXPECT_EQ(some->getAnimation()->getFrames().size(), 3u);  // fire10..fire12

    Animate* none = CAnimateFactory::createAnimateByPlist("test_nosheet", "nosheet.png", "nosheet.plist",
                                                          "ghost", 1, 5, 0.1f, true);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->getAnimation()->getFrames().empty());
    Sprite* s = spriteOnStage();
    s->runAction(some);
    Sprite* t = spriteOnStage();
    t->runAction(none);
    step(60);
    EXPECT_EQ(s->getDisplayFrame(), builtFrame("test_fire_long", 2));
    EXPECT_EQ(t->getNumberOfRunningActions(), 0u);
}

TEST_F(AnimateFactoryTest, TheDirectorsShutdownReleasesTheBuiltAnimationsAndTheNextDirectorRebuildsThem) {
    CAnimateFactory::load();
    ASSERT_FALSE(CAnimateFactory::m_animates.empty());
    Texture2D* sheet = builtFrame("fire", 0)->getTexture();
    ASSERT_NE(sheet, nullptr);
    sheet->retain();
    Director::destroyInstance();
    // Nothing of the factory's holds the sheet any more: only this test's reference is left.
    EXPECT_TRUE(CAnimateFactory::m_animates.empty());
    EXPECT_EQ(sheet->getReferenceCount(), 1u);
    sheet->release();

    startDirector(640, 1136, false, false);
    m_scene = runEmptyScene();
    Action* a = CAnimateFactory::getAnimateByName("fire");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(CAnimateFactory::m_animates.count("fire"), 1u);
    // Built again from the new director's sheet, and still a fresh copy per request.
    EXPECT_EQ(builtFrame("fire", 0), SpriteFrameCache::getInstance()->findSpriteFrame("fire1.png"));
    EXPECT_NE(animateOf(a), CAnimateFactory::m_animates.at("fire"));
    Sprite* s = spriteOnStage();
    s->runAction(a);
    step(1);
    EXPECT_EQ(s->getDisplayFrame(), builtFrame("fire", 0));
    // A second shutdown lets the rebuilt ones go too.
    Director::destroyInstance();
    EXPECT_TRUE(CAnimateFactory::m_animates.empty());
}

TEST_F(AnimateFactoryTest, UnknownNamesGiveNull) {
    EXPECT_EQ(CAnimateFactory::createAnimate("never_built"), nullptr);
    EXPECT_EQ(CAnimateFactory::getAnimateByName("no_such_animation"), nullptr);
}

}  // namespace
