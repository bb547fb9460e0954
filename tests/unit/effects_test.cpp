// The small effect sprites: the floating score rises and goes, the breaking lock spreads its
// four fragments then lets them fall, and the feather tilts, swings, falls, shrinks and fades;
// each removes itself, and one that cannot be built is null without disturbing the game.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "App/CConstants.h"
#include "Board/CFeather.h"
#include "Board/CLbBMFScore.h"
#include "Board/CLockBreak.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "game_fixture.h"

using namespace bamboo;

namespace {

class EffectsTest : public game_test::GameTest {
protected:
    void SetUp() override {
        useSearchPaths({game_test::resources()});
        startDirector(640, 1136, false, false);
        m_scene = runEmptyScene();
        m_scaleY = CConstants::SCALE_Y;
        // A tall screen: falls are measured in screen-scaled units.
        CConstants::SCALE_Y = 1.5f;
    }
    void TearDown() override {
        CConstants::SCALE_Y = m_scaleY;
        GameTest::TearDown();
    }
    bool loadCommon() { return SpriteFrameCache::getInstance()->addSpriteFramesWithFile("common.plist"); }

    Scene* m_scene = nullptr;
    float m_scaleY = 1;
};

// The generator's state, kept aside and put back so a test can replay the same draws.
struct RandomState {
    unsigned short saved[3];
    RandomState() {
        unsigned short probe[3] = {0x1234, 0x5678, 0x9abc};
        std::memcpy(saved, seed48(probe), sizeof(saved));
        seed48(saved);
    }
    void restore() { seed48(saved); }
};

double draw() { return static_cast<double>(lrand48()) / 2147483648.0; }

TEST_F(EffectsTest, FloatingScoreRisesFortyUnitsThenRemovesItself) {
    CLbBMFScore* label = CLbBMFScore::create("200", "score_number.fnt");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "200");
    EXPECT_TRUE(label->hasFont());
    label->setPosition(100, 300);
    m_scene->addChild(label, 300);
    stepFor(0.25f);
    EXPECT_NEAR(label->getPositionY(), 310, 0.5);
    stepFor(0.25f);
    EXPECT_NEAR(label->getPositionY(), 320, 0.5);
    EXPECT_EQ(label->getParent(), m_scene);
    step(5);  // the quick 20-unit jump ends at 0.55 s
    EXPECT_EQ(m_scene->getChildrenCount(), 0u);
}

TEST_F(EffectsTest, LockFragmentsSpreadTurnFallAndGo) {
    ASSERT_TRUE(loadCommon());
    CLockBreak* breaker = CLockBreak::create(60, 40);
    ASSERT_NE(breaker, nullptr);
    m_scene->addChild(breaker, 300);
    ASSERT_EQ(breaker->getChildrenCount(), 4u);
    const Vec2 start[4] = {{-30, 20}, {-30, -20}, {30, 20}, {30, -20}};  // lt, lb, rt, rb
    for (int i = 0; i < 4; ++i) EXPECT_EQ(breaker->getChildren()[i]->getPosition(), start[i]);

    stepFor(CLockBreak::SPREAD_TIME);
    for (int i = 0; i < 4; ++i) {
        Node* f = breaker->getChildren()[i];
        EXPECT_NEAR(f->getPositionX(), 2 * start[i].x, 1e-3);
        EXPECT_NEAR(f->getPositionY(), 2 * start[i].y, 1e-3);
        EXPECT_NEAR(f->getRotation(), 240, 1e-3);
    }
    step(6);  // falling by 10 * SCALE_Y a frame
    for (int i = 0; i < 4; ++i) {
        float y = breaker->getChildren()[i]->getPositionY();
        EXPECT_LT(y, 2 * start[i].y - 5 * 15);
        EXPECT_GT(y, 2 * start[i].y - 7 * 15);
    }
    stepFor(CLockBreak::FALL_TIME - 0.15f);
    EXPECT_EQ(breaker->getParent(), m_scene);
    step(12);
    EXPECT_EQ(m_scene->getChildrenCount(), 0u);
}

