// Special pieces on a held board (no frame step: nothing falls, rises or is searched, so every
// cell stays where the blast left it): the light's ring, the fire's column and burst, the
// lightning's row and column, the black hole's pull, chains between them, the dragged piece,
// and bad input.
#include <stdlib.h>

#include <set>
#include <utility>
#include <vector>

#include "Board/CLightning.h"
#include "board_fixture.h"

using board_test::BoardTest;

namespace {

// Row first, then column, with row 0 at the top and row 8 at the bottom. Pairs compare by value,
// so sets of cells can be compared whole, whatever order they were filled in.
typedef std::pair<int, int> Cell;

// Fixture for the blast tests. They start from a full board and read results from two places: the
// grid, which says which cells are empty, and the score gained since set-up. A blast can change
// the grid long before its animation ends, so tests check both right after explode() and after
// stepping.
class SpecialTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        startGame(true);
        fillFrom(0);  // full board without a group
        // score() subtracts m_startScore, which is still 0 here, so this stores the absolute
        // cached score and later calls return only what the test earned.
        m_startScore = score();
    }

    int score() const { return CGameData::sharedGameData()->getCacheScore() - m_startScore; }

    // The cell's piece replaced by a new one.
    CPanda* replace(int row, int column, int type, int variant) {
        // The cell can already be empty, for instance when a piece is put down after a black hole
        // has pulled. The grid slot is cleared before the node is removed, so the grid does not go
        // on pointing at a removed piece.
        if (CPanda* old = m_layer->getPanda(row, column)) {
            m_layer->setPanda(row, column, nullptr);
            m_layer->m_pBoardNode->removeChild(old, true);
        }
        return place(row, column, type, variant);
    }

    // Cells whose piece is gone from the grid.
    std::set<Cell> emptied() const {
        // Only the grid is asked. A falling fire counts as gone from its cell although its node is
        // still on the board node.
        std::set<Cell> out;
        for (int r = 0; r < CGameLayer::ROWS; ++r)
            for (int c = 0; c < CGameLayer::COLUMNS; ++c)
                if (!m_layer->getPanda(r, c)) out.insert(Cell(r, c));
        return out;
    }

    int bolts() const {
        int n = 0;
        // Bolts are children of the layer itself, not of the board node that holds the pieces.
        for (bamboo::Node* child : m_layer->getChildren())
            if (dynamic_cast<CLightning*>(child)) ++n;
        return n;
    }

    // Steps until the board's block counter is back to 0 (at most `seconds`).
    void stepUntilUnblocked(float seconds) {
        // Counts 60 steps to a second, so 2.0 allows at most 120. Running out of steps is not
        // reported here; a test that depends on the end must check m_iBlockCount itself.
        for (int i = 0; i < static_cast<int>(seconds * 60) && m_layer->m_iBlockCount > 0; ++i) step();
    }

    int m_startScore = 0;
};

// ---- light ----

struct RingCase {
    // One light and the neighbours it must hit. The list leaves out the light's own cell, because
    // its size also gives the expected score.
    const char* name;
    Cell light;
    std::vector<Cell> hit;
};

class LightRingTest : public SpecialTest, public ::testing::WithParamInterface<RingCase> {};

