// The board model: cell geometry, grid operations, generation rules, and the rise and drop
// generators with what blocks them.
#include <set>

#include "bamboo/core/Node.h"
#include "board_fixture.h"

using board_test::BoardTest;
using board_test::DT;

namespace {

// Base for the board tests, with a game already running on m_layer. Derived fixtures call this
// SetUp first and adjust level and timers afterwards, so that starting the game does not overwrite
// their settings.
class BoardModelTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        startGame(true);
    }
};

TEST_F(BoardModelTest, GeometryPlacesTheBoardInsideItsFrame) {
    // 590-wide frame centred on 640, board 60 in from its left edge, 98 up.
    EXPECT_FLOAT_EQ(m_layer->m_fOriginX, 85);
    EXPECT_FLOAT_EQ(m_layer->m_fOriginY, 98);
    // Seven columns of 67 end at x = 554, and nine rows of 67 end at y = 701.
    EXPECT_FLOAT_EQ(m_layer->m_fRightX, 85 + 7 * 67);
    EXPECT_FLOAT_EQ(m_layer->m_fTopY, 98 + 9 * 67);
    // This comes to 421. Waiting pieces rest half a cell above 1136 - 421, at y = 748.5, which is
    // just over the board's top edge at 701.
    EXPECT_FLOAT_EQ(m_layer->m_fDropDistance, 1136 - 925 + 210);
    EXPECT_FLOAT_EQ(m_layer->getPositionY(), 88);
}

struct PointCase {
    // Measured upwards from the bottom, while rows are numbered downwards from the top, so a
    // dyCells of 0.5 means row 8.
    float dxCells, dyCells;  // offset from the board's bottom-left corner, in cells
    int row, column;         // expected cell, or -1 for off the grid
};

class PointToCellTest : public BoardModelTest, public ::testing::WithParamInterface<PointCase> {};

TEST_P(PointToCellTest, MapsPointsToCellsTruncatingTowardZero) {
    const PointCase& c = GetParam();
    // Only the expected cell is filled, so a lookup that lands in a neighbouring cell returns null
    // and fails. For points off the grid the board stays empty and null is the right answer.
    CPanda* p = c.row >= 0 ? place(c.row, c.column, 2) : nullptr;
    float x = m_layer->m_fOriginX + c.dxCells * m_layer->m_fCellW;
    float y = m_layer->m_fOriginY + c.dyCells * m_layer->m_fCellH;
    EXPECT_EQ(m_layer->getPandaViaPos(x, y), p);
}

// Offsets are cut to whole cells, then the row is 8 minus the vertical one: 3.2 and 4.9 give
// column 3 and row 8 - 4 = 4. Cutting toward zero turns -0.5 into 0, which is still on the board,
// while -1.5 becomes -1 and is off it.
INSTANTIATE_TEST_SUITE_P(Board, PointToCellTest,
                         ::testing::Values(PointCase{0.5f, 0.5f, 8, 0}, PointCase{6.5f, 8.5f, 0, 6},
                                           PointCase{3.2f, 4.9f, 4, 3},
                                           // Up to one cell left of or below the board still maps in.
                                           PointCase{-0.5f, 0.5f, 8, 0}, PointCase{0.5f, -0.5f, 8, 0},
                                           PointCase{7.5f, 0.5f, -1, -1}, PointCase{0.5f, 9.5f, -1, -1},
                                           PointCase{0.5f, -1.5f, -1, -1}));

TEST_F(BoardModelTest, CheckNeedFallLooksAtTheCellBelow) {
    // Row 8 is the bottom, so this piece has no cell below it and must not fall.
    CPanda* bottom = place(8, 0);
    CPanda* onTop = place(7, 0);
    CPanda* floating = place(5, 1);
    EXPECT_FALSE(m_layer->checkNeedFall(nullptr));
    EXPECT_FALSE(m_layer->checkNeedFall(bottom));
    EXPECT_FALSE(m_layer->checkNeedFall(onTop));
    EXPECT_TRUE(m_layer->checkNeedFall(floating));
    // The piece in the player's hand stays where it is even with an empty cell underneath.
    m_layer->m_pDragPanda = floating;
    EXPECT_FALSE(m_layer->checkNeedFall(floating));
    m_layer->m_pDragPanda = nullptr;

    // Unlike checkNeedFall(), this also moves the piece in the grid, by one row per call.
    EXPECT_TRUE(m_layer->checkNeedFallAndDown(floating));
    EXPECT_EQ(m_layer->getPanda(5, 1), nullptr);
    EXPECT_EQ(m_layer->getPanda(6, 1), floating);
    EXPECT_FALSE(m_layer->checkNeedFallAndDown(onTop));
    EXPECT_EQ(m_layer->getPanda(7, 0), onTop);
}

