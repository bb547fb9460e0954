// The help screen: pages turned by swipes and arrows with the swipe's thresholds and
// durations, and the menu dead while pages move.
#include <gtest/gtest.h>

#include "Screens/CAboutLayer.h"
#include "Screens/CHelpLayer.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Sprite.h"
#include "menu_fixture.h"

namespace {

using bamboo::InputEvent;
using menu_test::DT;

// Where the menu items are, in scene points (the layer sits 88 above the scene's bottom).
constexpr float kLift = 88;
constexpr float kArrowY = 344 + kLift + 30;
constexpr float kLeftArrowX = 10 + 30, kRightArrowX = 550 + 30;
constexpr float kReturnX = 10 + 30, kReturnY = 5 + kLift + 30;
constexpr float kSwipeY = 600;

class HelpScreen : public menu_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        // Something to go back to.
        bamboo::Scene* below = bamboo::Scene::create();
        below->setSceneName("below");
        bamboo::Director::getInstance()->runWithScene(below);
        step();
        bamboo::Scene* scene = CHelpLayer::scene();
        ASSERT_NE(scene, nullptr);
        m_help = dynamic_cast<CHelpLayer*>(scene->getChildren().front());
        ASSERT_NE(m_help, nullptr);
        bamboo::Director::getInstance()->pushScene(scene);
        step();
        ASSERT_EQ(runningSceneName(), "help");
    }
    // A finger from x0 to x0 + d in four moves, lifted there.
    void swipe(float x0, float d) {
        touch(InputEvent::TouchBegan, x0, kSwipeY);
        step();
        for (int i = 1; i <= 4; ++i) {
            touch(InputEvent::TouchMoved, x0 + d * i / 4, kSwipeY);
            step();
        }
        touch(InputEvent::TouchEnded, x0 + d, kSwipeY);
        step();
    }
    // Frames until the pages rest, at most `limit`.
    int framesUntilRest(int limit = 120) {
        int n = 0;
        while (m_help->isMoving() && n < limit) {
            step();
            ++n;
        }
        return n;
    }
    float pageX(int page) const { return m_help->getPage(page)->getPositionX(); }
    void expectRestingOn(int page) {
        EXPECT_FALSE(m_help->isMoving());
        EXPECT_EQ(m_help->getCurPage(), page);
        for (int p = 1; p <= 3; ++p)
            EXPECT_FLOAT_EQ(pageX(p), p < page ? -320 : p > page ? 960 : 320) << "page " << p;
        EXPECT_EQ(m_help->getLeftArrow()->isVisible(), page > 1);
        EXPECT_EQ(m_help->getRightArrow()->isVisible(), page < 3);
    }

    CHelpLayer* m_help = nullptr;
};

TEST_F(HelpScreen, OpensOnPageOneWithOnlyTheRightArrow) {
    expectRestingOn(1);
    for (int p = 1; p <= 3; ++p) EXPECT_FLOAT_EQ(m_help->getPage(p)->getPositionY(), 84);
}

TEST_F(HelpScreen, PagesFollowTheFinger) {
    touch(InputEvent::TouchBegan, 500, kSwipeY);
    step();
    touch(InputEvent::TouchMoved, 300, kSwipeY);
    step();
    EXPECT_FLOAT_EQ(pageX(1), 120);
    EXPECT_FLOAT_EQ(pageX(2), 760);
    EXPECT_FLOAT_EQ(pageX(3), 960);  // not a neighbour of page 1
}

// A third of the width (213.33 units) decides: 214 turns the page, 213 snaps back.
struct SwipeCase {
    float d;
    int page;       // page shown afterwards
    float seconds;  // length of the finishing move
};

class HelpSwipe : public HelpScreen, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(HelpSwipe, FinishesInTheTimeItsLengthGives) {
    const SwipeCase c = GetParam();
    swipe(c.d < 0 ? 560 : 60, c.d);
    EXPECT_TRUE(m_help->isMoving());
    EXPECT_EQ(m_help->getCurPage(), c.page);
    const int frames = framesUntilRest() + 1;  // the release frame started the move
    EXPECT_NEAR(frames * DT, c.seconds, 2.5 * DT) << frames << " frames";
    expectRestingOn(c.page);
}

