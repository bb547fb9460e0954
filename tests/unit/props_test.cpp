// Props: the buttons' handler and counts, the launches with their timings, the flying rocket and
// the wand's sparkle, and each effect once the board is at rest.
#include <stdlib.h>

#include <string>
#include <vector>

#include "Board/CLockBreak.h"
#include "bamboo/base/DeviceData.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItem.h"
#include "board_fixture.h"

using board_test::BoardTest;

namespace {

// Turns a design x into the units node positions use: scaled by SCALE_X, then divided by
// POSITION_SCALE. When the two scales are equal, x comes back unchanged.
float dx(float x) { return x * CConstants::SCALE_X / CConstants::POSITION_SCALE; }
float dy(float y) { return y * CConstants::SCALE_Y / CConstants::POSITION_SCALE; }

// Drives props at three depths: tap() goes through the input queue and the menu, press() calls the
// button handler directly, and applyEffect() skips the launch and runs only the effect.
class PropsTest : public BoardTest {
protected:
    CGameData* data() const { return CGameData::sharedGameData(); }
    int score() const { return data()->getCacheScore(); }

    // A button is found by its tag, which equals the prop number. The result is null if no child
    // has that tag or the child is not a menu item.
    bamboo::MenuItem* button(int prop) const {
        for (bamboo::Node* child : m_layer->m_pPropsMenu->getChildren())
            if (child->getTag() == prop) return dynamic_cast<bamboo::MenuItem*>(child);
        return nullptr;
    }
    // Bypasses the menu, so its touch-enabled state plays no part here; use tap() when that state
    // matters.
    void press(int prop) { m_layer->usePropsCallback(button(prop)); }

    // A tap in the middle of a prop button, through the director's input queue.
    void tap(int prop) {
        bamboo::MenuItem* item = button(prop);
        ASSERT_NE(item, nullptr);
        // The middle is taken in the item's own coordinates and then converted, so the menu's
        // position and scaling are accounted for.
        bamboo::Vec2 p = item->convertToWorldSpace(
            bamboo::Vec2(item->getContentSize().width / 2, item->getContentSize().height / 2));
        bamboo::InputEvent e;
        e.id = 0;
        e.x = p.x;
        // World y grows upwards while the queued event's y is measured from the top, hence the
        // flip against the window height.
        e.y = bamboo::Director::getInstance()->getWinSize().height - p.y;
        e.type = bamboo::InputEvent::TouchBegan;
        bamboo::Director::getInstance()->queueEvent(e);
        // Began and ended each get their own frame step, so the press is handled before the
        // release is queued.
        step();
        e.type = bamboo::InputEvent::TouchEnded;
        bamboo::Director::getInstance()->queueEvent(e);
        step();
    }

    // Runs a waiting effect directly, as the frame step does once the board rests.
    void applyEffect(int effect) {
        // Sets by hand the state a finished launch leaves. The checks after the call confirm the
        // effect used it up: nothing pending and the type back at -1.
        m_layer->m_bPropPending = true;
        m_layer->m_iPropType = effect;
        EXPECT_TRUE(m_layer->doPropsEffect());
        EXPECT_FALSE(m_layer->m_bPropPending);
        EXPECT_EQ(m_layer->m_iPropType, -1);
    }
};

// ---- the buttons ----

struct CountCase {
    int prop;
    // A pointer to member lets one test body read whichever count label belongs to the prop.
    bamboo::LabelBMFont* CGameLayer::*label;
};

class PropCountTest : public PropsTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PropCountTest, TheLastOneShowsX0AndASecondPressDoesNothing) {
    const CountCase& c = GetParam();
    // The count is set before the game starts because the label must already read x1 on the first
    // check.
    data()->setPropsNum(c.prop, 1);
    startGame(true);
    EXPECT_EQ((m_layer->*c.label)->getString(), "x1");
    press(c.prop);
    EXPECT_EQ(data()->getPropsNum(c.prop), 0);
    EXPECT_EQ((m_layer->*c.label)->getString(), "x0");
    // The launch sprite's tag is 200 plus the prop number, so 201 is the rocket's.
    EXPECT_NE(m_layer->getChildByTag(200 + c.prop), nullptr);
    stepFor(3.0f);  // every launch is over
    // The first launch left its effect waiting. It is cleared by hand so that the last check of
    // the pending flag speaks only for the second press.
    m_layer->m_bPropPending = false;
    m_layer->m_iPropType = -1;
    press(c.prop);
    EXPECT_EQ(data()->getPropsNum(c.prop), 0);
    EXPECT_EQ((m_layer->*c.label)->getString(), "x0");
    EXPECT_EQ(m_layer->getChildByTag(200 + c.prop), nullptr);
    EXPECT_FALSE(m_layer->m_bPropPending);
}