TEST_F(BoardModelTest, EraseAndRemoveOnlyTakeTheirOwnCell) {
    CPanda* a = place(4, 4, 1);
    CPanda* stranger = m_layer->newPanda(2, 0);
    // The stranger is drawn over cell (4, 4) but is not stored there. A piece is looked up by its
    // position, so without comparing it to the cell's content, erasing it would remove its
    // neighbour.
    stranger->setPosition(m_layer->cellCenter(4, 4));
    m_layer->m_pBoardNode->addChild(stranger);
    EXPECT_FALSE(m_layer->erasePanda(stranger));
    EXPECT_EQ(m_layer->getPanda(4, 4), a);

    CPanda* off = m_layer->newPanda(2, 0);
    // To the right of the last column, so the position maps to no cell at all.
    off->setPosition(m_layer->m_fRightX + 100, m_layer->m_fOriginY);
    EXPECT_FALSE(m_layer->erasePanda(off));
    EXPECT_FALSE(m_layer->erasePanda(nullptr));

    // Counted after the stranger was added, so only the removal below can change the number.
    size_t children = m_layer->m_pBoardNode->getChildrenCount();
    int erased = CGameData::sharedGameData()->m_iErasePandaNum;
    // Removal does three things together: it empties the grid cell, takes the node off the board
    // and adds one to the erased count in the player record.
    EXPECT_TRUE(m_layer->removePanda(a));
    EXPECT_EQ(m_layer->getPanda(4, 4), nullptr);
    EXPECT_EQ(m_layer->m_pBoardNode->getChildrenCount(), children - 1);
    EXPECT_EQ(CGameData::sharedGameData()->m_iErasePandaNum, erased + 1);
}

TEST_F(BoardModelTest, BlockCounterNeverGoesNegativeAndStopsFalling) {
    // A removal too many must stop at 0. At -1, the next addBlockFlag() would only bring the count
    // back to 0 and the board would not be blocked.
    m_layer->removeBlockFlag();
    EXPECT_EQ(m_layer->m_iBlockCount, 0);
    CPanda* p = place(3, 2);
    m_layer->addBlockFlag();
    m_layer->fall();
    EXPECT_EQ(m_layer->getPanda(3, 2), p);
    m_layer->removeBlockFlag();
    m_layer->fall();
    // One call to fall() moves a piece a single row, here from 3 to 4.
    EXPECT_EQ(m_layer->getPanda(4, 2), p);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_FALL);
}

TEST_F(BoardModelTest, FallingPieceKeepsFallingOneCellPerTenthOfASecond) {
    CPanda* p = place(2, 3);
    // Six rows at a tenth of a second each take about 36 frames, so 60 leave time to land and
    // settle.
    for (int i = 0; i < 60; ++i) {
        m_layer->fall();
        step();
    }
    EXPECT_EQ(m_layer->getPanda(8, 3), p);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_FLOAT_EQ(p->getPositionY(), m_layer->cellCenter(8, 3).y);
}

struct GenCase {
    int mode, level, scoreSinceRow;
    bool newBoard;
    // Phase 0 is the rise and 1 the drop. The pieces are the number already on the board.
    int phase, pieces;
    bool expected;
};

// Each case sets the inputs of checkGen() directly, without playing up to the level.
class CheckGenTest : public BoardModelTest, public ::testing::WithParamInterface<GenCase> {};

TEST_P(CheckGenTest, FollowsModeLevelAndFill) {
    const GenCase& c = GetParam();
    // The mode is a static of CConstants and not part of the layer, so it is set once the fixture
    // has started the game.
    CConstants::MODE = c.mode;
    m_layer->m_iLevel = c.level;
    m_layer->m_iScoreSinceRow = c.scoreSinceRow;
    m_layer->m_bNewBoard = c.newBoard;
    m_layer->m_iGenPhase = c.phase;
    // Fills rows from the bottom left: piece 0 goes to (8, 0), piece 7 to (7, 0), and the 60th to
    // (0, 3).
    for (int i = 0; i < c.pieces; ++i) place(8 - i / 7, i % 7);
    EXPECT_EQ(m_layer->checkGen(), c.expected);
}