INSTANTIATE_TEST_SUITE_P(Lengths, HelpSwipe,
                         ::testing::Values(SwipeCase{-214, 2, (640 - 214) / 1280.f},
                                           SwipeCase{-213, 1, 213 / 1280.f}, SwipeCase{-600, 2, 40 / 1280.f},
                                           // Nothing lies before page 1.
                                           SwipeCase{400, 1, 400 / 1280.f}));

TEST(HelpSwipeDuration, CountedSwipesFinishTheRestAndOthersSnapBackByTheirLength) {
    EXPECT_FLOAT_EQ(CHelpLayer::swipeDuration(-640, 640, true), 0);
    EXPECT_FLOAT_EQ(CHelpLayer::swipeDuration(-214, 640, true), 426 / 1280.f);
    EXPECT_FLOAT_EQ(CHelpLayer::swipeDuration(213, 640, false), 213 / 1280.f);
    EXPECT_FLOAT_EQ(CHelpLayer::swipeDuration(0, 640, false), 0);
    EXPECT_FLOAT_EQ(CHelpLayer::swipeDuration(100, 0, false), 0);
}

TEST_F(HelpScreen, TheLastPageSnapsBackFromALeftSwipe) {
    swipe(560, -400);
    framesUntilRest();
    swipe(560, -400);
    framesUntilRest();
    expectRestingOn(3);
    swipe(560, -400);
    EXPECT_EQ(m_help->getCurPage(), 3);
    EXPECT_LT(pageX(3), 320);  // on its way back from where the finger left it
    framesUntilRest();
    expectRestingOn(3);
    // And a right swipe goes back a page.
    swipe(60, 400);
    framesUntilRest();
    expectRestingOn(2);
}

TEST_F(HelpScreen, ArrowsTurnThePagesInHalfASecond) {
    tap(kRightArrowX, kArrowY);
    EXPECT_EQ(m_help->getCurPage(), 2);
    const int frames = framesUntilRest() + 1;
    EXPECT_NEAR(frames * DT, 0.5f, 2.5 * DT);
    expectRestingOn(2);
    tap(kRightArrowX, kArrowY);
    framesUntilRest();
    expectRestingOn(3);
    tap(kLeftArrowX, kArrowY);
    framesUntilRest();
    expectRestingOn(2);
    tap(kLeftArrowX, kArrowY);
    framesUntilRest();
    expectRestingOn(1);
}

TEST_F(HelpScreen, ArrowsReturnAndBackAreDeadWhilePagesMove) {
    tap(kRightArrowX, kArrowY);
    ASSERT_TRUE(m_help->isMoving());
    tap(kRightArrowX, kArrowY);
    tap(kReturnX, kReturnY);
    pressBack();
    step();
    EXPECT_EQ(m_help->getCurPage(), 2);
    EXPECT_EQ(runningSceneName(), "help");
    // A finger landing on moving pages does not grab them.
    touch(InputEvent::TouchBegan, 300, kSwipeY);
    step();
    touch(InputEvent::TouchMoved, 100, kSwipeY);
    step();
    touch(InputEvent::TouchEnded, 100, kSwipeY);
    framesUntilRest();
    expectRestingOn(2);
    // At rest the return button pops the screen.
    tap(kReturnX, kReturnY);
    step();
    EXPECT_EQ(runningSceneName(), "below");
}

TEST_F(HelpScreen, BackAtRestReturns) {
    pressBack();
    step(2);
    EXPECT_EQ(runningSceneName(), "below");
}

TEST_F(HelpScreen, ALostFingerNeverTurnsThePage) {
    touch(InputEvent::TouchBegan, 560, kSwipeY);
    step();
    touch(InputEvent::TouchMoved, 100, kSwipeY);
    step();
    touch(InputEvent::TouchCancelled, 100, kSwipeY);
    step();
    framesUntilRest();
    expectRestingOn(1);
}

TEST_F(HelpScreen, AboutIsItsOwnScreenThatReturns) {
    bamboo::Director::getInstance()->pushScene(CAboutLayer::scene());
    step();
    EXPECT_EQ(runningSceneName(), "about");
    tap(kReturnX, kReturnY);
    step();
    EXPECT_EQ(runningSceneName(), "help");
}

}  // namespace
