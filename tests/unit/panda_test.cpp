// One piece on a real game layer (its frame step held, so only the piece moves): set-up and
// blinking, the board motions with their end states, the status guards, clearing by variant
// (locks, fire, blackholes, lightning, burning), scores, feathers and sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "App/CAnimateFactory.h"
#include "App/CConstants.h"
#include "Board/CFeather.h"
#include "Board/CGameLayer.h"
#include "Board/CLbBMFScore.h"
#include "Board/CLockBreak.h"
#include "Board/CPanda.h"
#include "bamboo/backend/headless/RecordingAudioDevice.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "game_fixture.h"

using bamboo::Vec2;
using Op = bamboo::RecordingAudioDevice::Op;

namespace {

// Prefix of the recorded sound paths; effectsPlayed() cuts off this many characters, so it relies
// on the paths starting with it.
const std::string kRes = game_test::resources();

// lrand48() gives 0 to 2^31 - 1, so the division by 2^31 lands in [0, 1) and never reaches 1.
double draw() { return static_cast<double>(lrand48()) / 2147483648.0; }

// The generator's state, kept aside so a test can replay the draws a piece is about to make.
struct RandomState {
    unsigned short saved[3];
    // seed48() hands back the previous state only while setting a new one, so a throwaway probe is
    // set first. The returned pointer is to a buffer the next seed48() call overwrites, which is
    // why the copy is made before the state is put back. Afterwards the generator goes on as if it
    // had not been touched.
    RandomState() {
        unsigned short probe[3] = {1, 2, 3};
        std::memcpy(saved, seed48(probe), sizeof(saved));
        seed48(saved);
    }
    void restore() { seed48(saved); }
};

// Tests put pieces on the grid with place(), run frames with step() or stepFor(), then compare
// three things that can differ: the piece's status, its slot in the layer's grid and its sprite's
// parent. Sounds are read from the recording device.
class PandaTest : public game_test::GameBoardTest {
protected:
    void SetUp() override {
        // Only the pieces under test move: the board's own frame step is held.
        setUpBareGameLayer();
        // A fatal failure inside the helper returns from the helper alone, so it has to be checked
        // here before m_rec is used.
        if (HasFatalFailure()) return;
        // Drops what set-up recorded, so effectsPlayed() lists just the sounds of the test itself.
        m_rec->clear();
    }
    // Tells whether the sprite still hangs on the board, whatever the grid says: a fire piece
    // gives up its slot long before it leaves the node. The piece must be alive, so tests that
    // expect removal retain it first.
    bool onBoardNode(CPanda* p) const { return p->getParent() == m_layer->m_pBoardNode; }
    // Looks at direct children of the layer, where feathers, score labels and lock breaks are put;
    // pieces hang one level lower, on m_pBoardNode, and are not seen.
    template <class T>
    int countOnLayer() const {
        int n = 0;
        for (bamboo::Node* c : m_layer->getChildren())
            if (dynamic_cast<T*>(c)) ++n;
        return n;
    }
    std::vector<std::string> effectsPlayed() const {
        std::vector<std::string> out;
        for (const auto& c : m_rec->calls(Op::PlayEffect)) out.push_back(c.path.substr(kRes.size()));
        return out;
    }
    // Tests compare the pointer, so a piece has to show the very frame object the cache holds.
    bamboo::SpriteFrame* frame(const std::string& name) const {
        return bamboo::SpriteFrameCache::getInstance()->findSpriteFrame(name);
    }
};

// ---- set-up and blinking ----

TEST_F(PandaTest, ANewPieceDrawsItsBlinkIntervalAndShowsItsAnimal) {
    // The draw is taken in advance and then rewound, so create() gets the same number, provided
    // the interval is the first thing it draws. With r = 0.5 the interval is 5 * 1.5 = 7.5 s.
    RandomState state;
    const double r = draw();
    state.restore();
    CPanda* p = CPanda::create();
    EXPECT_FLOAT_EQ(p->m_fWinkInterval, static_cast<float>(5 * (1 + r)));
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_EQ(p->getScore(), 0);
    EXPECT_EQ(p->getEffectSprite(), nullptr);

    p->setType(CPanda::TYPE_RABBIT);
    EXPECT_EQ(p->getDisplayFrame(), frame("rabbit_normal.png"));
    ASSERT_NE(p->getEffectSprite(), nullptr);
    EXPECT_FALSE(p->getEffectSprite()->isVisible());
    EXPECT_EQ(p->getEffectSprite()->getPosition(),
              Vec2(p->getContentSize().width / 2, p->getContentSize().height / 2));
    p->setType(CPanda::TYPE_PIG);  // a second type keeps the one effect sprite
    EXPECT_EQ(p->getDisplayFrame(), frame("pig_normal.png"));
    EXPECT_EQ(p->getChildrenCount(), 1u);
}

TEST_F(PandaTest, ShakeOffsetsAreScaledOnceHoweverManyPiecesAreBuilt) {
    const float scale = CConstants::SCALE, pos = CConstants::POSITION_SCALE;
    CConstants::SCALE = 1.5f;
    CConstants::POSITION_SCALE = 1.25f;
    // Clearing the flag makes the next create() scale the offsets again, from the plain 5 set
    // below. One scaling gives 5 * 1.5 / 1.25 = 6; a second would give 7.2.
    CPanda::s_bInited = false;
    CPanda::SHAKE_DIS_X = CPanda::SHAKE_DIS_Y = 5.0f;
    for (int i = 0; i < 3; ++i) CPanda::create();
    EXPECT_FLOAT_EQ(CPanda::SHAKE_DIS_X, 6.0f);
    EXPECT_FLOAT_EQ(CPanda::SHAKE_DIS_Y, 6.0f);
    EXPECT_TRUE(CPanda::s_bInited);
    // These statics outlive the test. The flag stays true, so no later piece would rescale the
    // offsets, and they are worked out here by hand with the restored scales. The checks above are
    // EXPECTs, so this is reached even when one fails.
    CConstants::SCALE = scale;
    CConstants::POSITION_SCALE = pos;
    CPanda::SHAKE_DIS_X = CPanda::SHAKE_DIS_Y = 5.0f * scale / pos;
}

TEST_F(PandaTest, BlinksForAFifthOfASecondThenDrawsANewInterval) {
    CPanda* p = place(4, 3, CPanda::TYPE_RABBIT);
    // The blink starts at 0.5 s and ends at 0.7 s; the stops at 0.45, 0.55, 0.65 and 0.75 s fall
    // on either side of both edges.
    p->m_fWinkInterval = 0.5f;
    stepFor(0.45f);
    EXPECT_FALSE(p->isWinking());
    stepFor(0.1f);
    EXPECT_TRUE(p->isWinking());
    EXPECT_EQ(p->getDisplayFrame(), frame("rabbit_wink.png"));
    // The next interval is already drawn while the eyes are shut, not when they open. It is 5 * (1
    // + r) with r below 1, hence at least 5 and under 10.
    EXPECT_GE(p->m_fWinkInterval, 5.0f);
    EXPECT_LT(p->m_fWinkInterval, 10.0f);
    stepFor(0.1f);
    EXPECT_TRUE(p->isWinking());
    stepFor(0.1f);  // 0.2 s after the blink
    EXPECT_FALSE(p->isWinking());
    EXPECT_EQ(p->getDisplayFrame(), frame("rabbit_normal.png"));
}

class NoBlink : public PandaTest, public ::testing::WithParamInterface<CPanda::Status> {};

TEST_P(NoBlink, WhileBurningStruckOrPulledIn) {
    CPanda* p = place(4, 3, CPanda::TYPE_CAT);
    p->setStatus(GetParam());
    // Short enough to have blinked well within the half second below. The timer must also stay at
    // 0: it stands still in these states, rather than running with the blink held back.
    p->m_fWinkInterval = 0.1f;
    stepFor(0.5f);
    EXPECT_FALSE(p->isWinking());
    EXPECT_FLOAT_EQ(p->m_fWinkTimer, 0);
    EXPECT_EQ(p->getDisplayFrame(), frame("cat_normal.png"));
}

INSTANTIATE_TEST_SUITE_P(Statuses, NoBlink,
                         ::testing::Values(CPanda::STATUS_BURN, CPanda::STATUS_LIGHTNING,
                                           CPanda::STATUS_ENTERBLACKHOLE));

// The lock is a tagged child apart from the variant value: setting the lock twice adds no second
// overlay, and setting the variant to none does not remove it. burn() depends on the latter to
// keep the overlay on a piece that is no longer protected.
TEST_F(PandaTest, LockOverlayAndVariantAnimations) {
    CPanda* locked = place(8, 0, CPanda::TYPE_BEAR, CPanda::VARIANT_LOCK);
    ASSERT_NE(locked->getChildByTag(CPanda::TAG_LOCK), nullptr);
    EXPECT_EQ(locked->getChildByTag(CPanda::TAG_LOCK)->getLocalZOrder(), 0);
    locked->setVariant(CPanda::VARIANT_LOCK);
    EXPECT_EQ(locked->getChildrenCount(), 2u);  // effect sprite and one lock
    locked->setVariant(CPanda::VARIANT_NONE);   // only the value changes
    EXPECT_NE(locked->getChildByTag(CPanda::TAG_LOCK), nullptr);

    CAnimateFactory::load();
    CPanda* fire = place(8, 1, CPanda::TYPE_BEAR, CPanda::VARIANT_FIRE);
    EXPECT_TRUE(fire->getEffectSprite()->isVisible());
    EXPECT_EQ(fire->getEffectSprite()->getNumberOfRunningActions(), 1u);
    fire->setVariant(CPanda::VARIANT_LIGHT);  // the old animation makes way
    EXPECT_EQ(fire->getEffectSprite()->getNumberOfRunningActions(), 1u);
}

// ---- board motions ----

TEST_F(PandaTest, APieceOnAnOccupiedCellStaysPutAndRests) {
    place(8, 2);
    CPanda* p = place(7, 2);
    Vec2 at = p->getPosition();
    // Rows count downwards, so row 8 is under row 7. Starting from this status makes the return to
    // normal visible as the work of fall().
    p->setStatus(CPanda::STATUS_NEEDFALL);
    p->fall();
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_NORMAL);
    step(10);
    EXPECT_EQ(p->getPosition(), at);
    EXPECT_EQ(m_layer->getPanda(7, 2), p);
}