// Nearly empty means at most 14 pieces, two rows' worth; 15 is too many. The pairs 14 and 15, and
// 299 and 300 points, sit on either side of the two limits. Mode 1 and a new board generate
// however full the board is.
INSTANTIATE_TEST_SUITE_P(
    Board, CheckGenTest,
    ::testing::Values(GenCase{1, 0, 0, false, 0, 60, true},
                      // Early levels without 300 points since the last row: only nearly empty boards.
                      GenCase{0, 0, 0, false, 0, 14, true}, GenCase{0, 0, 0, false, 0, 15, false},
                      GenCase{0, 4, 299, false, 1, 15, false}, GenCase{0, 4, 300, false, 0, 40, true},
                      GenCase{0, 2, 0, true, 0, 40, true},
                      // Levels 5 and 6 rise only when nearly empty, but still drop.
                      GenCase{0, 5, 500, false, 0, 15, false}, GenCase{0, 6, 0, false, 1, 40, true},
                      GenCase{0, 7, 0, false, 0, 40, true},
                      // Level 0's drop needs a nearly empty board too.
                      GenCase{0, 0, 300, false, 1, 15, false}, GenCase{0, 0, 300, false, 1, 14, true}));

struct KindCase {
    // The number of different animals the level may draw, with types running from 0 to kinds - 1.
    int mode, level, kinds;
    double lockChance;
};

class GenInfoTest : public BoardModelTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(GenInfoTest, DrawsTheLevelsAnimalsAndLocks) {
    const KindCase& c = GetParam();
    CConstants::MODE = c.mode;
    m_layer->m_iLevel = c.level;
    std::set<int> seen;
    int locks = 0;
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        // Starts at -1 so that a call which sets no type is caught by the check for the smallest
        // one.
        int type = -1, variant = CPanda::VARIANT_NONE;
        m_layer->genInfoOfPanda(&type, &variant);
        seen.insert(type);
        if (variant == CPanda::VARIANT_LOCK) ++locks;
        ASSERT_TRUE(variant == CPanda::VARIANT_NONE || variant == CPanda::VARIANT_LOCK);
    }
    // Size, smallest and largest together prove that each type from 0 to kinds - 1 was drawn and
    // no other.
    EXPECT_EQ(static_cast<int>(seen.size()), c.kinds);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), c.kinds - 1);
    // With 4000 draws at a chance of 0.2 the standard deviation is about 0.006, so the 0.03 margin
    // leaves room for chance but still tells 0.1 from 0.2.
    EXPECT_NEAR(locks / static_cast<double>(draws), c.lockChance, 0.03);
    // Either result may be left out.
    m_layer->genInfoOfPanda(nullptr, nullptr);
}

// The level pairs mark where the draw changes: a fifth animal at level 6, a sixth at 13 and a
// seventh at 20. Mode 1 uses all seven from level 0.
INSTANTIATE_TEST_SUITE_P(Board, GenInfoTest,
                         ::testing::Values(KindCase{0, 0, 4, 0}, KindCase{0, 5, 4, 0}, KindCase{0, 6, 5, 0},
                                           KindCase{0, 8, 5, 0.1}, KindCase{0, 12, 5, 0.1},
                                           KindCase{0, 13, 6, 0.2}, KindCase{0, 19, 6, 0.2},
                                           KindCase{0, 20, 7, 0.2}, KindCase{1, 0, 7, 0.2}));

TEST_F(BoardModelTest, LowTypesComeUpMoreOftenWithSixKinds) {
    // (int)(r * 10) mod 6: types 0 to 3 twice as likely as 4 and 5.
    m_layer->m_iLevel = 13;
    int counts[7] = {0};
    for (int i = 0; i < 6000; ++i) {
        int type = 0;
        m_layer->genInfoOfPanda(&type, nullptr);
        ++counts[type];
    }
    // Of the ten equally likely digits, 0 and 6 give type 0 but only 4 gives type 4, so about 1200
    // against 600 of 6000 draws are expected. Asking for one and a half times as many, about 900,
    // stays well clear of both.
    EXPECT_GT(counts[0], counts[4] * 3 / 2);
    EXPECT_GT(counts[3], counts[5] * 3 / 2);
}

struct PaceCase {
    int mode, level;
    float rise, drop;
};