TEST_F(EffectsTest, EffectsWithoutTheirFramesAreNotBuilt) {
    RandomState state;
    const double next = draw();
    state.restore();
    EXPECT_EQ(CLockBreak::create(60, 40), nullptr);  // no sheet loaded
    EXPECT_EQ(CFeather::create("panda_feather.png"), nullptr);
    ASSERT_TRUE(loadCommon());
    EXPECT_EQ(CFeather::create("no_such_feather.png"), nullptr);
    EXPECT_EQ(draw(), next);  // a feather that was never built drew nothing
    step(2);
}

struct FeatherCase {
    const char* name;
    unsigned short seed[3];
};

class FeatherMotion : public EffectsTest, public ::testing::WithParamInterface<FeatherCase> {};

void PrintTo(const FeatherCase& c, std::ostream* os) { *os << c.name; }

TEST_P(FeatherMotion, TiltsSwingsFallsShrinksFadesAndGoes) {
    ASSERT_TRUE(loadCommon());
    RandomState keep;
    unsigned short seed[3];
    std::memcpy(seed, GetParam().seed, sizeof(seed));
    seed48(seed);
    // The feather's two draws, replayed: the tilt, then the side.
    const double r = draw();
    const bool left = draw() < 0.5;
    const float startAngle = left ? static_cast<float>(-45 * r) : static_cast<float>(45 * (r + 1));
    const float swing = left ? -20.f : 20.f;
    std::memcpy(seed, GetParam().seed, sizeof(seed));
    seed48(seed);

    CFeather* f = CFeather::create("panda_feather.png");
    keep.restore();
    ASSERT_NE(f, nullptr);
    f->setScale(1.0f, 1.0f);
    f->setPosition(200, 500);
    m_scene->addChild(f, 300);
    EXPECT_FLOAT_EQ(f->getRotation(), startAngle);

    const float wait = static_cast<float>(0.2 * r);
    stepFor(wait + 0.5f);
    EXPECT_NEAR(f->getRotation(), -startAngle, 3.5);
    EXPECT_FLOAT_EQ(f->getPositionY(), 500);  // not falling yet
    stepFor(0.5f);
    EXPECT_NEAR(f->getRotation(), 0, 3.5);

    stepFor(0.4f);  // swinging and falling
    EXPECT_NEAR(f->getRotation(), swing, 2.5);
    const float fallen = 500 - f->getPositionY();
    EXPECT_NEAR(fallen, 24 * 2 * 1.5f, 2 * 2 * 1.5f);
    EXPECT_FLOAT_EQ(f->getScaleX(), 0.9f);  // one shrink step after 0.3 s
    EXPECT_NEAR(f->getOpacity(), 255 - 2 * 24, 4);

    stepFor(1.2f - 0.05f);
    EXPECT_EQ(f->getParent(), m_scene);
    EXPECT_GE(f->getOpacity(), 8);  // stops fading below 10
    // 0.9, 0.81, 0.729, 0.6561: no step once below 0.7, though the fall goes on.
    EXPECT_NEAR(f->getScaleX(), 0.6561f, 1e-4);
    EXPECT_NEAR(f->getScaleY(), 0.6561f, 1e-4);
    step(6);
    EXPECT_EQ(m_scene->getChildrenCount(), 0u);
}

// Seeds picked so that one feather goes each way.
INSTANTIATE_TEST_SUITE_P(Sides, FeatherMotion,
                         ::testing::Values(FeatherCase{"a", {1, 2, 3}}, FeatherCase{"b", {7, 7, 7}},
                                           FeatherCase{"c", {40, 41, 42}}, FeatherCase{"d", {900, 3, 12}}));

TEST(FeatherSeeds, CoverBothSides) {
    bool seen[2] = {false, false};
    for (auto s : {std::array<unsigned short, 3>{1, 2, 3}, {7, 7, 7}, {40, 41, 42}, {900, 3, 12}}) {
        seed48(s.data());
        draw();
        seen[draw() < 0.5] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

}  // namespace
