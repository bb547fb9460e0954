// A whole classic game from an empty board, left to itself for a minute at 1/60 s, checked
// against a recorded board. It pins the frame step's order and every random draw of the
// board, the pieces and the match search: any change to either shows up here.
//
// The game never seeds lrand48, so neither does this test: it holds exactly one test, and
// CTest runs each test in a process of its own, so the game's draws are the first the process
// makes, exactly as in `mossbell --headless --scene game`, which prints the same boards.
#include "Board/CBoardSummary.h"
#include "board_fixture.h"

using board_test::BoardTest;

namespace {

struct Checkpoint {
    int frame;
    int score;
    std::vector<std::string> board;
};

TEST_F(BoardTest, AnUntouchedClassicGamePlaysOutAsRecorded) {
    const Checkpoint checkpoints[] = {
        {600,
         2000,
         {".......", ".......", ".......", ".......", ".......", "......p", "...c.pp", "ppmcpmc", "bcbmpmb"}},
        {3600,
         12800,
         {".......", ".......", ".......", ".......", "m......", "p..pm..", "c..cm..", "p.mcbpm", "pbbmpcc"}},
    };
    CGameScene* scene = CGameScene::create();
    ASSERT_NE(scene, nullptr);
    bamboo::Director::getInstance()->runWithScene(scene);
    int frame = 0;
    for (const Checkpoint& c : checkpoints) {
        for (; frame < c.frame; ++frame) bamboo::Director::getInstance()->step(board_test::DT);
        CGameLayer* layer = CGameLayer::currentGameLayer();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(CBoardSummary::boardRows(layer), c.board) << "at frame " << c.frame;
        EXPECT_EQ(CGameData::sharedGameData()->getCacheScore(), c.score) << "at frame " << c.frame;
        EXPECT_FALSE(layer->m_bGameOver);
    }
}

}  // namespace