class PaceTest : public BoardModelTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(PaceTest, IntervalsFollowTheLevel) {
    const PaceCase& c = GetParam();
    CConstants::MODE = c.mode;
    m_layer->m_iLevel = c.level;
    // The intervals are stored in the layer, so a level set by hand takes effect only after this
    // call.
    m_layer->updateGenInteval();
    EXPECT_FLOAT_EQ(m_layer->m_fRiseInterval, c.rise);
    EXPECT_FLOAT_EQ(m_layer->m_fDropInterval, c.drop);
}

// Each band is checked at its first and last tested level, for example 6 and 9. The drop interval
// shrinks from band to band, but the rise interval grows to 4 seconds at level 10 before it
// shrinks again. Mode 1 ignores the level and uses 3 seconds for both.
INSTANTIATE_TEST_SUITE_P(Board, PaceTest,
                         ::testing::Values(PaceCase{1, 9, 3, 3}, PaceCase{0, -1, 2, 8}, PaceCase{0, 0, 2, 8},
                                           PaceCase{0, 1, 2, 7}, PaceCase{0, 5, 2, 7},
                                           PaceCase{0, 6, 3, 6.5f}, PaceCase{0, 9, 3, 6.5f},
                                           PaceCase{0, 10, 4, 6}, PaceCase{0, 13, 4, 6},
                                           PaceCase{0, 14, 3, 5.5f}, PaceCase{0, 17, 3, 5.5f},
                                           PaceCase{0, 18, 2.5f, 5}, PaceCase{0, 21, 2.5f, 5},
                                           PaceCase{0, 22, 2, 4.5f}, PaceCase{0, 40, 2, 4.5f}));

// A level that always generates, with the rise due.
class RiseTest : public BoardModelTest {
protected:
    // Level 7 generates without needing points or a nearly empty board, so these tests can focus
    // on the movement. Its intervals are 3 seconds for the rise and 6.5 for the drop.
    void SetUp() override {
        BoardModelTest::SetUp();
        m_layer->m_iLevel = 7;
        m_layer->updateGenInteval();
    }
    // Passing the whole interval as elapsed time makes the rise due in a single call.
    bool riseNow() { return m_layer->risePandas(m_layer->m_fRiseInterval); }
};

TEST_F(RiseTest, EmptyColumnsRiseByTheRiseRowsFillingFromTheBottom) {
    // Asks for two rows at once, one more than column 3 has room for.
    m_layer->m_iRiseRows = 2;
    CPanda* old = place(1, 3, 1);
    ASSERT_TRUE(riseNow());
    // Column 3's top piece was in row 1, so it rises only one row; the empty ones two.
    EXPECT_EQ(m_layer->getPanda(0, 3), old);
    EXPECT_EQ(old->getStatus(), CPanda::STATUS_RISE);
    EXPECT_NE(m_layer->getPanda(8, 3), nullptr);
    // Only one new piece came in at the bottom. The gap under the old piece moved up with it and
    // is not filled.
    EXPECT_EQ(m_layer->getPanda(7, 3), nullptr);
    for (int column : {0, 1, 2, 4, 5, 6}) {
        EXPECT_EQ(m_layer->getPanda(6, column), nullptr);
        ASSERT_NE(m_layer->getPanda(7, column), nullptr);
        ASSERT_NE(m_layer->getPanda(8, column), nullptr);
        // New pieces start below the board, in order, and rise into place.
        EXPECT_LT(m_layer->getPanda(8, column)->getPositionY(), m_layer->getPanda(7, column)->getPositionY());
        EXPECT_LT(m_layer->getPanda(7, column)->getPositionY(), m_layer->m_fOriginY);
    }
    // Six columns get two new pieces each, and column 3 holds the old one and one new: 12 + 2 =
    // 14.
    EXPECT_EQ(m_layer->countPandas(), 14);
    // The two-row rise is used up, so the next one is a single row again.
    EXPECT_EQ(m_layer->m_iRiseRows, 1);
    EXPECT_FLOAT_EQ(m_layer->m_fRiseTimer, 0);
    stepFor(0.4f);
    for (int column = 0; column < 7; ++column) {
        CPanda* p = m_layer->getPanda(8, column);
        EXPECT_EQ(p->getStatus(), CPanda::STATUS_NORMAL);
        EXPECT_NEAR(p->getPositionY(), m_layer->cellCenter(8, column).y, 0.01);
    }
    EXPECT_NEAR(old->getPositionY(), m_layer->cellCenter(0, 3).y, 0.01);
}

