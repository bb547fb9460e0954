// The frame step: a new game's three rows, the order of its stages, levels and the HUD, the
// warning and end-of-game checks, pause, resume and restart.
#include "Board/CWoodBrickLayer.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemToggle.h"
#include "bamboo/core/ProgressTimer.h"
#include "bamboo/core/Sprite.h"
#include "board_fixture.h"

using board_test::BoardTest;
using board_test::DT;

namespace {

// Looks at direct children only, so a banner nested deeper in the tree would not be counted.
int bannersOn(CGameLayer* layer) {
    int n = 0;
    for (bamboo::Node* child : layer->getChildren())
        if (dynamic_cast<CWoodBrickLayer*>(child)) ++n;
    return n;
}

TEST_F(BoardTest, ANewGameStartsWithThreeRisingRows) {
    startGame(false);
    EXPECT_FALSE(m_layer->m_bNewBoard);
    EXPECT_EQ(m_layer->countPandas(), 21);
    // The 21 pieces are three full rows of seven. Rows count downwards from 0 at the top, so they
    // fill rows 6 to 8 and leave rows 0 to 5 empty.
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 7; ++column) EXPECT_EQ(m_layer->getPanda(row, column), nullptr);
    EXPECT_EQ(m_layer->getPanda(6, 0)->getStatus(), CPanda::STATUS_RISE);
    EXPECT_EQ(m_layer->m_iRiseRows, 1);
    // Levels 1 to 5 start with four animals.
    for (int i = 0; i < CGameLayer::CELLS; ++i)
        if (m_layer->m_ppBoard[i]) {
            EXPECT_LT(m_layer->m_ppBoard[i]->getType(), 4);
        }
    stepFor(0.4f);
    for (int i = 0; i < CGameLayer::CELLS; ++i)
        if (m_layer->m_ppBoard[i]) {
            EXPECT_NE(m_layer->m_ppBoard[i]->getStatus(), CPanda::STATUS_RISE);
        }
    // The level banner comes in at the start of every classic game.
    EXPECT_EQ(bannersOn(m_layer), 1);
    // About 2.5 seconds have passed since the start by now, and the banner must have left the
    // layer by itself.
    stepFor(2.1f);
    EXPECT_EQ(bannersOn(m_layer), 0);
}

// The level banner never covers the HUD's level and score on its way to its rest.
TEST_F(BoardTest, TheLevelBannerLeavesTheHudsLevelAndScoreInSight) {
    startGame(false);
    CWoodBrickLayer* banner = nullptr;
    for (int frame = 0; frame < 130; ++frame) {
        for (bamboo::Node* child : m_layer->getChildren())
            if (auto* b = dynamic_cast<CWoodBrickLayer*>(child)) banner = b;
        if (banner && banner->getParent() == m_layer) {
            const bamboo::Rect box = banner->getBoundingBox();
            EXPECT_FALSE(box.intersectsRect(m_layer->m_pLevelLabel->getBoundingBox())) << "frame " << frame;
            EXPECT_FALSE(box.intersectsRect(m_layer->m_pScoreLabel->getBoundingBox())) << "frame " << frame;
        }
        step();
    }
    // Without this the loop would also pass if no banner had ever appeared, since its checks are
    // skipped while the pointer is null.
    ASSERT_NE(banner, nullptr);
}

TEST_F(BoardTest, AnEndedTouchEndsTheFrameStep) {
    startStillGame();
    CPanda* p = place(2, 3);  // floating: the next fall step would move it
    // The step that handles this value sets it back to -1 and ends before the fall stage, so the
    // floating piece needs a second step to drop from row 2 to row 3.
    m_layer->m_iTouchEvent = 2;
    step();
    EXPECT_EQ(m_layer->getPanda(2, 3), p);
    EXPECT_EQ(m_layer->m_iTouchEvent, -1);
    step();
    EXPECT_EQ(m_layer->getPanda(3, 3), p);
}

TEST_F(BoardTest, APendingPropWaitsForRestAndTakesAWholeFrameStep) {
    startStillGame();
    CPanda* moving = m_layer->getPanda(6, 0);
    // Set by hand: one piece with a falling status is enough for the board to count as moving,
    // which holds the effect back.
    moving->setStatus(CPanda::STATUS_FALL);
    m_layer->m_bPropPending = true;
    m_layer->m_iPropType = 5;  // an effect that changes nothing on the board
    step();                    // a piece is moving: the effect waits
    EXPECT_TRUE(m_layer->m_bPropPending);
    moving->setStatus(CPanda::STATUS_NORMAL);
    step();
    EXPECT_FALSE(m_layer->m_bPropPending);
    EXPECT_EQ(m_layer->m_iPropType, -1);

    CPanda* p = place(2, 3);
    // The type is still -1 from the effect before. The flag alone is enough to use up the frame,
    // and it is cleared again.
    m_layer->m_bPropPending = true;
    step();
    EXPECT_FALSE(m_layer->m_bPropPending);
    EXPECT_EQ(m_layer->getPanda(2, 3), p);  // no fall in that frame
}

