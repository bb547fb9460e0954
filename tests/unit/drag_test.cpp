// Dragging through the real touch path on a running board: which pieces can be picked up (and
// which still answer with their sound), following the finger through empty cells, fast moves
// over occupied cells, release and fall, the one-finger rule, refused touches, one event per
// frame, and a lift followed by a new touch before the frame step.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "board_play_fixture.h"

using bamboo::InputEvent;

namespace {

// ---- picking up ----

struct PickCase {
    const char* name;
    std::vector<std::string> rows;
    int row, column;
    CPanda::Status status;  // given to the touched piece first
    bool picked;
    bool sounds;
};

class PickUp : public BoardPlayTest, public ::testing::WithParamInterface<PickCase> {};

const PickCase kPickCases[] = {
    {"FreeOnTop",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "...c..."},
     8,
     3,
     CPanda::STATUS_NORMAL,
     true,
     true},
    {"CoveredButFreeBeside",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", "...m...", "..bc..."},
     8,
     3,
     CPanda::STATUS_NORMAL,
     true,
     true},
    {"Buried",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", "...m...", "..bcr.."},
     8,
     3,
     CPanda::STATUS_NORMAL,
     false,
     true},
    {"ColumnZeroCoveredWithARightNeighbour",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", "m......", "cb....."},
     8,
     0,
     CPanda::STATUS_NORMAL,
     false,
     true},
    {"ColumnSixCoveredWithALeftNeighbour",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", "......m", ".....bc"},
     8,
     6,
     CPanda::STATUS_NORMAL,
     false,
     true},
    {"ColumnSixCoveredWithNoLeftNeighbour",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", "......m", "......c"},
     8,
     6,
     CPanda::STATUS_NORMAL,
     true,
     true},
    {"Locked",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "...C..."},
     8,
     3,
     CPanda::STATUS_NORMAL,
     false,
     true},
    {"Moving",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "...c..."},
     8,
     3,
     CPanda::STATUS_RISE,
     false,
     true},
    {"Shaking",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "...c..."},
     8,
     3,
     CPanda::STATUS_CLEARING,
     false,
     true},
};

TEST_P(PickUp, OnlyFreeRestingUnlockedPiecesAreTaken) {
    const PickCase& c = GetParam();
    setBoard(c.rows);
    CPanda* p = m_layer->getPanda(c.row, c.column);
    p->setStatus(c.status);
    touchCell(InputEvent::TouchBegan, c.row, c.column);
    step(1);
    EXPECT_EQ(m_layer->m_pDragPanda == p, c.picked);
    EXPECT_EQ(p->getStatus(), c.picked ? CPanda::STATUS_DRAG : c.status);
    EXPECT_EQ(effectCount("bird3.mp3"), c.sounds ? 1 : 0);  // the cat's voice
}

INSTANTIATE_TEST_SUITE_P(Pieces, PickUp, ::testing::ValuesIn(kPickCases),
                         [](const ::testing::TestParamInfo<PickCase>& i) {
                             return std::string(i.param.name);
                         });

class Drag : public BoardPlayTest {};

TEST_F(Drag, ABuriedPieceCanBeTakenOnceASideNeighbourIsGone) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", "...m...", "..bcr.."});
    EXPECT_FALSE(m_layer->checkCanDrag(8, 3));
    m_layer->removePanda(m_layer->getPanda(8, 4));
    EXPECT_TRUE(m_layer->checkCanDrag(8, 3));
}

// ---- moving and releasing ----

TEST_F(Drag, UpOverEmptySpaceAndAcrossThenFallsWhereReleased) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "pm....."});
    CPanda* p = m_layer->getPanda(8, 0);
    drag({{8, 0}, {7, 0}, {6, 0}, {5, 0}, {5, 1}, {5, 2}, {5, 3}}, 0);
    // Released in the air: it sits on the cell's centre and starts to fall.
    EXPECT_EQ(m_layer->m_pDragPanda, nullptr);
    step(60);
    EXPECT_EQ(board()[8], ".m.p...");
    EXPECT_EQ(m_layer->getPanda(8, 3), p);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_EQ(p->getPosition(), m_layer->cellCenter(8, 3));
}