TEST_F(PandaTest, FallsOneCellPerTenthOfASecondWhileTheCellBelowIsEmpty) {
    CPanda* p = place(5, 4);
    const float cell = m_layer->m_fCellH;
    p->fall();
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_FALL);
    // The slot changes before the sprite has moved, so anyone asking the grid during the fall sees
    // row 5 free and row 6 taken.
    EXPECT_EQ(m_layer->getPanda(6, 4), p);  // the grid moves at once
    EXPECT_EQ(m_layer->getPanda(5, 4), nullptr);
    p->fall();  // already falling: ignored
    EXPECT_EQ(m_layer->getPanda(7, 4), nullptr);
    // Seven frames are just over a tenth of a second at sixty a second. One fall() covers one
    // cell: on arrival the piece asks for another with STATUS_NEEDFALL if the cell below is empty,
    // and otherwise rests. From row 5 that takes three calls.
    step(7);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_NEEDFALL);
    EXPECT_NEAR(p->getPositionY(), m_layer->cellCenter(6, 4).y, 1e-3);
    p->fall();
    step(7);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_NEEDFALL);
    p->fall();
    step(7);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_NORMAL);  // landed on the bottom row
    EXPECT_EQ(m_layer->getPanda(8, 4), p);
    EXPECT_NEAR(p->getPositionY(), m_layer->cellCenter(5, 4).y - 3 * cell, 1e-3);
}

