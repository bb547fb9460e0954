#pragma once
// Shared set-up for the game-layer tests: the game's fixture with the game's sheets, and a
// classic game scene with helpers to lay out a board.
#include "App/CUITextureFactory.h"
#include "game_fixture.h"

namespace board_test {

using game_test::DT;

class BoardTest : public game_test::GameBoardTest {
protected:
    void SetUp() override {
        GameBoardTest::SetUp();
        if (HasFatalFailure()) return;
        CUITextureFactory::load();
    }

    // Starts a game scene and runs its first frame step; with `quiet` the frame step is held
    // (m_iSuspend) so a test can drive the board operations itself, and the new-board rise is
    // called off.
    CGameLayer* startGame(bool quiet) {
        createGameScene();
        if (quiet) {
            m_layer->m_bNewBoard = false;
            m_layer->m_iSuspend = 1;
        }
        step();              // the scene starts at the end of this frame
        if (!quiet) step();  // the game's first frame step
        return m_layer;
    }

    // A running game whose board is laid out by the test: the random first rows are swept
    // away (they could hold groups that clear and score), leaving 21 pieces without a group,
    // which level 1 does not feed.
    CGameLayer* startStillGame() {
        startGame(false);
        m_layer->reset();
        CGameData::sharedGameData()->cacheScore(0);
        m_layer->m_bLevelShown = true;
        fillFrom(6);
        step();
        return m_layer;
    }
};

}  // namespace board_test