TEST_F(Drag, ThePieceFollowsTheFingerOffCentreInsideEmptyCells) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "p......"});
    CPanda* p = m_layer->getPanda(8, 0);
    touchCell(InputEvent::TouchBegan, 8, 0);
    step(1);
    const bamboo::Vec2 off = m_layer->cellCenter(6, 2) + bamboo::Vec2(10, -7);
    touch(InputEvent::TouchMoved, off);
    step(1);
    EXPECT_EQ(p->getPosition(), off);
    EXPECT_EQ(m_layer->getPanda(6, 2), p);
    EXPECT_EQ(m_layer->getPanda(8, 0), nullptr);
    // A dragged piece does not fall, however long it is held.
    step(30);
    EXPECT_EQ(m_layer->getPanda(6, 2), p);
    // Beyond the right edge and above the board the finger still steers it, clamped.
    touch(InputEvent::TouchMoved, bamboo::Vec2(m_layer->m_fRightX + 40, m_layer->m_fTopY + 40));
    step(1);
    EXPECT_EQ(p->getPosition(), m_layer->cellCenter(0, 6));
    EXPECT_EQ(m_layer->getPanda(0, 6), p);
}

struct FastMove {
    const char* name;
    std::string row8;
    int from, to;          // columns of the piece and of the finger (row 8)
    std::string expected;  // row 8 once released
};

class FastMoves : public BoardPlayTest, public ::testing::WithParamInterface<FastMove> {};

const FastMove kFastMoves[] = {
    // To the right the piece jumps to the free cell nearest the finger.
    {"RightOverOccupied", "pm.c.c.", 0, 3, ".mpc.c."},
    {"RightNearestToTheFinger", "pm..c..", 0, 4, ".m.pc.."},
    // To the left it stays where it was.
    {"LeftOverOccupied", ".c.mp..", 4, 1, ".c.mp.."},
    // A finger that lands on an empty cell carries the piece straight there.
    {"JumpIntoAnEmptyCell", "pmc....", 0, 5, ".mc..p."},
};

TEST_P(FastMoves, OverOccupiedCellsInOneFrame) {
    const FastMove& c = GetParam();
    std::vector<std::string> rows(8, ".......");
    rows.push_back(c.row8);
    setBoard(rows);
    drag({{8, c.from}, {8, c.to}});
    EXPECT_EQ(board()[8], c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, FastMoves, ::testing::ValuesIn(kFastMoves),
                         [](const ::testing::TestParamInfo<FastMove>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(Drag, DiagonalMovesWalkBackFromTheFingerToTheFirstFreeCell) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", "....mb.", "...cbm.", "p..cmb."});
    CPanda* p = m_layer->getPanda(8, 0);
    touchCell(InputEvent::TouchBegan, 8, 0);
    step(1);
    // Up and right onto (6,5): (6,5) taken, then (7,4) taken, then (8,3) taken, then (8,2) free.
    touchCell(InputEvent::TouchMoved, 6, 5);
    step(1);
    EXPECT_EQ(m_layer->getPanda(8, 2), p);
    EXPECT_EQ(p->getPosition(), m_layer->cellCenter(8, 2));
}

// ---- fingers and events ----

TEST_F(Drag, ASecondFingerIsIgnoredWhileTheFirstDrags) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "p.....c"});
    CPanda* p = m_layer->getPanda(8, 0);
    touchCell(InputEvent::TouchBegan, 8, 0, 0);
    step(1);
    touchCell(InputEvent::TouchBegan, 8, 6, 1);
    step(1);
    touchCell(InputEvent::TouchMoved, 7, 6, 1);
    touchCell(InputEvent::TouchEnded, 7, 6, 1);
    step(1);
    EXPECT_EQ(m_layer->m_pDragPanda, p);
    touchCell(InputEvent::TouchMoved, 8, 2, 0);
    step(1);
    touchCell(InputEvent::TouchEnded, 8, 2, 0);
    step(30);
    EXPECT_EQ(board()[8], "..p...c");
}