// The check the sanitizer trees run after every frame step names what disagrees.
TEST_F(PandaTest, TheBoardCheckNamesSlotsAndPiecesThatDisagree) {
    CPanda* p = place(4, 3);
    CPanda* q = place(8, 0);
    EXPECT_EQ(m_layer->boardFault(), "");
    m_layer->m_pDragPanda = p;  // a dragged piece stays in its slot
    EXPECT_EQ(m_layer->boardFault(), "");
    m_layer->m_pDragPanda = nullptr;

    // Each broken state is undone before the next is made, so a message can have just one cause.
    m_layer->setPanda(4, 3, nullptr);
    m_layer->setPanda(5, 3, p);  // the slot moved, the piece did not
    EXPECT_EQ(m_layer->boardFault(), "the piece in row 5, column 3 stands in row 4, column 3");
    m_layer->setPanda(5, 3, nullptr);
    m_layer->setPanda(4, 3, p);

    // Slots are numbered row by row, seven to a row: 8 * 7 + 6 = 62.
    m_layer->setPanda(8, 6, q);  // one piece in two slots
    EXPECT_EQ(m_layer->boardFault(), "the piece in row 8, column 0 is in slot 62 too");
    m_layer->setPanda(8, 6, nullptr);

    m_layer->setPanda(8, 0, nullptr);
    m_layer->m_pDragPanda = q;  // dragged, but in no slot
    EXPECT_EQ(m_layer->boardFault(), "the dragged piece is in no slot");
    m_layer->m_pDragPanda = nullptr;
    m_layer->setPanda(8, 0, q);

    // Removal from the board node drops the node's reference, so this one keeps the piece alive
    // until it is added again.
    q->retain();
    q->removeFromParent();  // in a slot, off the board node
    EXPECT_EQ(m_layer->boardFault(), "the piece in row 8, column 0 is not on the board");
    m_layer->m_pBoardNode->addChild(q, 100);
    q->release();
    EXPECT_EQ(m_layer->boardFault(), "");
}