INSTANTIATE_TEST_SUITE_P(Classic, PropCountTest,
                         ::testing::Values(CountCase{0, &CGameLayer::m_pStormNumLabel},
                                           CountCase{1, &CGameLayer::m_pRocketNumLabel},
                                           CountCase{2, &CGameLayer::m_pKeyNumLabel},
                                           CountCase{3, &CGameLayer::m_pWandNumLabel}));

// Both props have stock, so the second tap can fail only because the menu is off. The same tap
// succeeds after 1.6 s, just past the rocket's 1.5 s launch.
TEST_F(PropsTest, ATappedButtonLaunchesAndTheBarStaysOffUntilTheLaunchEnds) {
    data()->setPropsNum(1, 2);
    data()->setPropsNum(0, 1);
    startGame(true);
    tap(1);
    EXPECT_EQ(data()->getPropsNum(1), 1);
    EXPECT_EQ(m_layer->m_pRocketNumLabel->getString(), "x1");
    EXPECT_FALSE(m_layer->m_pPropsMenu->isTouchEnabled());
    tap(0);  // the bar is off: the storm stays unused
    EXPECT_EQ(data()->getPropsNum(0), 1);
    EXPECT_EQ(m_layer->getChildByTag(200), nullptr);
    stepFor(1.6f);
    EXPECT_TRUE(m_layer->m_pPropsMenu->isTouchEnabled());
    tap(0);
    EXPECT_EQ(data()->getPropsNum(0), 0);
    EXPECT_NE(m_layer->getChildByTag(200), nullptr);
}

// Null, tag 9 and tag -1 are all outside the prop numbers 0 to 3. None of them may use up a storm
// or leave an effect waiting.
TEST_F(PropsTest, BadSendersAreRefused) {
    data()->setPropsNum(0, 3);
    startGame(true);
    m_layer->usePropsCallback(nullptr);
    bamboo::Node* stranger = bamboo::Node::create();
    stranger->setTag(9);
    m_layer->usePropsCallback(stranger);
    stranger->setTag(-1);
    m_layer->usePropsCallback(stranger);
    EXPECT_EQ(data()->getPropsNum(0), 3);
    EXPECT_FALSE(m_layer->m_bPropPending);
    // An effect number that is no effect only clears the waiting state.
    m_layer->m_bPropPending = true;
    m_layer->m_iPropType = 5;
    EXPECT_TRUE(m_layer->doPropsEffect());
    EXPECT_FALSE(m_layer->m_bPropPending);
    EXPECT_EQ(m_layer->m_iPropType, -1);
}

// ---- launches ----

struct LaunchCase {
    const char* name;
    int prop;
    int tag;
    // Zero means the effect is already waiting when the press returns, as with the storm.
    float effectAt;  // seconds after use when the effect starts waiting
    float spriteGoneAt;
    // Whether the props menu refuses touches for as long as the launch sprite is up.
    bool barOff;
};

class LaunchTest : public PropsTest, public ::testing::WithParamInterface<LaunchCase> {};