// No frame is stepped between explode() and the checks, so the ring must be empty and paid when
// the call returns. The light's own cell empties without points: the corner case empties four
// cells but pays 3 * 200 = 600.
TEST_P(LightRingTest, BlowsUpItsNeighboursAtOnce) {
    const RingCase& c = GetParam();
    CPanda* light = replace(c.light.first, c.light.second, 0, CPanda::VARIANT_LIGHT);
    light->explode();
    std::set<Cell> expected(c.hit.begin(), c.hit.end());
    expected.insert(c.light);
    EXPECT_EQ(emptied(), expected);
    EXPECT_EQ(score(), 200 * static_cast<int>(c.hit.size()));
    EXPECT_EQ(m_layer->m_iBlockCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, LightRingTest,
    ::testing::Values(
        RingCase{"corner", {0, 0}, {{0, 1}, {1, 0}, {1, 1}}},
        RingCase{"bottom_edge", {8, 6}, {{8, 5}, {7, 5}, {7, 6}}},
        RingCase{"middle", {4, 3}, {{4, 2}, {4, 4}, {3, 2}, {3, 3}, {3, 4}, {5, 2}, {5, 3}, {5, 4}}}),
    [](const ::testing::TestParamInfo<RingCase>& info) { return std::string(info.param.name); });

TEST_F(SpecialTest, LightsChainInTheSameFrame) {
    replace(4, 4, 1, CPanda::VARIANT_LIGHT);
    CPanda* first = replace(4, 3, 0, CPanda::VARIANT_LIGHT);
    first->explode();
    std::set<Cell> expected;
    // The two rings together cover rows 3 to 5 and columns 2 to 5, twelve cells. The first ring
    // hits eight pieces and the second adds only column 5's three, so cells in both rings are paid
    // once.
    for (int r = 3; r <= 5; ++r)
        for (int c = 2; c <= 5; ++c) expected.insert(Cell(r, c));
    EXPECT_EQ(emptied(), expected);
    // Eleven pieces hit (the second light among them); the first light had no points of its own.
    EXPECT_EQ(score(), 11 * 200);
}

TEST_F(SpecialTest, ALightHittingALockedPieceOnlyBreaksItsLock) {
    CPanda* locked = replace(4, 4, 1, CPanda::VARIANT_LOCK);
    replace(4, 3, 0, CPanda::VARIANT_LIGHT)->explode();
    ASSERT_EQ(m_layer->getPanda(4, 4), locked);
    EXPECT_EQ(locked->getVariant(), CPanda::VARIANT_NONE);
    EXPECT_EQ(locked->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_EQ(locked->getChildByTag(CPanda::TAG_LOCK), nullptr);
    // Breaking the lock pays like a destroyed piece: seven neighbours go, the locked one stays,
    // and all eight score.
    EXPECT_EQ(score(), 8 * 200);
}

// ---- lightning ----

TEST_F(SpecialTest, LightningStrikesItsRowAndColumnButNotPendingOrMovingPieces) {
    // Two pieces waiting to be cleared lie in the struck row and a falling one in the struck
    // column. The strike must pass over all three without changing or removing them.
    CPanda* pending1 = m_layer->getPanda(4, 0);
    CPanda* pending2 = m_layer->getPanda(4, 1);
    CPanda* moving = m_layer->getPanda(2, 3);
    pending1->setStatus(CPanda::STATUS_CLEARING);
    pending2->setStatus(CPanda::STATUS_MATCHED);
    moving->setStatus(CPanda::STATUS_FALL);
    CPanda* other = m_layer->getPanda(3, 2);
    CPanda* lightning = replace(4, 3, 2, CPanda::VARIANT_LIGHTNING);
    lightning->explode();

    std::set<Cell> struck;
    // Struck pieces are only marked at first and keep their grid cells, so they are found by
    // status. The lightning's own cell is empty at once and is therefore not in this set.
    for (int r = 0; r < CGameLayer::ROWS; ++r)
        for (int c = 0; c < CGameLayer::COLUMNS; ++c) {
            CPanda* p = m_layer->getPanda(r, c);
            if (p && p->getStatus() == CPanda::STATUS_LIGHTNING) struck.insert(Cell(r, c));
        }
    // Four cells remain of row 4 and seven of column 3 once the lightning and the three immune
    // pieces are taken out: eleven in all.
    std::set<Cell> expected = {{4, 2}, {4, 4}, {4, 5}, {4, 6}, {0, 3}, {1, 3},
                               {3, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}};
    EXPECT_EQ(struck, expected);
    EXPECT_EQ(m_layer->getPanda(4, 3), nullptr);
    EXPECT_EQ(other->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_EQ(bolts(), 2);
    // Each of the two bolts holds one block on the board.
    EXPECT_EQ(m_layer->m_iBlockCount, 2);

    // Just past the half second after which struck pieces go off. The lightning's own cell joins
    // the empty ones but earns nothing, so twelve cells are empty and eleven are paid.
    stepFor(0.55f);
    expected.insert(Cell(4, 3));
    EXPECT_EQ(emptied(), expected);
    EXPECT_EQ(score(), 11 * 200);
    EXPECT_EQ(m_layer->getPanda(4, 0), pending1);
    EXPECT_EQ(m_layer->getPanda(4, 1), pending2);
    EXPECT_EQ(m_layer->getPanda(2, 3), moving);

    stepFor(0.4f);  // 0.95 s: the bolts still hold the board
    EXPECT_EQ(bolts(), 2);
    EXPECT_EQ(m_layer->m_iBlockCount, 2);
    // Now 1.05 s after the blast: the bolts last about a second, well beyond the pieces they
    // struck, and release their blocks when they go.
    stepFor(0.1f);
    EXPECT_EQ(bolts(), 0);
    EXPECT_EQ(m_layer->m_iBlockCount, 0);
}

TEST_F(SpecialTest, BoltsLieOnTheStruckRowAndColumn) {
    replace(2, 5, 0, CPanda::VARIANT_LIGHTNING)->explode();
    CLightning* across = nullptr;
    CLightning* down = nullptr;
    // The conditional picks which of the two pointers receives the bolt, by its direction.
    for (bamboo::Node* child : m_layer->getChildren())
        if (auto* bolt = dynamic_cast<CLightning*>(child))
            (bolt->m_dir == CLightning::DIR_HORIZONTAL ? across : down) = bolt;
    ASSERT_NE(across, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(across->m_iRow, 2);
    EXPECT_EQ(down->m_iCol, 5);
    EXPECT_EQ(across->getLocalZOrder(), 99);
    EXPECT_FLOAT_EQ(across->getPositionY(), m_layer->cellCenter(2, 0).y);
    EXPECT_FLOAT_EQ(down->getPositionX(), m_layer->cellCenter(0, 5).x);
    // Half of the nine rows is 4.5 cell heights, so the vertical bolt is centred on the whole
    // column, not on the lightning's row.
    EXPECT_FLOAT_EQ(down->getPositionY(), m_layer->m_fOriginY + 4.5f * m_layer->m_fCellH);
    // Mid-pulse the horizontal bolt is squeezed only across its row.
    stepFor(0.2f);
    EXPECT_NEAR(across->getScaleY(), 0.6f * CConstants::SCALE_Y, 0.02f);
    EXPECT_FLOAT_EQ(across->getScaleX(), CConstants::SCALE_X);
    EXPECT_NEAR(down->getScaleX(), 0.6f * CConstants::SCALE_X, 0.02f);
}

TEST_F(SpecialTest, ASpecialStruckByLightningGoesOffHalfASecondLater) {
    CPanda* light = replace(4, 6, 0, CPanda::VARIANT_LIGHT);
    replace(4, 3, 2, CPanda::VARIANT_LIGHTNING)->explode();
    stepFor(0.4f);
    ASSERT_EQ(m_layer->getPanda(4, 6), light);
    EXPECT_EQ(light->getStatus(), CPanda::STATUS_LIGHTNING);
    // Cell (3,5) is in the light's ring but on neither line of the strike, so it shows whether the
    // light has gone off yet.
    EXPECT_NE(m_layer->getPanda(3, 5), nullptr);
    stepFor(0.2f);
    // The light's ring went with it: cells off the lightning's lines are empty too.
    EXPECT_EQ(m_layer->getPanda(4, 6), nullptr);
    EXPECT_EQ(m_layer->getPanda(3, 5), nullptr);
    EXPECT_EQ(m_layer->getPanda(5, 6), nullptr);
    // Two rows above the light and outside column 3, so neither blast reaches it.
    EXPECT_NE(m_layer->getPanda(2, 6), nullptr);
}

// Unlike a light, which spends its hit on the lock, lightning removes the locked piece itself.
TEST_F(SpecialTest, LightningTakesLockedPiecesAway) {
    replace(4, 5, 1, CPanda::VARIANT_LOCK);
    replace(4, 3, 2, CPanda::VARIANT_LIGHTNING)->explode();
    stepFor(0.6f);
    EXPECT_EQ(m_layer->getPanda(4, 5), nullptr);
}

// ---- fire ----

TEST_F(SpecialTest, AFireInTheBottomRowBurstsIntoItsSidesAndDiagonalsOnly) {
    CPanda* fire = replace(8, 3, 0, CPanda::VARIANT_FIRE);
    // The fire leaves its parent when it is done; the extra reference keeps it valid for the
    // getParent() check after that.
    fire->retain();
    fire->explode();
    EXPECT_EQ(fire->getStatus(), CPanda::STATUS_FIRE);
    // The fire gives up its grid cell at once, but its node stays on the board node to fall, and
    // it holds one block until it bursts.
    EXPECT_EQ(m_layer->getPanda(8, 3), nullptr);
    EXPECT_EQ(fire->getParent(), m_layer->m_pBoardNode);
    EXPECT_EQ(m_layer->m_iBlockCount, 1);
    // Sinking the rest of its own cell burns nothing.
    stepFor(0.3f);
    EXPECT_EQ(score(), 0);

    stepUntilUnblocked(2.0f);
    ASSERT_EQ(m_layer->m_iBlockCount, 0);
    EXPECT_EQ(fire->getParent(), nullptr);
    fire->release();
    // The cell straight above, (7,3), is left out on purpose: the burst goes sideways and
    // diagonally upwards only.
    const std::set<Cell> burst = {{8, 2}, {8, 4}, {7, 2}, {7, 4}};
    for (int r = 0; r < CGameLayer::ROWS; ++r)
        for (int c = 0; c < CGameLayer::COLUMNS; ++c) {
            // Burning pieces still occupy their cells at this point, so the burst is read from
            // their status.
            CPanda* p = m_layer->getPanda(r, c);
            if (!p) continue;
            EXPECT_EQ(p->getStatus(), burst.count(Cell(r, c)) ? CPanda::STATUS_BURN : CPanda::STATUS_NORMAL)
                << r << "," << c;
        }
    // Burnt pieces score when they go, a second later.
    EXPECT_EQ(score(), 0);
    stepFor(1.05f);
    EXPECT_EQ(score(), 4 * 200);
    std::set<Cell> expected = burst;
    expected.insert(Cell(8, 3));
    EXPECT_EQ(emptied(), expected);
}

TEST_F(SpecialTest, AFireBurnsDownItsColumnThenBursts) {
    replace(0, 3, 0, CPanda::VARIANT_FIRE)->explode();
    stepUntilUnblocked(5.0f);
    ASSERT_EQ(m_layer->m_iBlockCount, 0);
    stepFor(1.05f);
    std::set<Cell> expected = {{8, 2}, {8, 4}, {7, 2}, {7, 4}};
    for (int r = 0; r < CGameLayer::ROWS; ++r) expected.insert(Cell(r, 3));
    EXPECT_EQ(emptied(), expected);
    // Eight pieces below the fire in its column plus four from the burst make 12 * 200 = 2400.
    // Thirteen cells are empty, as the fire's own cell is not paid.
    EXPECT_EQ(score(), 12 * 200);
}

TEST_F(SpecialTest, ABurntSpecialGoesOffOneSecondLater) {
    CPanda* light = replace(8, 4, 1, CPanda::VARIANT_LIGHT);
    replace(8, 3, 0, CPanda::VARIANT_FIRE)->explode();
    stepUntilUnblocked(2.0f);
    ASSERT_EQ(light->getStatus(), CPanda::STATUS_BURN);
    stepFor(0.9f);
    EXPECT_EQ(m_layer->getPanda(8, 4), light);
    // Cell (7,5) is not among the burst's four cells, so only the light's ring can empty it.
    EXPECT_NE(m_layer->getPanda(7, 5), nullptr);
    stepFor(0.15f);
    EXPECT_EQ(m_layer->getPanda(8, 4), nullptr);
    EXPECT_EQ(m_layer->getPanda(7, 5), nullptr);  // the light's ring
}

// ---- black hole ----

TEST_F(SpecialTest, ABlackHolePullsInAboutNineInTenAndHoldsTheBoardForTwoAndAHalfSeconds) {
    CPanda* hole = replace(4, 3, 0, CPanda::VARIANT_BLACKHOLE);
    CPanda* pending = m_layer->getPanda(0, 0);
    pending->setStatus(CPanda::STATUS_CLEARING);
    // Pulled pieces leave the grid immediately while their nodes travel on towards the hole, so
    // the node count is kept to check later that they were removed.
    const int before = m_layer->m_pBoardNode->getChildrenCount();
    hole->explode();
    EXPECT_EQ(hole->getStatus(), CPanda::STATUS_BLACKHOLE);
    // The hole and the pending piece both stay in the grid, so the difference counts pulled pieces
    // alone. They are paid now, before they arrive.
    const int pulled = CGameLayer::CELLS - m_layer->countPandas();
    // 61 candidates at 0.9 each: far outside [48, 61] only with a broken draw.
    EXPECT_GE(pulled, 48);
    EXPECT_LE(pulled, 61);
    EXPECT_EQ(score(), 200 * pulled);
    EXPECT_EQ(m_layer->getPanda(0, 0), pending);
    EXPECT_EQ(m_layer->getPanda(4, 3), hole);
    for (int i = 0; i < CGameLayer::CELLS; ++i) {
        CPanda* p = m_layer->m_ppBoard[i];
        if (p && p != hole && p != pending) {
            EXPECT_EQ(p->getStatus(), CPanda::STATUS_NORMAL);
        }
    }
    EXPECT_EQ(m_layer->m_iBlockCount, 1);

    stepFor(2.1f);  // every pulled piece has arrived and gone
    EXPECT_LE(static_cast<int>(m_layer->m_pBoardNode->getChildrenCount()), before - pulled);
    EXPECT_EQ(m_layer->getPanda(4, 3), hole);
    // Brings the time to 2.55 s, just past the hole's own end, when it leaves its cell and
    // releases the board.
    stepFor(0.45f);
    EXPECT_EQ(m_layer->getPanda(4, 3), nullptr);
    EXPECT_EQ(m_layer->m_iBlockCount, 0);
}

TEST_F(SpecialTest, ABlackHoleDrawsOncePerCandidateRowByRow) {
    CPanda* hole = replace(4, 3, 0, CPanda::VARIANT_BLACKHOLE);
    m_layer->getPanda(2, 2)->setStatus(CPanda::STATUS_RISE);  // immune: no draw
    srand48(20261222);
    std::vector<bool> spared;
    // lrand48() yields values from 0 up to 2^31 - 1, so the division gives a fraction below 1, and
    // a fraction under 0.1 spares the piece. The loop foretells the 61 draws for 63 cells less the
    // hole and the rising piece.
    for (int i = 0; i < CGameLayer::CELLS - 2; ++i) spared.push_back(lrand48() / 2147483648.0 < 0.1);
    const long next = lrand48();
    srand48(20261222);
    m_layer->doByVariantExplode7(hole);
    // The 62nd value must come next: a draw too many or too few in the pull would shift the
    // sequence.
    EXPECT_EQ(lrand48(), next);
    size_t k = 0;
    for (int i = 0; i < CGameLayer::CELLS; ++i) {
        // Cells 31 and 16 took no draw, so k falls behind i: cell 17 uses draw 16 and cell 32 uses
        // draw 30.
        if (i == 4 * 7 + 3 || i == 2 * 7 + 2) continue;
        EXPECT_EQ(m_layer->m_ppBoard[i] != nullptr, static_cast<bool>(spared[k])) << "cell " << i;
        ++k;
    }
}

TEST_F(SpecialTest, AnActiveBlackHoleIsNotSetOffAgainByLightning) {
    CPanda* hole = replace(4, 0, 0, CPanda::VARIANT_BLACKHOLE);
    hole->explode();
    replace(4, 6, 2, CPanda::VARIANT_LIGHTNING)->explode();
    EXPECT_EQ(hole->getStatus(), CPanda::STATUS_BLACKHOLE);
    // What the hole spared off the lightning's lines is still there after the strike went off:
    // the hole did not pull a second time.
    std::vector<CPanda*> spared;
    // Row 4 and column 6 are the lightning's lines and are left out, since it may empty them
    // itself.
    for (int r = 0; r < CGameLayer::ROWS; ++r)
        for (int c = 0; c < 6; ++c)
            if (r != 4 && m_layer->getPanda(r, c)) spared.push_back(m_layer->getPanda(r, c));
    stepFor(0.6f);
    EXPECT_EQ(hole->getStatus(), CPanda::STATUS_BLACKHOLE);
    for (CPanda* p : spared) {
        // The cell is worked out from where the piece now stands, so a piece that was pulled or
        // moved would fail the comparison.
        int r = m_layer->rowOf(p->getPositionY()), c = m_layer->columnOf(p->getPositionX());
        EXPECT_EQ(m_layer->getPanda(r, c), p);
    }
    stepFor(2.0f);
    EXPECT_EQ(m_layer->getPanda(4, 0), nullptr);
    EXPECT_EQ(m_layer->m_iBlockCount, 0);
}

TEST_F(SpecialTest, AFireFallingThroughAnActiveBlackHoleSparesItAndWhatItSpares) {
    CPanda* hole = replace(6, 3, 0, CPanda::VARIANT_BLACKHOLE);
    CPanda* pending = m_layer->getPanda(4, 3);
    pending->setStatus(CPanda::STATUS_MATCHED);
    hole->explode();
    ASSERT_EQ(hole->getStatus(), CPanda::STATUS_BLACKHOLE);
    // These are points, not pieces; the fire's earnings are added to them at the end.
    const int pulled = score();
    // What the fire may burn: the spared pieces of its column and of the burst's cells.
    CPanda* fire = replace(2, 3, 0, CPanda::VARIANT_FIRE);
    // How many pieces the pull spared is random, so the expected score is counted from the board
    // before the fire starts. The hole and the matched piece are excluded because the fire must
    // pass them by.
    int burnable = 0;
    for (int r = 3; r < CGameLayer::ROWS; ++r) {
        CPanda* p = m_layer->getPanda(r, 3);
        if (p && p != hole && p != pending) ++burnable;
    }
    for (const Cell& c : std::vector<Cell>{{8, 2}, {8, 4}, {7, 2}, {7, 4}})
        if (m_layer->getPanda(c.first, c.second)) ++burnable;
    fire->retain();
    fire->explode();
    // Positions grow upwards, so one cell height less is the centre of the row under the hole.
    // Once there, the fire has crossed both the matched piece and the hole.
    const float below = hole->getPositionY() - m_layer->m_fCellH;
    for (int i = 0; i < 600 && fire->getParent() && fire->getPositionY() > below; ++i) step();
    ASSERT_LE(fire->getPositionY(), below);
    fire->release();
    EXPECT_EQ(hole->getStatus(), CPanda::STATUS_BLACKHOLE);
    EXPECT_EQ(pending->getStatus(), CPanda::STATUS_MATCHED);

    // The fire and the hole share the block counter, so this waits for both; the further second
    // lets the last burnt pieces go and score.
    stepUntilUnblocked(3.0f);
    stepFor(1.05f);
    EXPECT_EQ(m_layer->getPanda(6, 3), nullptr);
    EXPECT_EQ(m_layer->getPanda(4, 3), pending);
    // Every burnt piece once; the hole's pull is not paid a second time.
    EXPECT_EQ(score(), pulled + 200 * burnable);
}

// ---- the dragged piece ----

struct DragCase {
    const char* name;
    int variant;
    Cell special;
    Cell held;
};

class BlastDragTest : public SpecialTest, public ::testing::WithParamInterface<DragCase> {};

// Each case puts the held piece in reach of one kind of blast: a light's ring, a struck row, a
// fire's path, a fire's burst and a hole's pull. The layer must drop its drag pointer, whether the
// hole pulls the piece or spares it.
TEST_P(BlastDragTest, APieceHitWhileDraggedIsLetGo) {
    const DragCase& c = GetParam();
    CPanda* held = m_layer->getPanda(c.held.first, c.held.second);
    held->setStatus(CPanda::STATUS_DRAG);
    m_layer->m_pDragPanda = held;
    replace(c.special.first, c.special.second, 0, c.variant)->explode();
    stepUntilUnblocked(3.0f);
    EXPECT_EQ(m_layer->m_pDragPanda, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Blasts, BlastDragTest,
                         ::testing::Values(DragCase{"light", CPanda::VARIANT_LIGHT, {4, 3}, {3, 4}},
                                           DragCase{"lightning", CPanda::VARIANT_LIGHTNING, {4, 3}, {4, 6}},
                                           DragCase{"fire_fall", CPanda::VARIANT_FIRE, {0, 3}, {5, 3}},
                                           DragCase{"fire_burst", CPanda::VARIANT_FIRE, {8, 3}, {7, 4}},
                                           DragCase{"blackhole", CPanda::VARIANT_BLACKHOLE, {4, 3}, {0, 6}}),
                         [](const ::testing::TestParamInfo<DragCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SpecialTest, AHeldPieceThatTheHoleSparesIsBackAtRestInItsCell) {
    // A seed whose first draw spares the first piece in the walk.
    long seed = 1;
    // About one seed in ten qualifies, so the search ends quickly. Cell (0,0) is the first one the
    // pull walks over, so the first draw decides the held piece's fate.
    for (;; ++seed) {
        srand48(seed);
        if (lrand48() / 2147483648.0 < 0.1) break;
    }
    CPanda* held = m_layer->getPanda(0, 0);
    held->setStatus(CPanda::STATUS_DRAG);
    held->setPosition(held->getPosition() + bamboo::Vec2(9, -7));  // off-centre under the finger
    m_layer->m_pDragPanda = held;
    CPanda* hole = replace(4, 3, 0, CPanda::VARIANT_BLACKHOLE);
    // Seeded again right before the pull, so that its first draw is the one found above whatever
    // was drawn since.
    srand48(seed);
    m_layer->doByVariantExplode7(hole);
    EXPECT_EQ(m_layer->m_pDragPanda, nullptr);
    ASSERT_EQ(m_layer->getPanda(0, 0), held);
    EXPECT_EQ(held->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_EQ(held->getPosition(), m_layer->cellCenter(0, 0));
}

// ---- bad input ----

TEST_F(SpecialTest, NullAndOffGridPiecesAndLinesAreIgnored) {
    m_layer->doByVariantExplode4(nullptr);
    m_layer->doByVariantExplode5(nullptr);
    m_layer->doByVariantExplode6(nullptr);
    m_layer->doByVariantExplode7(nullptr);
    m_layer->doExplode4(nullptr);
    CPanda* stray = m_layer->newPanda(0, CPanda::VARIANT_LIGHT);
    // Three cell widths left of the board and 500 units below its origin, so the position maps to
    // no cell. The stray is never put in the grid, which is why the piece count stays at 63.
    stray->setPosition(m_layer->m_fOriginX - 3 * m_layer->m_fCellW, m_layer->m_fOriginY - 500);
    m_layer->m_pBoardNode->addChild(stray, 100);
    m_layer->doByVariantExplode4(stray);
    m_layer->doByVariantExplode5(stray);
    m_layer->doByVariantExplode6(stray);
    m_layer->doByVariantExplode7(stray);
    // Valid rows are 0 to 8, columns 0 to 6 and directions 0 and 1; these calls go just past one
    // limit at a time.
    m_layer->doExplode6(9, 0, 0);
    m_layer->doExplode6(-1, 0, 0);
    m_layer->doExplode6(0, 7, 1);
    m_layer->doExplode6(0, 0, 2);
    EXPECT_EQ(m_layer->countPandas(), CGameLayer::CELLS);
    EXPECT_EQ(bolts(), 0);
    EXPECT_EQ(m_layer->m_iBlockCount, 0);
    EXPECT_EQ(score(), 0);
    for (int i = 0; i < CGameLayer::CELLS; ++i)
        EXPECT_EQ(m_layer->m_ppBoard[i]->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_EQ(CLightning::create(static_cast<CLightning::Dir>(2)), nullptr);
    // A refused bolt must not take a block, or nothing would ever release it.
    EXPECT_EQ(m_layer->m_iBlockCount, 0);
}

}  // namespace