TEST_F(PandaTest, RisesByTheGivenRowsInAThirdOfASecond) {
    CPanda* p = place(8, 1);
    const float y0 = p->getPositionY();
    // As the board's rise does: the slot moves first, the piece follows.
    m_layer->setPanda(8, 1, nullptr);
    m_layer->setPanda(6, 1, p);
    // rise() moves the sprite and its status, while the slot was moved by the caller. The repeated
    // call must not add to the distance: the end is two cells above the start, not four.
    p->rise(2);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_RISE);
    p->rise(2);  // ignored while rising
    stepFor(0.25f);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_RISE);
    stepFor(0.1f);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_NEAR(p->getPositionY(), y0 + 2 * m_layer->m_fCellH, 1e-3);
}

// One landing of a piece in the top row: whether row 1 below it is empty, the status it must end
// in, and the sounds expected in order.
struct EnterCase {
    const char* name;
    bool emptyBelow;
    CPanda::Status end;
    std::vector<std::string> sounds;
};

// GoogleTest finds this by argument-dependent lookup, so it must sit in the namespace of
// EnterCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

class Enter : public PandaTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(Enter, SlidesDownShakesAndEntersTheTopRow) {
    const EnterCase& c = GetParam();
    if (!c.emptyBelow) place(1, 3);
    CPanda* p = CPanda::create();
    p->setType(CPanda::TYPE_MONKEY);
    // Half a cell above the window's top edge, so the piece starts out of sight.
    const float restY = 0.5f * m_layer->m_fCellH + m_layer->m_winSize.height;
    p->setPosition(m_layer->cellCenter(0, 3).x, restY);
    m_layer->m_pBoardNode->addChild(p, 100);
    // drop() leaves the piece in STATUS_DROP even after the slide has ended; it takes enterShake()
    // and then endEnterShake() to bring it back to normal before it enters.
    p->drop();
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_DROP);
    stepFor(0.35f);
    EXPECT_NEAR(p->getPositionY(), restY - m_layer->m_fDropDistance, 1e-3);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_DROP);

    p->enterShake();
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_ENTERSHAKE);
    ASSERT_NE(p->getActionByTag(CPanda::TAG_ENTER_SHAKE), nullptr);
    step(2);
    EXPECT_LT(p->getPositionX(), m_layer->cellCenter(0, 3).x);  // first half-step to the left
    p->endEnterShake();
    EXPECT_EQ(p->getActionByTag(CPanda::TAG_ENTER_SHAKE), nullptr);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_NORMAL);

    // Up to here the piece was on the board node but in no slot. It takes its top-row slot before
    // enter() carries the sprite down to that row's centre.
    m_layer->setPanda(0, 3, p);
    p->enter();
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_ENTER);
    stepFor(0.15f);
    EXPECT_NEAR(p->getPositionY(), m_layer->m_fTopY - 0.5f * m_layer->m_fCellH, 1e-3);
    // Over a gap the piece asks to fall on instead of resting, and the crash sound is left out
    // because it has hit nothing yet.
    EXPECT_EQ(p->getStatus(), c.end);
    EXPECT_EQ(effectsPlayed(), c.sounds);
}