// Each moment is bracketed by a check shortly before and one shortly after. For the wand at 2.5 s,
// nothing waits at 2.45 s and the effect waits at 2.55 s.
TEST_P(LaunchTest, TheEffectWaitsFromTheEndOfTheLaunch) {
    const LaunchCase& c = GetParam();
    data()->setPropsNum(c.prop, 1);
    startGame(true);  // the frame step is held: a waiting effect stays waiting
    press(c.prop);
    bamboo::Node* sprite = m_layer->getChildByTag(c.tag);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getLocalZOrder(), 301);
    EXPECT_EQ(m_layer->m_pPropsMenu->isTouchEnabled(), !c.barOff);
    if (c.effectAt > 0) {
        stepFor(c.effectAt - 0.05f);
        EXPECT_FALSE(m_layer->m_bPropPending);
        stepFor(0.1f);
    }
    EXPECT_TRUE(m_layer->m_bPropPending);
    EXPECT_EQ(m_layer->m_iPropType, c.prop);
    // Time stepped so far: the two steps above add up to effectAt + 0.05, or nothing for a launch
    // whose effect waits at once.
    const float elapsed = c.effectAt > 0 ? c.effectAt + 0.05f : 0;
    // Only the storm gets in here: its sprite outlives the start of the wait, so it is checked at
    // 2.4 s and again at 2.55 s. For the others both times are equal and the sprite must already
    // be gone.
    if (c.spriteGoneAt > elapsed + 0.1f) {
        stepFor(c.spriteGoneAt - elapsed - 0.1f);
        EXPECT_NE(m_layer->getChildByTag(c.tag), nullptr);
        EXPECT_EQ(m_layer->m_pPropsMenu->isTouchEnabled(), !c.barOff);
        stepFor(0.15f);
    }
    EXPECT_EQ(m_layer->getChildByTag(c.tag), nullptr);
    EXPECT_TRUE(m_layer->m_pPropsMenu->isTouchEnabled());
    EXPECT_EQ(m_layer->m_iBlockCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Classic, LaunchTest,
                         ::testing::Values(LaunchCase{"storm", 0, 200, 0, 2.5f, true},
                                           LaunchCase{"rocket", 1, 201, 1.5f, 1.5f, true},
                                           LaunchCase{"key", 2, 202, 1.0f, 1.0f, false},
                                           LaunchCase{"wand", 3, 203, 2.5f, 2.5f, true}),
                         [](const ::testing::TestParamInfo<LaunchCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PropsTest, TheStormHoldsTheBoardForTwoAndAHalfSeconds) {
    data()->setPropsNum(0, 1);
    startGame(true);
    press(0);
    EXPECT_EQ(m_layer->m_iBlockCount, 1);
    stepFor(2.45f);
    EXPECT_EQ(m_layer->m_iBlockCount, 1);
    stepFor(0.1f);
    EXPECT_EQ(m_layer->m_iBlockCount, 0);
}

TEST_F(PropsTest, TheLaunchedPropRisesToTheMiddleOfTheBoard) {
    data()->setPropsNum(2, 1);
    startGame(true);
    press(2);
    bamboo::Node* key = m_layer->getChildByTag(202);
    ASSERT_NE(key, nullptr);
    EXPECT_FLOAT_EQ(key->getPositionX(), dx(465));
    EXPECT_FLOAT_EQ(key->getPositionY(), 0);
    stepFor(0.55f);
    // Half the sprite's width is subtracted because the position is that of its left edge, not its
    // centre.
    EXPECT_FLOAT_EQ(key->getPositionX(), m_layer->m_winSize.width / 2 - key->getContentSize().width / 2);
    EXPECT_FLOAT_EQ(key->getPositionY(), dy(300));
}

// The rocket enters at the right edge, design x 640, and flies left. The tolerance of 32 units is
// two of its steps.
TEST_F(PropsTest, TheFlyingRocketCrossesTheBoardAndGoes) {
    data()->setPropsNum(1, 1);
    startGame(true);
    press(1);
    ASSERT_NE(m_layer->m_pRocket, nullptr);
    EXPECT_FLOAT_EQ(m_layer->m_pRocket->getPositionX(), dx(640));
    EXPECT_FLOAT_EQ(m_layer->m_pRocket->getPositionY(), dy(100));
    stepFor(0.5f);
    ASSERT_NE(m_layer->m_pRocket, nullptr);
    // 0.02 s a step of 16: about 400 design units in half a second.
    EXPECT_NEAR(m_layer->m_pRocket->getPositionX(), dx(640 - 400), dx(32));
    // At 1.3 s the rocket has had time for about 65 steps, or 1040 units, well over the 640 it
    // must cross. The layer must also have reset its pointer to null.
    stepFor(0.8f);
    EXPECT_EQ(m_layer->m_pRocket, nullptr);
}

TEST_F(PropsTest, TheWandSparklesFromHalfASecondUntilItsLaunchEnds) {
    data()->setPropsNum(3, 1);
    startGame(true);
    press(3);
    stepFor(0.45f);
    EXPECT_EQ(m_layer->m_pWandEffect, nullptr);
    stepFor(0.1f);
    ASSERT_NE(m_layer->m_pWandEffect, nullptr);
    EXPECT_FLOAT_EQ(m_layer->m_pWandEffect->getPositionX(), m_layer->m_winSize.width / 2);
    EXPECT_FLOAT_EQ(m_layer->m_pWandEffect->getPositionY(), dy(360));
    EXPECT_GT(m_layer->m_pWandEffect->getNumberOfRunningActions(), 0u);
    // This brings the total to 2.55 s, just past the wand's 2.5 s launch, when the sparkle has to
    // be gone and its pointer null.
    stepFor(2.0f);
    EXPECT_EQ(m_layer->m_pWandEffect, nullptr);
}

// All four launches are cut short at once, with their sprites, timers and menu state still in
// play.
TEST_F(PropsTest, ANewGameLeavesNoLaunchOrWaitingEffectBehind) {
    for (int prop = 0; prop < 4; ++prop) data()->setPropsNum(prop, 1);
    startGame(true);
    for (int prop = 0; prop < 4; ++prop) press(prop);
    m_layer->resetProps();
    EXPECT_FALSE(m_layer->m_bPropPending);
    EXPECT_EQ(m_layer->m_iPropType, -1);
    EXPECT_EQ(m_layer->m_pRocket, nullptr);
    EXPECT_TRUE(m_layer->m_pPropsMenu->isTouchEnabled());
    // Runs past the longest launch, 2.5 s, so that a callback surviving the reset would show up as
    // a sprite, a sparkle or a waiting effect.
    stepFor(3.0f);
    for (int tag = 200; tag <= 203; ++tag) EXPECT_EQ(m_layer->getChildByTag(tag), nullptr);
    EXPECT_EQ(m_layer->m_pWandEffect, nullptr);
    EXPECT_FALSE(m_layer->m_bPropPending);
}

// ---- effects ----

TEST_F(PropsTest, ARocketUsedWhilePiecesMoveBurnsTheBottomRowOnceAllRest) {
    startStillGame();
    const int before = score();
    // One falling piece is enough to keep the board from being at rest, even though it is not in
    // the row that will burn.
    CPanda* moving = m_layer->getPanda(6, 2);
    moving->setStatus(CPanda::STATUS_FALL);
    // The wait is set directly, and the frame step itself has to decide when to run the effect.
    m_layer->m_bPropPending = true;
    m_layer->m_iPropType = 1;
    step();
    for (int c = 0; c < 7; ++c) EXPECT_EQ(m_layer->getPanda(8, c)->getStatus(), CPanda::STATUS_NORMAL);
    moving->setStatus(CPanda::STATUS_NORMAL);
    step();
    EXPECT_FALSE(m_layer->m_bPropPending);
    for (int c = 0; c < 7; ++c) EXPECT_EQ(m_layer->getPanda(8, c)->getStatus(), CPanda::STATUS_BURN);
    // The row above must stay untouched: the rocket burns the bottom row only.
    EXPECT_EQ(m_layer->getPanda(7, 0)->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_EQ(score(), before + 7 * 200);
    // Awarded once: exploding a second later adds nothing more.
    stepFor(1.05f);
    EXPECT_EQ(score(), before + 7 * 200);
}

// The first run has no locks to open and must leave the score alone. With two locks the award is 2
// x 200 = 400, and the pieces stay on the board in normal state.
TEST_F(PropsTest, TheKeyUnlocksEveryLockAndWithoutLocksScoresNothing) {
    startGame(true);
    fillFrom(6);
    const int before = score();
    applyEffect(2);
    EXPECT_EQ(score(), before);

    CPanda* a = m_layer->getPanda(6, 1);
    CPanda* b = m_layer->getPanda(8, 5);
    a->setVariant(CPanda::VARIANT_LOCK);
    b->setVariant(CPanda::VARIANT_LOCK);
    applyEffect(2);
    EXPECT_EQ(score(), before + 400);
    for (CPanda* p : {a, b}) {
        EXPECT_EQ(p->getVariant(), CPanda::VARIANT_NONE);
        EXPECT_EQ(p->getStatus(), CPanda::STATUS_NORMAL);
        EXPECT_EQ(p->getChildByTag(CPanda::TAG_LOCK), nullptr);
    }
    // Each opened lock leaves one CLockBreak on the layer. Two in total also shows that the first,
    // lockless run added none.
    int breakers = 0;
    for (bamboo::Node* child : m_layer->getChildren())
        if (dynamic_cast<CLockBreak*>(child)) ++breakers;
    EXPECT_EQ(breakers, 2);
}

// A seed whose wand draw (lrand48() % 6) is `type`.
long seedForWand(int type) {
    // The search has no upper limit, so type must be 0 to 5 or it never ends. The generator is
    // left past the matching draw, so callers must seed again with the result, and nothing else
    // may draw before the wand does.
    for (long seed = 1;; ++seed) {
        srand48(seed);
        if (lrand48() % 6 == type) return seed;
    }
}

TEST_F(PropsTest, TheWandBurnsEveryPieceOfTheDrawnAnimal) {
    startGame(true);
    fillFrom(6);  // animals 0 to 3
    const int before = score();
    // The cats are collected before the effect, and the check that there are some keeps the test
    // from passing on a board without any.
    std::vector<CPanda*> cats;
    for (int i = 0; i < CGameLayer::CELLS; ++i)
        if (m_layer->m_ppBoard[i] && m_layer->m_ppBoard[i]->getType() == CPanda::TYPE_CAT)
            cats.push_back(m_layer->m_ppBoard[i]);
    ASSERT_FALSE(cats.empty());
    srand48(seedForWand(CPanda::TYPE_CAT));
    applyEffect(3);
    for (int i = 0; i < CGameLayer::CELLS; ++i) {
        CPanda* p = m_layer->m_ppBoard[i];
        if (!p) continue;
        EXPECT_EQ(p->getStatus(),
                  p->getType() == CPanda::TYPE_CAT ? CPanda::STATUS_BURN : CPanda::STATUS_NORMAL);
    }
    EXPECT_EQ(score(), before + 200 * static_cast<int>(cats.size()));
}

// Uses the real button and launch instead of applyEffect(), because the point is that the count
// drops even when nothing burns.
TEST_F(PropsTest, AWandDrawingAnAbsentAnimalBurnsNothingButIsSpent) {
    data()->setPropsNum(3, 1);
    startGame(true);
    fillFrom(6);  // no bear
    const int before = score();
    press(3);
    stepFor(2.6f);
    ASSERT_TRUE(m_layer->m_bPropPending);
    // Seeded only after the launch has been stepped through, so no random draw made during it can
    // shift the wand's own.
    srand48(seedForWand(CPanda::TYPE_BEAR));
    EXPECT_TRUE(m_layer->doPropsEffect());
    for (int i = 0; i < CGameLayer::CELLS; ++i) {
        if (m_layer->m_ppBoard[i]) {
            EXPECT_EQ(m_layer->m_ppBoard[i]->getStatus(), CPanda::STATUS_NORMAL);
        }
    }
    EXPECT_EQ(score(), before);
    EXPECT_EQ(data()->getPropsNum(3), 0);
    EXPECT_FALSE(m_layer->m_bPropPending);
}

TEST_F(PropsTest, AStormOnANearlyEmptyBoardStillSetsTheNextRiseToThreeRows) {
    startGame(true);
    place(8, 0, 0);
    place(8, 3, 1);
    place(7, 3, 2);
    const int before = score();
    const int boardChildren = m_layer->m_pBoardNode->getChildrenCount();
    applyEffect(0);
    EXPECT_EQ(m_layer->m_iRiseRows, 3);
    // How many pieces the storm takes is random, so the number is read back from the board and the
    // score and child counts are checked against it.
    const int pulled = 3 - m_layer->countPandas();
    EXPECT_EQ(score(), before + 200 * pulled);
    for (int i = 0; i < CGameLayer::CELLS; ++i) {
        if (m_layer->m_ppBoard[i]) {
            EXPECT_EQ(m_layer->m_ppBoard[i]->getStatus(), CPanda::STATUS_NORMAL);
        }
    }
    // Pulled pieces leave the board array at once but stay children of the board node for a while;
    // after 2.1 s their nodes must be gone too.
    stepFor(2.1f);
    EXPECT_EQ(static_cast<int>(m_layer->m_pBoardNode->getChildrenCount()), boardChildren - pulled);
}

TEST_F(PropsTest, AStormSparesAboutOneInTenOfAFullBoard) {
    startGame(true);
    fillFrom(0);
    const int before = score();
    applyEffect(0);
    const int pulled = CGameLayer::CELLS - m_layer->countPandas();
    // The board has 9 rows of 7, 63 cells. Sparing one in ten would pull about 57, and the floor
    // of 49 leaves room for luck because the test sets no seed.
    EXPECT_GE(pulled, 49);
    EXPECT_EQ(score(), before + 200 * pulled);
}

struct LockCase {
    const char* name;
    int fromRow;                      // plain pieces fill rows fromRow..8
    int plainCut;                     // only this many of them (row by row) are put
    // An index is row x 7 + column, so 56 is the first cell of the bottom row.
    std::vector<int> expectedLocked;  // cell indexes
};

class LockReceivedTest : public PropsTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockReceivedTest, LocksTheFirstSixPlainPiecesRowByRow) {
    const LockCase& c = GetParam();
    startGame(true);
    int n = 0;
    // Both loops stop at plainCut, so "few" fills only cells 56 to 59. Types follow (row + column)
    // % 4, which makes direct neighbours differ.
    for (int row = c.fromRow; row < CGameLayer::ROWS && n < c.plainCut; ++row)
        for (int column = 0; column < CGameLayer::COLUMNS && n < c.plainCut; ++column, ++n)
            place(row, column, (row + column) % 4);
    // A special piece and an already locked one are passed over.
    place(0, 0, 1, CPanda::VARIANT_LIGHT);
    place(0, 1, 1, CPanda::VARIANT_LOCK);
    const int before = score();
    applyEffect(4);
    std::vector<int> locked;
    // Starts at 2 to leave out the two special pieces in cells 0 and 1; the lock already in cell 1
    // must not count towards the six.
    for (int i = 2; i < CGameLayer::CELLS; ++i)
        if (m_layer->m_ppBoard[i] && m_layer->m_ppBoard[i]->getVariant() == CPanda::VARIANT_LOCK)
            locked.push_back(i);
    EXPECT_EQ(locked, c.expectedLocked);
    EXPECT_EQ(m_layer->getPanda(0, 0)->getVariant(), CPanda::VARIANT_LIGHT);
    EXPECT_EQ(score(), before);
}

// "few" has four plain pieces, under the limit of six, so all are locked. "many" has 21, and only
// the first six from cell 42 are.
INSTANTIATE_TEST_SUITE_P(Boards, LockReceivedTest,
                         ::testing::Values(LockCase{"few", 8, 4, {56, 57, 58, 59}},
                                           LockCase{"many", 6, 21, {42, 43, 44, 45, 46, 47}}),
                         [](const ::testing::TestParamInfo<LockCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PropsTest, AReceivedLockWaitsForRestAfterItsAnimation) {
    startGame(true);
    bamboo::Node* banner = bamboo::Sprite::create();
    // Stands in for the lock animation's sprite, tag 204. The finish callback is then called
    // directly and must remove it and leave effect 4 waiting.
    m_layer->addChild(banner, 301, 204);
    m_layer->cfFinishPropsLock();
    EXPECT_TRUE(m_layer->m_bPropPending);
    EXPECT_EQ(m_layer->m_iPropType, 4);
    EXPECT_EQ(m_layer->getChildByTag(204), nullptr);
    // An up-row landing before the lock has taken effect waits behind it rather than
    // replacing it.
    m_layer->addChild(bamboo::Sprite::create(), 301, 206);
    m_layer->cfFinishUpRow();
    EXPECT_EQ(m_layer->m_iPropType, 4);
    // Effect 6 is queued while effect 4 keeps its place, yet the up-row's own sprite is removed
    // straight away.
    EXPECT_EQ(m_layer->m_receivedEffects, std::deque<int>{6});
    EXPECT_EQ(m_layer->getChildByTag(206), nullptr);
}

TEST_F(PropsTest, AReceivedUpRowPushesOneRowAtOnce) {
    startGame(true);
    for (int c = 0; c < CGameLayer::COLUMNS; ++c) place(8, c, c % 4);
    CPanda* bottomLeft = m_layer->getPanda(8, 0);
    // Set to 3 beforehand so the final check proves that the effect itself brings it down to 1.
    m_layer->m_iRiseRows = 3;
    applyEffect(6);
    // The same object must now be one row higher, so the piece was moved and not replaced.
    EXPECT_EQ(m_layer->getPanda(7, 0), bottomLeft);
    EXPECT_EQ(bottomLeft->getStatus(), CPanda::STATUS_RISE);
    // Seven old pieces plus seven new ones. Row 6 being empty confirms that only one row was
    // pushed in.
    EXPECT_EQ(m_layer->countPandas(), 14);
    EXPECT_EQ(m_layer->getPanda(6, 0), nullptr);
    EXPECT_EQ(m_layer->m_iRiseRows, 1);
}

}  // namespace