// The level is worked out from the total before the points are added. Adding 400 to 3800 still
// judges 3800, and the next addition judges 4200 and moves the level on. The index starts at 0,
// while the label shows it plus one.
TEST_F(BoardTest, LevelsChangeOneAdditionAfterTheThreshold) {
    startStillGame();
    CGameData* data = CGameData::sharedGameData();
    m_layer->addScore(3800);
    m_layer->addScore(400);  // 4200 now, but the level follows the 3800 before it
    EXPECT_EQ(m_layer->m_iLevel, 0);
    EXPECT_EQ(m_layer->m_pLevelLabel->getString(), "1");
    EXPECT_EQ(data->getCacheScore(), 4200);
    EXPECT_EQ(m_layer->m_iScoreSinceRow, 4200);
    m_layer->addScore(200);
    EXPECT_EQ(m_layer->m_iLevel, 1);
    EXPECT_EQ(m_layer->m_pLevelLabel->getString(), "2");
    EXPECT_FLOAT_EQ(m_layer->m_fDropInterval, 7.0f);
    EXPECT_FALSE(m_layer->m_bLevelShown);
    // The level change only clears the shown flag; the next frame step puts up the banner and sets
    // the flag again.
    step();
    EXPECT_TRUE(m_layer->m_bLevelShown);
    EXPECT_EQ(bannersOn(m_layer), 1);
}

TEST_F(BoardTest, ScoreCountsUpOnePointPerFrameAndTheBarFollows) {
    startStillGame();
    m_layer->addScore(2000);
    m_layer->m_iScoreSinceRow = 0;         // keep new rows (and their matches) out of the count
    EXPECT_EQ(m_layer->m_iShownScore, 0);  // snapped to the score before the addition
    step(10);
    EXPECT_EQ(m_layer->m_iShownScore, 10);
    EXPECT_EQ(m_layer->m_pScoreLabel->getString(), "10");
    // 10 of 4000 points is 0 %: the bar stays empty until 40 points are shown.
    EXPECT_FLOAT_EQ(m_layer->m_pProgress->getPercentage(), 0);
    // 70 of 4000 points is 1.75 %, which the bar cuts down to 1.
    step(60);
    EXPECT_EQ(m_layer->m_iShownScore, 70);
    EXPECT_FLOAT_EQ(m_layer->m_pProgress->getPercentage(), 1);
    // Far behind its target, the bar grows by one percent a frame.
    m_layer->m_iShownScore = 2000;
    // The shown score now equals the real one, so the target holds still at 2000 of 4000, or 50 %.
    // Five frames take the bar from 1 to 6.
    step(5);
    EXPECT_FLOAT_EQ(m_layer->m_pProgress->getPercentage(), 6);
    // A level change empties it at once.
    m_layer->m_bLevelShown = false;
    // The limit is 1 rather than 0 because the bar may already grow by a step in the frame that
    // empties it.
    step();
    EXPECT_LE(m_layer->m_pProgress->getPercentage(), 1);
}

// The limit lies at seven full rows of seven: 48 pieces is one short of it, 49 just reaches it.
struct FillCase {
    int pieces;
    bool warns;
};

class WarningTest : public BoardTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(WarningTest, BlinksWithFortyNineOrMorePieces) {
    startStillGame();
    // Lay the board out afresh, bottom up, so nothing can fall.
    m_layer->reset();
    m_layer->m_iLevel = 0;
    const int pieces = GetParam().pieces;
    // Pieces side by side or one above the other get different last values, so no line of equals
    // forms. For i = 9 this is row 7, column 2, value (1 + 2) % 4 = 3.
    for (int i = 0; i < pieces; ++i) place(8 - i / 7, i % 7, (i / 7 + i % 7) % 4);
    EXPECT_EQ(m_layer->checkGameWaring(), GetParam().warns);
    m_layer->m_fWarningTimer = 0;
    // With the timer at zero the check comes round after about two seconds, so this stops just
    // past it.
    stepFor(2.05f);
    EXPECT_EQ(m_layer->m_pWarning->getNumberOfRunningActions() > 0, GetParam().warns);
    if (GetParam().warns) {
        stepFor(0.7f);
        EXPECT_GT(m_layer->m_pWarning->getOpacity(), 200);
        stepFor(0.8f);
        EXPECT_LT(m_layer->m_pWarning->getOpacity(), 10);
    }
    // Not while matches are pending.
    m_layer->m_bMatchPending = true;
    // Only the 49 case tests the pending flag here, as 48 pieces give false without it.
    EXPECT_FALSE(m_layer->checkGameWaring());
}

INSTANTIATE_TEST_SUITE_P(Loop, WarningTest, ::testing::Values(FillCase{48, false}, FillCase{49, true}));

// Starts each test on a full board with the timer at zero, so the first check is two seconds away.
// The cached score and item give the end of the game something to record and to clear.
class GameOverTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        startStillGame();
        m_layer->reset();
        m_layer->m_bLevelShown = true;
        fillFrom(0);
        m_layer->m_fGameOverTimer = 0;
        CGameData::sharedGameData()->cacheScore(12345);
        CacheItem item(1, 2, 3, 0);
        CGameData::sharedGameData()->cacheItem(item);
    }
};