INSTANTIATE_TEST_SUITE_P(
    Landing, Enter,
    ::testing::Values(EnterCase{"onto_a_piece", false, CPanda::STATUS_NORMAL, {"drop.mp3", "drop_crash.mp3"}},
                      EnterCase{"over_a_gap", true, CPanda::STATUS_NEEDFALL, {"drop.mp3"}}));

class ClearShake : public PandaTest, public ::testing::WithParamInterface<CPanda::ShakeDir> {};

TEST_P(ClearShake, StartsToItsSideOnceAndStopsWhereItIs) {
    CPanda* p = place(4, 4);
    const Vec2 at = p->getPosition();
    p->setStatus(CPanda::STATUS_CLEARING);
    p->setShakeDir(GetParam());
    p->explodeShake();
    p->explodeShake();  // one shake however often asked
    EXPECT_EQ(p->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_CLEARING);
    stepFor(0.05f);
    // The first swing goes sideways by the chosen direction and upwards for both, reaching the
    // full offset at about 0.05 s.
    const float sign = GetParam() == CPanda::SHAKE_RIGHT ? 1.f : -1.f;
    EXPECT_NEAR(p->getPositionX() - at.x, sign * CPanda::SHAKE_DIS_X, 0.5);
    EXPECT_NEAR(p->getPositionY() - at.y, CPanda::SHAKE_DIS_Y, 0.5);
    step(1);
    p->endExplodeShake();
    const Vec2 stopped = p->getPosition();
    EXPECT_NE(stopped, at);  // keeps the offset it had
    step(5);
    EXPECT_EQ(p->getPosition(), stopped);
    p->endExplodeShake();  // nothing running: harmless
}

INSTANTIATE_TEST_SUITE_P(Sides, ClearShake, ::testing::Values(CPanda::SHAKE_LEFT, CPanda::SHAKE_RIGHT));

// ---- clearing and effects ----

class ExplodeIgnored : public PandaTest, public ::testing::WithParamInterface<CPanda::Status> {};

TEST_P(ExplodeIgnored, WhenAlreadyExplodingOnFireOrABlackhole) {
    CPanda* p = place(6, 6);
    p->setStatus(GetParam());
    // A score left on the piece shows whether explode() did anything: if the call were not
    // ignored, the 200 would be paid out and reset to 0.
    p->setScore(200);
    p->explode();
    step(2);
    EXPECT_EQ(p->getStatus(), GetParam());
    EXPECT_EQ(m_layer->getPanda(6, 6), p);
    EXPECT_TRUE(onBoardNode(p));
    EXPECT_EQ(p->getScore(), 200);
    EXPECT_EQ(countOnLayer<CFeather>(), 0);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ExplodeIgnored,
                         ::testing::Values(CPanda::STATUS_EXPLODE, CPanda::STATUS_FIRE,
                                           CPanda::STATUS_BLACKHOLE));