TEST_F(Drag, OnlyTheLastEventOfAFrameCounts) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "p......"});
    // A tap that begins and ends between two frame steps picks nothing up.
    touchCell(InputEvent::TouchBegan, 8, 0);
    touchCell(InputEvent::TouchEnded, 8, 0);
    step(1);
    EXPECT_EQ(m_layer->m_pDragPanda, nullptr);
    EXPECT_EQ(m_layer->getPanda(8, 0)->getStatus(), CPanda::STATUS_NORMAL);
    // Of two moves in one frame only the second is carried out.
    touchCell(InputEvent::TouchBegan, 8, 0);
    step(1);
    touchCell(InputEvent::TouchMoved, 7, 0);
    touchCell(InputEvent::TouchMoved, 6, 3);
    step(1);
    EXPECT_EQ(m_layer->getPanda(6, 3), m_layer->m_pDragPanda);
    EXPECT_EQ(m_layer->getPanda(7, 0), nullptr);
}

TEST_F(Drag, ALiftAndANewTouchInOneFrameDoNotLeaveThePieceHeld) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "p.....c"});
    CPanda* p = m_layer->getPanda(8, 0);
    CPanda* other = m_layer->getPanda(8, 6);
    touchCell(InputEvent::TouchBegan, 8, 0);
    step(1);
    touchCell(InputEvent::TouchMoved, 6, 2);
    step(1);
    // The lift and the next touch (on another piece) reach the board before one frame step.
    touchCell(InputEvent::TouchEnded, 6, 2);
    touchCell(InputEvent::TouchBegan, 8, 6);
    step(1);
    EXPECT_EQ(m_layer->m_pDragPanda, other);
    EXPECT_NE(p->getStatus(), CPanda::STATUS_DRAG);
    touchCell(InputEvent::TouchEnded, 8, 6);
    step(30);
    EXPECT_EQ(board()[8], "..p...c");
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_NORMAL);
    // Nothing is held any more, so the rise comes as soon as its time is up.
    m_layer->m_fRiseTimer = m_layer->m_fRiseInterval;
    step(1);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_RISE);
}

TEST_F(Drag, ALiftPendingWhenTheGamePausesIsCarriedOutOnResume) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "p......"});
    CPanda* p = m_layer->getPanda(8, 0);
    touchCell(InputEvent::TouchBegan, 8, 0);
    step(1);
    touchCell(InputEvent::TouchMoved, 5, 4);
    step(1);
    touchCell(InputEvent::TouchEnded, 5, 4);
    m_layer->pauseGame();
    touchCell(InputEvent::TouchBegan, 5, 4);
    step(5);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_DRAG);  // paused: nothing happens yet
    m_layer->resumeGame();
    step(60);
    EXPECT_EQ(p->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_EQ(m_layer->getPanda(8, 4), p);
}

struct Refusal {
    const char* name;
    void (*apply)(CGameLayer*);
};

class RefusedTouches : public BoardPlayTest, public ::testing::WithParamInterface<Refusal> {};

const Refusal kRefusals[] = {
    {"Paused", [](CGameLayer* l) { l->pauseGame(); }},
    {"Banned", [](CGameLayer* l) { l->m_bBanTouch = true; }},
};

TEST_P(RefusedTouches, TakeNothingAndSayNothing) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "..c...."});
    GetParam().apply(m_layer);
    touchCell(InputEvent::TouchBegan, 8, 2);
    step(2);
    EXPECT_EQ(m_layer->m_pDragPanda, nullptr);
    EXPECT_EQ(m_layer->m_iTouchID, -1);
    EXPECT_EQ(effectCount("bird3.mp3"), 0);
}

INSTANTIATE_TEST_SUITE_P(States, RefusedTouches, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(Drag, APieceOfAGroupBeingClearedRefusesTheTouch) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "ccc...p"});
    stepFor(1.8f);  // found at 0.2 s, fixed 1.5 s later
    ASSERT_TRUE(m_layer->m_bClearing);
    m_rec->clear();
    touchCell(InputEvent::TouchBegan, 8, 1);
    step(1);
    EXPECT_EQ(m_layer->m_iTouchID, -1);
    EXPECT_EQ(effectCount("bird3.mp3"), 0);
    // Other pieces can still be taken meanwhile.
    touchCell(InputEvent::TouchBegan, 8, 6);
    step(1);
    EXPECT_EQ(m_layer->m_pDragPanda, m_layer->getPanda(8, 6));
}

}  // namespace