TEST_F(RiseTest, ColumnsFullToTheTopNeitherRiseNorReceive) {
    // The types alternate down the column, so no two neighbours match.
    for (int row = 0; row < 9; ++row) place(row, 2, row % 2);
    ASSERT_TRUE(riseNow());
    EXPECT_EQ(m_layer->getPanda(0, 2)->getStatus(), CPanda::STATUS_NORMAL);
    // The nine old pieces stay, and each of the other six columns receives one.
    EXPECT_EQ(m_layer->countPandas(), 9 + 6);
}

TEST_F(RiseTest, AFullTopRowRisesNoMore) {
    for (int column = 0; column < 7; ++column) place(0, column, column % 3);
    // Every column is blocked by its top piece, so the call reports that the rise has not taken
    // place.
    EXPECT_FALSE(riseNow());
    EXPECT_EQ(m_layer->countPandas(), 7);
    // The timer stays expired, so the rise is tried again each frame.
    EXPECT_GE(m_layer->m_fRiseTimer, m_layer->m_fRiseInterval);
}

// Things that hold up a rise. Each one alone must be enough, so the test sets a single one per
// case.
enum Blocker { MATCH_PENDING, BLOCK_COUNT, DRAGGING, CLEARING, MOVING_PIECE };

class RiseBlockedTest : public RiseTest, public ::testing::WithParamInterface<Blocker> {};

TEST_P(RiseBlockedTest, WaitsAndRisesInTheFirstFreeFrame) {
    CPanda* p = place(8, 0);
    switch (GetParam()) {
        case MATCH_PENDING: m_layer->m_bMatchPending = true; break;
        case BLOCK_COUNT: m_layer->addBlockFlag(); break;
        case DRAGGING: m_layer->m_pDragPanda = p; break;
        case CLEARING: m_layer->m_bClearing = true; break;
        case MOVING_PIECE: p->setStatus(CPanda::STATUS_FALL); break;
    }
    float interval = m_layer->m_fRiseInterval;
    // Time keeps adding up while the rise is blocked, which is why the timer reads three intervals
    // below.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(m_layer->risePandas(interval));
    EXPECT_EQ(m_layer->countPandas(), 1);
    EXPECT_FLOAT_EQ(m_layer->m_fRiseTimer, 3 * interval);

    // All blockers are released whichever was set; for those not in use this changes nothing, as
    // removeBlockFlag() stops at 0.
    m_layer->m_bMatchPending = false;
    m_layer->removeBlockFlag();
    m_layer->m_pDragPanda = nullptr;
    m_layer->m_bClearing = false;
    p->setStatus(CPanda::STATUS_NORMAL);
    // One frame's time is enough because the timer already ran out during the wait.
    EXPECT_TRUE(m_layer->risePandas(DT));
    // The piece in column 0 moves up and each of the seven columns gets a new one: 1 + 7 = 8.
    EXPECT_EQ(m_layer->countPandas(), 8);
}

INSTANTIATE_TEST_SUITE_P(Board, RiseBlockedTest,
                         ::testing::Values(MATCH_PENDING, BLOCK_COUNT, DRAGGING, CLEARING, MOVING_PIECE));

TEST_F(RiseTest, NoGenerationEndsThePhaseAtOnce) {
    // At level 0 a full enough board without new points generates nothing. The phase must still
    // report that it is finished, or the game would stay in it and never reach the next one.
    m_layer->m_iLevel = 0;
    fillFrom(6);  // 21 pieces, no points since the last row
    EXPECT_TRUE(m_layer->risePandas(100));
    EXPECT_EQ(m_layer->countPandas(), 21);
    EXPECT_TRUE(m_layer->dropPandas(100));
}

class DropTest : public RiseTest {
protected:
    // Runs the drop phase frame by frame (with the piece motions) for `seconds`.
    void dropFor(float seconds) {
        // Adding a half before cutting rounds to the nearest frame, so 3 * DT runs three frames
        // even if the product comes out just below 3.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) {
            m_lastDrop = m_layer->dropPandas(DT);
            step();
            // Stops at the frame that ends the phase, because another call would already begin the
            // next drop and fill the slots again.
            if (m_lastDrop) return;
        }
    }
    bool m_lastDrop = false;
};