TEST_F(PandaTest, APlainPieceExplodesWithFeathersAndItsScore) {
    const int before = CGameData::sharedGameData()->getCacheScore();
    CPanda* p = place(3, 3);
    // explode() takes the piece off its parent, which may free it; this reference keeps it
    // readable for the checks below.
    p->retain();
    p->setScore(200);
    p->explode();
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_EXPLODE);
    EXPECT_EQ(m_layer->getPanda(3, 3), nullptr);
    EXPECT_EQ(p->getParent(), nullptr);
    // The score is moved to the game data, not copied, so the piece has nothing left to pay out a
    // second time.
    EXPECT_EQ(p->getScore(), 0);
    EXPECT_EQ(CGameData::sharedGameData()->getCacheScore(), before + 200);
    EXPECT_EQ(countOnLayer<CFeather>(), 2);
    ASSERT_EQ(countOnLayer<CLbBMFScore>(), 1);
    for (bamboo::Node* c : m_layer->getChildren())
        if (auto* label = dynamic_cast<CLbBMFScore*>(c)) {
            EXPECT_EQ(label->getString(), "200");
            EXPECT_EQ(label->getFntFile(), "score_number.fnt");
            EXPECT_EQ(label->getLocalZOrder(), 300);
            EXPECT_EQ(label->getPosition(), m_layer->cellCenter(3, 3));
        }
    p->release();
    stepFor(3.0f);  // feathers and label go by themselves
    EXPECT_EQ(countOnLayer<CFeather>() + countOnLayer<CLbBMFScore>(), 0);
}

TEST_F(PandaTest, AddScoreWithZeroShowsNothingAndAddsNothing) {
    const int before = CGameData::sharedGameData()->getCacheScore();
    CPanda* p = place(3, 3);
    p->addScore();
    EXPECT_EQ(countOnLayer<CLbBMFScore>(), 0);
    EXPECT_EQ(CGameData::sharedGameData()->getCacheScore(), before);
}

TEST_F(PandaTest, ALockedPieceInAClearLosesItsLockAndStays) {
    CPanda* p = place(8, 5, CPanda::TYPE_BIRD, CPanda::VARIANT_LOCK);
    // A lock absorbs one clear: explode() breaks it, sets the variant to none and returns the
    // piece to normal in its slot. The piece is then an ordinary one for the next clear.
    p->setStatus(CPanda::STATUS_MATCHED);
    p->explode();
    EXPECT_EQ(m_layer->getPanda(8, 5), p);
    EXPECT_EQ(p->getVariant(), CPanda::VARIANT_NONE);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_EQ(p->getChildByTag(CPanda::TAG_LOCK), nullptr);
    EXPECT_EQ(countOnLayer<CLockBreak>(), 1);
    EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"unlock.mp3"});
    stepFor(1.1f);
    EXPECT_EQ(countOnLayer<CLockBreak>(), 0);
}

TEST_F(PandaTest, LightningTakesLockedPiecesToo) {
    CPanda* p = place(2, 2, CPanda::TYPE_BIRD, CPanda::VARIANT_LOCK);
    p->retain();
    p->lightningStrike();
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_LIGHTNING);
    EXPECT_EQ(p->getDisplayFrame(), frame("bone.png"));
    p->lightningStrike();  // once
    // The strike lasts half a second, checked at 0.45 and 0.55 s. The second strike must not
    // restart that time, nor break the lock twice.
    stepFor(0.45f);
    EXPECT_TRUE(onBoardNode(p));
    stepFor(0.1f);
    EXPECT_EQ(p->getParent(), nullptr);
    EXPECT_EQ(m_layer->getPanda(2, 2), nullptr);
    EXPECT_EQ(countOnLayer<CLockBreak>(), 1);
    p->release();
}

