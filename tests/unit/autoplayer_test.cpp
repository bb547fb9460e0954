// The built-in player on a running board: the move it picks (a group made, through empty cells,
// where the piece will land), that it plays it through the real touches at its pace, that it
// leaves the board's random numbers alone, and that it keeps a classic game going far longer
// than doing nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Board/CAutoPlayer.h"
#include "board_play_fixture.h"

namespace {

class AutoPlayer : public BoardPlayTest {
protected:
    // Plays a classic game from level `level` with three rising rows until it ends or `cap`
    // seconds have passed; returns the seconds played.
    float playFromLevel(int level, CAutoPlayer* player, float cap) {
        m_layer->restart();
        CGameData* data = CGameData::sharedGameData();
        data->cacheScore(level > 0 ? data->getLevelScore(level - 1) : 0);
        m_layer->m_iLevel = level;
        m_layer->updateGenInteval();
        if (player) player->attach();
        int frames = 0;
        const int limit = static_cast<int>(cap * 60);
        while (!m_layer->m_bGameOver && frames < limit) {
            step(1);
            ++frames;
        }
        if (player) player->detach();
        return frames / 60.f;
    }
};

TEST_F(AutoPlayer, PlansAMoveThatMakesAGroupThroughEmptyCells) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", "....c..", "pp..c.p"});
    CAutoPlayer player;
    CAutoPlayer::Move move;
    ASSERT_TRUE(player.planMove(*m_layer, &move));
    EXPECT_EQ(move.gain, 3);
    ASSERT_GE(move.path.size(), 2u);
    EXPECT_EQ(move.path.front().row, 8);
    EXPECT_EQ(move.path.front().column, 6);
    EXPECT_EQ(move.landing.row, 8);
    EXPECT_EQ(move.landing.column, 2);
    for (size_t i = 1; i < move.path.size(); ++i) {
        const auto& a = move.path[i - 1];
        const auto& b = move.path[i];
        EXPECT_EQ(std::abs(a.row - b.row) + std::abs(a.column - b.column), 1) << "step " << i;
        EXPECT_EQ(m_layer->getPanda(b.row, b.column), nullptr) << "step " << i;
    }
}

TEST_F(AutoPlayer, PlaysItsMoveThroughTheTouchesAndTheGroupIsCleared) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", "....c..", "pp..c.p"});
    CAutoPlayer player(1.0f);
    player.attach();
    stepFor(1.5f);
    EXPECT_EQ(player.movesMade(), 1);
    EXPECT_EQ(board()[8], "ppp.c..");
    stepFor(2.5f);
    EXPECT_EQ(board()[8], "....c..");
    EXPECT_EQ(CGameData::sharedGameData()->getCacheScore(), 600);
}

TEST_F(AutoPlayer, PrefersSettingAGroupUpToNothingAndLeavesAHopelessBoardAlone) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "p....pc"});
    CAutoPlayer player;
    CAutoPlayer::Move move;
    // Nothing can make three; the two pandas can be made a pair.
    ASSERT_TRUE(player.planMove(*m_layer, &move));
    EXPECT_EQ(move.gain, 0);
    clearBoard();
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "p......"});
    EXPECT_FALSE(player.planMove(*m_layer, &move));
}

TEST_F(AutoPlayer, DrawsNoneOfTheBoardsRandomNumbers) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", "bcb.mpm", "mpcbcmb", "pbmcbpc"});
    unsigned short probe[3] = {1, 2, 3};
    unsigned short saved[3];
    std::memcpy(saved, seed48(probe), sizeof saved);
    seed48(saved);
    const long expected = lrand48();
    seed48(saved);
    CAutoPlayer player;
    CAutoPlayer::Move move;
    for (int i = 0; i < 20; ++i) player.planMove(*m_layer, &move);
    EXPECT_EQ(lrand48(), expected);
}

TEST_F(AutoPlayer, KeepsAClassicGameGoingFarLongerThanDoingNothing) {
    // From level 10 rows come fast and always; without moves the board soon stays full.
    srand48(11);
    const float idle = playFromLevel(10, nullptr, 600);
    ASSERT_TRUE(m_layer->m_bGameOver) << "an idle game should end within 10 minutes";
    const int idleScore = CGameData::sharedGameData()->getHighScore(0);

    srand48(11);
    CAutoPlayer player;
    const float played = playFromLevel(10, &player, 4 * idle);
    const int playedScore = m_layer->m_bGameOver ? CGameData::sharedGameData()->getHighScore(0)
                                                 : CGameData::sharedGameData()->getCacheScore();
    EXPECT_GE(played, 3 * idle) << "idle " << idle << " s, played " << played << " s";
    EXPECT_GT(playedScore, idleScore);
    EXPECT_GT(player.movesMade(), 10);
    // About one move a second, never faster.
    EXPECT_LE(player.movesMade(), static_cast<int>(played) + 1);
}

TEST(AutoPlayerSettings, TheIntervalComesFromTheEnvironmentWithinLimits) {
    struct Case {
        const char* value;
        float expected;
    };
    // Plain decimals only, as the command line reads them: no blanks, sign or hex.
    const Case cases[] = {{nullptr, 1.0f}, {"0.5", 0.5f},  {"2", 2.0f},    {"0", 1.0f},
                          {"fast", 1.0f},  {"1e9", 1.0f},  {"0.3s", 1.0f}, {"0x1p-2", 1.0f},
                          {" 0.5", 1.0f},  {"+0.5", 1.0f}, {"0.5 ", 1.0f}, {"5e-1", 0.5f}};
    for (const Case& c : cases) {
        if (c.value)
            ::setenv("MOSSBELL_AUTOPLAY_INTERVAL", c.value, 1);
        else
            ::unsetenv("MOSSBELL_AUTOPLAY_INTERVAL");
        EXPECT_FLOAT_EQ(CAutoPlayer::intervalFromEnvironment(), c.expected)
            << (c.value ? c.value : "(unset)");
    }
    ::unsetenv("MOSSBELL_AUTOPLAY_INTERVAL");
}

}  // namespace