TEST_F(DropTest, WaitingRowShowsShakesAndEnters) {
    // Fills rows 7 and 8, so the entering pieces must come to rest in row 6.
    fillFrom(7);
    const float interval = m_layer->m_fDropInterval;  // 6.5 s at level 7
    dropFor(0.5f);
    for (int column = 0; column < 7; ++column) {
        CPanda* p = m_layer->m_ppNextRow[column];
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getStatus(), CPanda::STATUS_DROP);
        // Slid down from above the window to its shelf.
        EXPECT_NEAR(p->getPositionY(), 0.5f * m_layer->m_fCellH + 1136 - m_layer->m_fDropDistance, 0.01);
    }
    // The shake starts at 0.7 of the interval, about 4.55 seconds here. This stops two frames
    // short of it, and the three frames that follow cross the mark.
    dropFor(0.7f * interval - 0.5f - 2 * DT);
    EXPECT_EQ(m_layer->m_ppNextRow[3]->getStatus(), CPanda::STATUS_DROP);
    dropFor(3 * DT);
    EXPECT_EQ(m_layer->m_ppNextRow[3]->getStatus(), CPanda::STATUS_ENTERSHAKE);
    EXPECT_FALSE(m_lastDrop);

    // Remembered now because the slot is cleared on entry; the same object, not a copy, has to
    // turn up in row 0.
    CPanda* entering = m_layer->m_ppNextRow[5];
    dropFor(interval);
    EXPECT_TRUE(m_lastDrop);
    EXPECT_EQ(m_layer->getPanda(0, 5), entering);
    for (int column = 0; column < 7; ++column) EXPECT_EQ(m_layer->m_ppNextRow[column], nullptr);
    EXPECT_FALSE(m_layer->m_bNextRowShown);
    EXPECT_FLOAT_EQ(m_layer->m_fDropTimer, 0);
    // They fall onto the two filled rows.
    for (int i = 0; i < 90; ++i) {
        m_layer->fall();
        step();
    }
    EXPECT_EQ(m_layer->getPanda(6, 5), entering);
    EXPECT_EQ(entering->getStatus(), CPanda::STATUS_NORMAL);
}

TEST_F(DropTest, AWaitingPieceOverAFullColumnStaysAtRestForTheNextDrop) {
    // With column 4 full up to row 0, its waiting piece has nowhere to enter.
    for (int row = 0; row < 9; ++row) place(row, 4, row % 2);
    dropFor(m_layer->m_fDropInterval + 1);
    ASSERT_TRUE(m_lastDrop);
    CPanda* waiting = m_layer->m_ppNextRow[4];
    ASSERT_NE(waiting, nullptr);
    // It was shaking with the rest, and must go back to rest on its shelf when the others enter.
    EXPECT_EQ(waiting->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_NEAR(waiting->getPositionY(), 0.5f * m_layer->m_fCellH + 1136 - m_layer->m_fDropDistance, 0.01);
    for (int column : {0, 1, 2, 3, 5, 6}) EXPECT_EQ(m_layer->m_ppNextRow[column], nullptr);

    // The next drop phase keeps it and fills only the empty slots.
    dropFor(DT);
    EXPECT_EQ(m_layer->m_ppNextRow[4], waiting);
    EXPECT_NE(m_layer->m_ppNextRow[0], nullptr);
}

TEST_F(DropTest, ARowNeverShownGetsHalfTheIntervalToShow) {
    // A held piece blocks the drop phase, so the interval passes without the row ever being shown.
    m_layer->m_pDragPanda = place(8, 0);
    EXPECT_FALSE(m_layer->dropPandas(m_layer->m_fDropInterval + 1));
    m_layer->m_pDragPanda = nullptr;
    EXPECT_FALSE(m_layer->dropPandas(DT));
    // Entering at once would give the player no view of the row, so the expired timer is set back
    // to 3.25 of its 6.5 seconds. The row then appears in the next frame.
    EXPECT_FLOAT_EQ(m_layer->m_fDropTimer, 0.5f * m_layer->m_fDropInterval);
    EXPECT_FALSE(m_layer->m_bNextRowShown);
    EXPECT_FALSE(m_layer->dropPandas(DT));
    EXPECT_TRUE(m_layer->m_bNextRowShown);
}

TEST_F(BoardModelTest, DrawOrderPutsLowerRowsInFront) {
    CPanda* upper = place(2, 1);
    CPanda* lower = place(6, 1);
    step();  // a frame is drawn
    // The order is 100 plus the row, so a piece further down the board is drawn over the one above
    // it.
    EXPECT_EQ(upper->getLocalZOrder(), 102);
    EXPECT_EQ(lower->getLocalZOrder(), 106);
}

}  // namespace