TEST_F(PandaTest, BurningLetsGoOfTheFingerAndExplodesAfterASecond) {
    CPanda* p = place(5, 0, CPanda::TYPE_PANDA, CPanda::VARIANT_LOCK);
    p->retain();
    // Stands for a finger holding the piece; burn() has to clear this pointer, since the piece is
    // about to leave the board.
    m_layer->m_pDragPanda = p;
    p->setScore(200);
    p->burn();
    EXPECT_EQ(m_layer->m_pDragPanda, nullptr);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_BURN);
    // explode() would merely break the lock of a piece that still had this variant, and leave it
    // standing. Clearing it now lets the explosion a second later remove the piece, and is also
    // why no lock break appears, unlike with lightning.
    EXPECT_EQ(p->getVariant(), CPanda::VARIANT_NONE);        // no longer protected
    EXPECT_NE(p->getChildByTag(CPanda::TAG_LOCK), nullptr);  // the overlay burns with it
    EXPECT_EQ(p->getDisplayFrame(), frame("panda_burn.png"));
    p->burn();  // already burning
    stepFor(0.95f);
    EXPECT_TRUE(onBoardNode(p));
    stepFor(0.1f);
    EXPECT_EQ(p->getParent(), nullptr);
    EXPECT_EQ(countOnLayer<CLockBreak>(), 0);
    p->release();
}

TEST_F(PandaTest, AFirePieceTravelsDownItsColumnBurningWhatItPasses) {
    CAnimateFactory::load();
    CPanda* below1 = place(7, 3);
    CPanda* below2 = place(8, 3);
    CPanda* beside = place(8, 5) /* outside the bottom burst, which reaches columns 2 and 4 */;
    CPanda* fire = place(4, 3, CPanda::TYPE_CAT, CPanda::VARIANT_FIRE);
    fire->retain();
    fire->setStatus(CPanda::STATUS_MATCHED);
    fire->explode();
    EXPECT_EQ(fire->getStatus(), CPanda::STATUS_FIRE);
    EXPECT_EQ(m_layer->getPanda(4, 3), nullptr);  // the cell is free, the sprite stays
    EXPECT_TRUE(onBoardNode(fire));
    EXPECT_EQ(fire->getLocalZOrder(), 109);
    EXPECT_FALSE(fire->getEffectSprite()->isVisible());
    EXPECT_TRUE(fire->isBlocking());
    EXPECT_EQ(m_layer->m_iBlockCount, 1);
    EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"five_fire.mp3"});

    const float y0 = fire->getPositionY();
    step(5);  // the first step comes 0.1 s in
    EXPECT_FLOAT_EQ(fire->getPositionY(), y0);
    step(11);
    // Sixteen frames have run, the first few of them waiting. That leaves about ten moves of 3
    // units, and the tolerance allows one move more or less.
    EXPECT_NEAR(fire->getPositionY(), y0 - 10 * 3 * CConstants::SCALE_Y, 3 * CConstants::SCALE_Y + 1e-3);

    // 3 units a frame down to 10 above the board's bottom edge, then the bomb (0.32 s); every
    // piece it passes catches fire with 200 points on it.
    below1->retain();
    below2->retain();
    bool burnt1 = false, burnt2 = false, burntBeside = false;
    // The 600 frames are a limit that ends the loop if the fire never leaves; normally it stops
    // when the sprite loses its parent.
    for (int i = 0; i < 600 && fire->getParent(); ++i) {
        step(1);
        // Burning lasts a second, after which the piece explodes and its score returns to 0, so
        // the state is caught while it lasts and remembered with |=.
        burnt1 |= below1->getStatus() == CPanda::STATUS_BURN && below1->getScore() == 200;
        burnt2 |= below2->getStatus() == CPanda::STATUS_BURN && below2->getScore() == 200;
        burntBeside |= beside->getStatus() != CPanda::STATUS_NORMAL;
        // The block must hold for as long as the fire is on the board, the closing bomb included,
        // and count once however many pieces it lights.
        if (fire->getParent()) {
            EXPECT_EQ(m_layer->m_iBlockCount, 1);
        }
    }
    EXPECT_EQ(fire->getParent(), nullptr);
    EXPECT_LE(fire->getPositionY(), m_layer->m_fOriginY + 10 * CConstants::SCALE_Y);
    EXPECT_TRUE(burnt1);
    EXPECT_TRUE(burnt2);
    EXPECT_FALSE(burntBeside);
    EXPECT_FALSE(fire->isBlocking());
    EXPECT_EQ(m_layer->m_iBlockCount, 0);
    below1->release();
    below2->release();
    fire->release();
}

