// The saved board of an interrupted game (cache, then loadCache in a new game), reset, toasts.
#include "Board/CBoardSummary.h"
#include "Screens/CDialogLayer.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/LabelTTF.h"
#include "board_fixture.h"

using board_test::BoardTest;

namespace {

// Round trip of a saved board: four pieces and a score are cached, a second game scene is created,
// and its layer is compared with the first. The cell checks run before any frame step, so the
// piece at (3, 6), which has nothing under it, must still be in its saved row.
TEST_F(BoardTest, CacheThenLoadCacheRestoresPiecesScoreAndLevel) {
    startGame(true);
    place(8, 0, CPanda::TYPE_PIG, CPanda::VARIANT_LOCK);
    place(8, 1, CPanda::TYPE_RABBIT);
    place(7, 1, CPanda::TYPE_BEAR, CPanda::VARIANT_FIRE);
    place(3, 6, CPanda::TYPE_BIRD, CPanda::VARIANT_BLACKHOLE);
    std::vector<std::string> before = CBoardSummary::boardRows(m_layer);
    CGameData::sharedGameData()->cacheScore(9500);
    m_layer->cache();
    EXPECT_EQ(CGameData::sharedGameData()->getCacheItemCount(), 4);
    // Bottom row first.
    EXPECT_EQ(CGameData::sharedGameData()->getCacheItem(0),
              CacheItem(8, 0, CPanda::TYPE_PIG, CPanda::VARIANT_LOCK));

    // A new game scene picks the snapshot up.
    bamboo::Director::getInstance()->replaceScene(CGameScene::create());
    // The fixture's pointer still names the layer of the replaced scene, so it has to be fetched
    // again before use.
    m_layer = CGameLayer::currentGameLayer();
    EXPECT_FALSE(m_layer->m_bNewBoard);
    EXPECT_EQ(CBoardSummary::boardRows(m_layer), before);
    EXPECT_EQ(m_layer->getPanda(7, 1)->getVariant(), CPanda::VARIANT_FIRE);
    EXPECT_EQ(m_layer->getPanda(3, 6)->getVariant(), CPanda::VARIANT_BLACKHOLE);
    EXPECT_EQ(m_layer->getPanda(3, 6)->getStatus(), CPanda::STATUS_NORMAL);
    // The restored score stands at its full value at once instead of counting up a point a frame.
    EXPECT_EQ(m_layer->m_iShownScore, 9500);
    EXPECT_EQ(m_layer->m_pScoreLabel->getString(), "9500");
    // m_iLevel counts from 0 and the label prints one more: 9500 points give index 2, shown as
    // "3".
    EXPECT_EQ(m_layer->m_iLevel, 2);
    EXPECT_EQ(m_layer->m_pLevelLabel->getString(), "3");
    EXPECT_FLOAT_EQ(m_layer->m_fRiseInterval, 2.0f);
    EXPECT_FLOAT_EQ(m_layer->m_fDropInterval, 7.0f);
    for (int row = 0; row < 9; ++row)
        for (int column = 0; column < 7; ++column)
            if (CPanda* p = m_layer->getPanda(row, column)) {
                // Grid cell and screen position are separate, so a piece in the right cell could
                // still be drawn in the wrong place.
                EXPECT_FLOAT_EQ(p->getPositionX(), m_layer->cellCenter(row, column).x);
                EXPECT_FLOAT_EQ(p->getPositionY(), m_layer->cellCenter(row, column).y);
            }
    // No three-row rise on a restored board.
    step(2);
    // A rise would add 3 * 7 = 21 pieces, so an upper bound of 4 is enough to catch it.
    EXPECT_LE(m_layer->countPandas(), 4);
}

TEST_F(BoardTest, BadSnapshotCellsAreSkipped) {
    CGameData* data = CGameData::sharedGameData();
    // Arguments are row, column, type and variant. With rows 0 to 8 and columns 0 to 6, the bad
    // values are row 9, column 7, type 9, variant 17 and row -1; the second (8, 0) is valid by
    // itself, but its cell is already taken.
    CacheItem items[] = {CacheItem(8, 0, 1, 0), CacheItem(9, 0, 1, 0),  CacheItem(8, 7, 1, 0),
                         CacheItem(8, 2, 9, 0), CacheItem(8, 3, 1, 17), CacheItem(8, 0, 2, 0),
                         CacheItem(-1, 0, 1, 0)};
    for (CacheItem& item : items) data->cacheItem(item);
    startGame(true);
    EXPECT_EQ(m_layer->countPandas(), 1);
    EXPECT_EQ(m_layer->getPanda(8, 0)->getType(), 1);  // the first of the two for that cell
    EXPECT_EQ(m_layer->m_pBoardNode->getChildrenCount(), 1u);
}

TEST_F(BoardTest, WithoutASnapshotAGameStartsANewBoard) {
    startGame(true);
    EXPECT_EQ(CGameData::sharedGameData()->getCacheItemCount(), 0);
    // Forced to false so that the true expected below has to come from loadCache finding no items.
    m_layer->m_bNewBoard = false;
    m_layer->loadCache();
    EXPECT_TRUE(m_layer->m_bNewBoard);
}

TEST_F(BoardTest, AFreshBoardDoesNotInheritTheScoreOfAGameSavedWithoutItsBoard) {
    // Ended in the background mid-game: score, count and time were saved, the board was not.
    CGameData* data = CGameData::sharedGameData();
    data->cacheScore(48000);
    data->setErasePandaNum(310);
    data->setGameTime(95);
    data->save();
    // Drops the instance in memory, so the next sharedGameData has to start from what save wrote.
    CGameData::purgeSharedGameData();
    createGameScene();
    data = CGameData::sharedGameData();
    EXPECT_TRUE(m_layer->m_bNewBoard);
    EXPECT_EQ(data->getCacheScore(), 0);
    EXPECT_EQ(data->m_iErasePandaNum, 0);
    EXPECT_FLOAT_EQ(data->m_fGameTime, 0);
    EXPECT_EQ(m_layer->m_iShownScore, 0);
    EXPECT_EQ(m_layer->m_pScoreLabel->getString(), "0");
    EXPECT_EQ(m_layer->m_iLevel, 0);
    EXPECT_EQ(m_layer->m_pLevelLabel->getString(), "1");
}

TEST_F(BoardTest, AResumedBoardKeepsItsOwnCountAndTime) {
    CGameData* data = CGameData::sharedGameData();
    CacheItem item(8, 0, CPanda::TYPE_PIG, CPanda::VARIANT_NONE);
    // One cached piece is enough to make this a resumed board, and then score, count and time are
    // kept instead of zeroed.
    data->cacheItem(item);
    data->cacheScore(4200);
    data->setErasePandaNum(21);
    data->setGameTime(40);
    createGameScene();
    EXPECT_FALSE(m_layer->m_bNewBoard);
    EXPECT_EQ(data->getCacheScore(), 4200);
    EXPECT_EQ(data->m_iErasePandaNum, 21);
    EXPECT_FLOAT_EQ(data->m_fGameTime, 40);
}

TEST_F(BoardTest, ResetEmptiesTheBoardNodeAndTheHud) {
    startGame(false);
    stepFor(3.5f);
    m_layer->addScore(5000);
    // The level follows the score before an addition, so this second call, which sees at least
    // 5000 points, lifts the level and gives reset something to undo.
    m_layer->addScore(10);
    ASSERT_GT(m_layer->m_pBoardNode->getChildrenCount(), 0u);
    m_layer->reset();
    EXPECT_EQ(m_layer->m_pBoardNode->getChildrenCount(), 0u);
    EXPECT_EQ(m_layer->countPandas(), 0);
    for (int column = 0; column < 7; ++column) EXPECT_EQ(m_layer->m_ppNextRow[column], nullptr);
    EXPECT_EQ(m_layer->m_pScoreLabel->getString(), "0");
    EXPECT_EQ(m_layer->m_pLevelLabel->getString(), "1");
    EXPECT_EQ(m_layer->m_iLevel, 0);
    EXPECT_EQ(CGameData::sharedGameData()->getCacheScore(), 0);
    EXPECT_FALSE(m_layer->m_bLevelShown);
    EXPECT_FLOAT_EQ(m_layer->m_fClearCountdown, -1);
    EXPECT_EQ(m_layer->m_pDragPanda, nullptr);
}

TEST_F(BoardTest, ASecondToastReplacesTheTextAndGetsItsOwnTwoSeconds) {
    startGame(true);
    m_layer->toast("first");
    CDialogLayer* dialog = m_layer->m_pToast;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParent(), m_layer);
    EXPECT_EQ(dialog->getLocalZOrder(), 303);
    stepFor(1);
    m_layer->toast("second");
    EXPECT_EQ(m_layer->m_pToast, dialog);
    EXPECT_EQ(dialog->getTextLabel()->getString(), "second");
    // Now 2.5 s after the first toast but 1.5 s after the second, so the dialog is still up; the
    // next 0.6 s bring the second to 2.1 s and end it.
    stepFor(1.5f);
    EXPECT_EQ(m_layer->m_pToast, dialog);
    stepFor(0.6f);
    EXPECT_EQ(m_layer->m_pToast, nullptr);
    // A later toast builds a new dialog.
    m_layer->toast("third");
    EXPECT_NE(m_layer->m_pToast, nullptr);
}

}  // namespace