TEST_F(GameOverTest, EndsAtTheSecondFullCheckTwoSecondsLater) {
    stepFor(2.02f);
    EXPECT_TRUE(m_layer->m_bLastFull);
    EXPECT_FALSE(m_layer->m_bGameOver);
    stepFor(1.9f);
    EXPECT_FALSE(m_layer->m_bGameOver);
    stepFor(0.15f);
    EXPECT_TRUE(m_layer->m_bGameOver);
    EXPECT_EQ(m_layer->m_iSuspend, 1);
    CGameData* data = CGameData::sharedGameData();
    EXPECT_EQ(data->getHighScore(0), 12345);
    EXPECT_EQ(data->getCacheItemCount(), 0);
    EXPECT_FALSE(data->isDirty());  // saved
    // The board stays as it ended.
    EXPECT_EQ(m_layer->countPandas(), CGameLayer::CELLS);
}

TEST_F(GameOverTest, AFreedCellBetweenTheChecksStartsTheCountAgain) {
    stepFor(2.02f);
    ASSERT_TRUE(m_layer->m_bLastFull);
    // A top-row cell is freed because nothing lies above it that could fall and move the gap.
    m_layer->removePanda(m_layer->getPanda(0, 0));
    stepFor(2.05f);
    EXPECT_FALSE(m_layer->m_bLastFull);
    EXPECT_FALSE(m_layer->m_bGameOver);
}

// Calls the check directly, so the result depends on the board and the pending flag and not on the
// timer.
TEST_F(GameOverTest, APendingMatchHoldsTheEnd) {
    m_layer->m_bMatchPending = true;
    EXPECT_FALSE(m_layer->checkGameOver());
    m_layer->m_bMatchPending = false;
    EXPECT_TRUE(m_layer->checkGameOver());
}

TEST_F(BoardTest, PauseFreezesTheBoardAndResumeGoesOn) {
    startGame(false);
    // Few enough frames that the rows are still on their way up when the pause comes.
    step(3);
    CPanda* rising = m_layer->getPanda(8, 0);
    ASSERT_EQ(rising->getStatus(), CPanda::STATUS_RISE);
    float y = rising->getPositionY();
    float played = CGameData::sharedGameData()->m_fGameTime;
    m_layer->pauseGame();
    EXPECT_EQ(m_layer->m_iSuspend, 1);
    EXPECT_EQ(m_layer->m_pPauseToggle->getSelectedIndex(), 0u);
    EXPECT_FALSE(m_layer->m_pPauseMenu->isEnabled());
    EXPECT_FALSE(CGameData::sharedGameData()->isDirty());
    // Longer than the 0.4 seconds that bring the rows to rest below, so a board that kept running
    // would show.
    stepFor(1);
    EXPECT_FLOAT_EQ(rising->getPositionY(), y);
    EXPECT_FLOAT_EQ(CGameData::sharedGameData()->m_fGameTime, played);
    m_layer->resumeGame();
    EXPECT_EQ(m_layer->m_iSuspend, 0);
    EXPECT_EQ(m_layer->m_pPauseToggle->getSelectedIndex(), 1u);
    EXPECT_TRUE(m_layer->m_pPauseMenu->isEnabled());
    stepFor(0.4f);
    EXPECT_NE(rising->getStatus(), CPanda::STATUS_RISE);
    EXPECT_GT(rising->getPositionY(), y);
    EXPECT_GT(CGameData::sharedGameData()->m_fGameTime, played);
}

TEST_F(BoardTest, RestartGoesBackToThreeRisingRowsAndScoreZero) {
    startStillGame();
    m_layer->addScore(20000);
    // The 20000 before it count only now, as the level follows the total before an addition; this
    // small one lifts it to 3.
    m_layer->addScore(200);
    // An extra piece in the top row, so the restart has to clear more than the starting rows.
    place(0, 0);
    ASSERT_EQ(m_layer->m_iLevel, 3);
    m_layer->pauseGame();
    m_layer->restart();
    EXPECT_EQ(m_layer->m_iSuspend, 0);
    // The restart leaves the board empty and sets the new-board flag; the next frame step lays out
    // the three rows.
    EXPECT_EQ(m_layer->countPandas(), 0);
    EXPECT_EQ(m_layer->m_iLevel, 0);
    EXPECT_EQ(CGameData::sharedGameData()->getCacheScore(), 0);
    EXPECT_FLOAT_EQ(m_layer->m_fDropInterval, 8.0f);
    EXPECT_TRUE(m_layer->m_bNewBoard);
    step();
    EXPECT_EQ(m_layer->countPandas(), 21);
    EXPECT_EQ(m_layer->getPanda(8, 6)->getStatus(), CPanda::STATUS_RISE);
    EXPECT_EQ(m_layer->getPanda(5, 6), nullptr);
}

}  // namespace