TEST_F(PandaTest, ABlackholeBlocksTheBoardForTwoAndAHalfSeconds) {
    CAnimateFactory::load();
    CPanda* hole = place(4, 3, CPanda::TYPE_BEAR, CPanda::VARIANT_BLACKHOLE);
    hole->retain();
    hole->setStatus(CPanda::STATUS_MATCHED);
    hole->explode();
    EXPECT_EQ(hole->getStatus(), CPanda::STATUS_BLACKHOLE);
    EXPECT_EQ(m_layer->m_iBlockCount, 1);
    EXPECT_FALSE(hole->getEffectSprite()->isVisible());
    EXPECT_EQ(hole->getNumberOfRunningActions(), 1u);  // "blackholeEffect"
    // Stops just before and just after 2.5 s: the hole must still be there at 2.45 s, and by 2.55
    // s it has given up both its slot and its block on the board.
    stepFor(2.45f);
    EXPECT_TRUE(onBoardNode(hole));
    stepFor(0.1f);
    EXPECT_EQ(hole->getParent(), nullptr);
    EXPECT_EQ(m_layer->getPanda(4, 3), nullptr);
    EXPECT_EQ(m_layer->m_iBlockCount, 0);
    hole->release();
}

TEST_F(PandaTest, APiecePulledIntoAHoleSpinsShrinksAndGoes) {
    CPanda* p = place(6, 1);
    p->retain();
    const Vec2 hole(320, 300);
    p->enterBlackhole(hole.x, hole.y);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_ENTERBLACKHOLE);
    // The slot is free as soon as the pull starts, while the sprite still has two seconds of
    // movement ahead.
    EXPECT_EQ(m_layer->getPanda(6, 1), nullptr);
    step(30);  // the wait
    // The piece turns 6 degrees a frame, 180 in thirty frames; 6.5 allows for one frame either
    // way.
    EXPECT_NEAR(p->getRotation(), 6 * 30, 6.5);
    EXPECT_FLOAT_EQ(p->getScaleX(), CConstants::SCALE_X * 0.9f);
    step(85);  // 1.5 s along the curve
    EXPECT_TRUE(onBoardNode(p));
    EXPECT_GT(p->getRotation(), 6 * 110);
    // Now 123 frames in, past the 120 that the half-second wait and the 1.5 s curve take together.
    // The retained piece keeps its last position, which must be the hole's centre.
    step(8);
    EXPECT_EQ(p->getParent(), nullptr);
    EXPECT_NEAR(p->getPositionX(), hole.x, 1e-2);
    EXPECT_NEAR(p->getPositionY(), hole.y, 1e-2);
    p->release();
}

TEST_F(PandaTest, TouchPlaysTheAnimalsSoundAndShedsTwoFeathers) {
    CPanda* p = place(4, 2, CPanda::TYPE_BEAR);
    p->onTouch();
    EXPECT_EQ(effectsPlayed(), std::vector<std::string>{"bird6.mp3"});
    ASSERT_EQ(countOnLayer<CFeather>(), 2);
    for (bamboo::Node* c : m_layer->getChildren())
        if (dynamic_cast<CFeather*>(c)) {
            EXPECT_EQ(c->getLocalZOrder(), 300);
            EXPECT_LE(std::fabs(c->getPositionX() - p->getPositionX()), m_layer->m_fCellW);
            EXPECT_LE(std::fabs(c->getPositionY() - p->getPositionY()), m_layer->m_fCellH);
        }
    CSetting::sharedSetting()->setSoundEffect(false);
    p->onTouch();
    // The one call is from the first touch, so the second made no sound with effects switched off.
    EXPECT_EQ(m_rec->calls(Op::PlayEffect).size(), 1u);
}

}  // namespace
