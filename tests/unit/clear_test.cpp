// Clearing on a running board: the search every 0.2 s, the shared countdown (fixed at 1.5 s,
// cleared at 1.8 s), points and floating labels, the special piece a large group leaves, locked
// members, pieces that join or leave a waiting group, thicker rises after large clears, the
// size badge, the long-frame case, and the level that follows the score.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Board/CAnimalCombo.h"
#include "Board/CLbBMFScore.h"
#include "board_play_fixture.h"

namespace {

class Clear : public BoardPlayTest {
protected:
    // Steps until a clear has been carried out; false when none came within 5 s.
    bool runUntilCleared() {
        bool fixed = false;
        for (int i = 0; i < 300; ++i) {
            step(1);
            if (m_layer->m_bClearing) fixed = true;
            if (fixed && !m_layer->m_bClearing) return true;
        }
        return false;
    }
    int score() const { return CGameData::sharedGameData()->getCacheScore(); }
    template <class T>
    std::vector<T*> onLayer() const {
        std::vector<T*> out;
        for (bamboo::Node* c : m_layer->getChildren())
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    std::vector<CPanda*> piecesWith(CPanda::Variant v) const {
        std::vector<CPanda*> out;
        for (int i = 0; i < CGameLayer::CELLS; ++i)
            if (m_layer->m_ppBoard[i] && m_layer->m_ppBoard[i]->getVariant() == v)
                out.push_back(m_layer->m_ppBoard[i]);
        return out;
    }
};

const std::vector<std::string> kEmpty(8, ".......");
std::vector<std::string> withBottom(std::vector<std::string> upper, const std::string& bottom) {
    upper.push_back(bottom);
    return upper;
}

TEST_F(Clear, AGroupOfThreeShakesIsFixedAndClearedWithSixHundredPoints) {
    setBoard(withBottom(kEmpty, "ccc..m."));
    stepFor(0.25f);
    EXPECT_TRUE(m_layer->m_bMatchPending);
    for (int c = 0; c < 3; ++c) {
        CPanda* p = m_layer->getPanda(8, c);
        EXPECT_EQ(p->getStatus(), CPanda::STATUS_CLEARING);
        EXPECT_NE(p->getActionByTag(CPanda::TAG_EXPLODE_SHAKE), nullptr);
    }
    ASSERT_TRUE(runUntilCleared());
    EXPECT_EQ(board()[8], ".....m.");
    EXPECT_EQ(score(), 600);
    std::vector<CLbBMFScore*> labels = onLayer<CLbBMFScore>();
    ASSERT_EQ(labels.size(), 3u);
    for (CLbBMFScore* l : labels) EXPECT_EQ(l->getString(), "200");
    EXPECT_EQ(effectCount("three_merge.mp3"), 1);
    EXPECT_TRUE(piecesWith(CPanda::VARIANT_LIGHT).empty());
    EXPECT_EQ(m_layer->m_pClearGroups, nullptr);
    // Each addition snaps the shown score to the score before it (400 for the last of the
    // three); from there it counts up a point per frame.
    step(10);
    EXPECT_EQ(m_layer->m_iShownScore, 410);
}

// Scores that start at once where their numbers would overlap are shown as one number; the
// next cell's score, or one that comes once the first has risen, stands on its own.
TEST_F(Clear, ScoresThatWouldOverlapMakeOneNumber) {
    const bamboo::Vec2 at = m_layer->cellCenter(4, 3);
    CLbBMFScore* first = CLbBMFScore::showScore(m_layer, 200, at, 10);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CLbBMFScore::showScore(m_layer, 800, at + bamboo::Vec2(6, 4), 10), first);
    EXPECT_EQ(first->getString(), "1000");
    CLbBMFScore* beside = CLbBMFScore::showScore(m_layer, 200, m_layer->cellCenter(4, 4), 10);
    EXPECT_NE(beside, first);
    EXPECT_EQ(beside->getString(), "200");
    EXPECT_EQ(onLayer<CLbBMFScore>().size(), 2u);
    stepFor(CLbBMFScore::MERGE_AGE + 0.05f);
    CLbBMFScore* later = CLbBMFScore::showScore(m_layer, 200, at, 10);
    EXPECT_NE(later, first);
    EXPECT_EQ(later->getString(), "200");
    EXPECT_EQ(first->getString(), "1000");
}

TEST_F(Clear, AGroupOfFiveWithALockLeavesTheUnlockedPieceAsFire) {
    setBoard(withBottom(kEmpty, "bbBbb.."));
    CPanda* locked = m_layer->getPanda(8, 2);
    ASSERT_TRUE(runUntilCleared());
    EXPECT_EQ(board()[8], "..b....");
    EXPECT_EQ(m_layer->getPanda(8, 2), locked);
    EXPECT_EQ(locked->getVariant(), CPanda::VARIANT_FIRE);
    EXPECT_EQ(locked->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_EQ(locked->getChildByTag(CPanda::TAG_LOCK), nullptr);
    EXPECT_EQ(locked->getPosition(), m_layer->cellCenter(8, 2));
    EXPECT_EQ(score(), 800);
    std::vector<CLbBMFScore*> labels = onLayer<CLbBMFScore>();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->getString(), "800");
    EXPECT_EQ(effectCount("four_merge.mp3"), 1);
}

TEST_F(Clear, APieceDraggedInBeforeTheGroupIsFixedJoinsIt) {
    setBoard(withBottom(kEmpty, "ppp...p"));
    stepFor(0.5f);
    ASSERT_TRUE(m_layer->m_bMatchPending);
    drag({{8, 6}, {8, 5}, {8, 4}, {8, 3}}, 0);
    ASSERT_TRUE(runUntilCleared());
    // Four cleared together: one stays as the light piece and scores alone.
    std::vector<CPanda*> light = piecesWith(CPanda::VARIANT_LIGHT);
    ASSERT_EQ(light.size(), 1u);
    EXPECT_EQ(m_layer->countPandas(), 1);
    EXPECT_EQ(score(), 600);
}

TEST_F(Clear, AMemberThatLeftTheGroupIsSkippedAndTheSpecialGoesToOneThatStayed) {
    setBoard(withBottom(kEmpty, "cccc..."));
    CPanda* burning = m_layer->getPanda(8, 0);
    // Fixed at 1.5 s; the first member catches fire before the clear at 1.8 s.
    for (int i = 0; i < 300 && !m_layer->m_bClearing; ++i) step(1);
    ASSERT_TRUE(m_layer->m_bClearing);
    burning->burn();
    ASSERT_TRUE(runUntilCleared());
    EXPECT_EQ(m_layer->getPanda(8, 0), burning);
    EXPECT_EQ(burning->getStatus(), CPanda::STATUS_BURN);
    std::vector<CPanda*> light = piecesWith(CPanda::VARIANT_LIGHT);
    ASSERT_EQ(light.size(), 1u);
    EXPECT_NE(light[0], burning);
    EXPECT_EQ(m_layer->countPandas(), 2);
    EXPECT_EQ(score(), 600);
}

struct RiseCase {
    const char* name;
    std::vector<std::string> rows;
    int riseRowsBefore;
    int riseRowsAfter;
};

class RiseRows : public Clear, public ::testing::WithParamInterface<RiseCase> {};

const RiseCase kRiseCases[] = {
    {"ThreeClearedKeepOne", withBottom(kEmpty, "ppp...."), 1, 1},
    {"NineClearedMakeTwo",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", "ccc....", "ppp.mmm"},
     1,
     2},
    {"FifteenClearedMakeThree",
     {".......", ".......", ".......", ".......", ".......", ".......", "rrr....", "ccc.bbb", "ppp.mmm"},
     1,
     3},
};

TEST_P(RiseRows, LargeClearsThickenTheNextRise) {
    const RiseCase& c = GetParam();
    setBoard(c.rows);
    m_layer->m_iRiseRows = c.riseRowsBefore;
    ASSERT_TRUE(runUntilCleared());
    EXPECT_EQ(m_layer->countPandas(), 0);
    EXPECT_EQ(m_layer->m_iRiseRows, c.riseRowsAfter);
    // The next rise pushes that many rows into each (empty) column, then it is back to one.
    m_layer->m_iGenPhase = 0;
    m_layer->m_fRiseTimer = m_layer->m_fRiseInterval;
    for (int i = 0; i < 120 && m_layer->countPandas() == 0; ++i) step(1);
    EXPECT_EQ(m_layer->countPandas(), 7 * c.riseRowsAfter);
    EXPECT_EQ(m_layer->m_iRiseRows, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RiseRows, ::testing::ValuesIn(kRiseCases),
                         [](const ::testing::TestParamInfo<RiseCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(Clear, AClearedLightningPieceRaisesTheRiseToTwoButNotBelowThree) {
    for (int before : {1, 3}) {
        clearBoard();
        setBoard(withBottom(kEmpty, "eee...."));
        m_layer->getPanda(8, 1)->setVariant(CPanda::VARIANT_LIGHTNING);
        m_layer->m_iRiseRows = before;
        ASSERT_TRUE(runUntilCleared());
        EXPECT_EQ(m_layer->m_iRiseRows, before == 1 ? 2 : 3);
    }
}

TEST_F(Clear, LargeGroupsShowTheirSizeForHalfASecond) {
    setBoard(withBottom(kEmpty, "rrrrrr."));
    CPanda* first = m_layer->getPanda(8, 0);
    stepFor(0.21f);
    std::vector<CAnimalCombo*> badges = onLayer<CAnimalCombo>();
    ASSERT_EQ(badges.size(), 1u);
    EXPECT_EQ(badges[0]->getLocalZOrder(), 303);
    EXPECT_EQ(badges[0]->getNumberLabel()->getString(), "6");
    // Placed over the first member as it stood when the group was found, before it shook.
    EXPECT_EQ(badges[0]->getPosition(),
              m_layer->cellCenter(8, 0) + bamboo::Vec2(0, first->getContentSize().height));
    stepFor(0.6f);
    // Shown again at each search while the group waits, each for 0.5 s.
    EXPECT_LE(onLayer<CAnimalCombo>().size(), 3u);
    ASSERT_TRUE(runUntilCleared());
    stepFor(0.6f);
    EXPECT_TRUE(onLayer<CAnimalCombo>().empty());
    EXPECT_EQ(piecesWith(CPanda::VARIANT_LIGHTNING).size(), 1u);
    EXPECT_EQ(score(), 1200);
}

TEST_F(Clear, ALongFrameThatSkipsTheFixingTimeClearsNothingAndStartsAgain) {
    setBoard(withBottom(kEmpty, "ccc...."));
    stepFor(0.25f);
    ASSERT_TRUE(m_layer->m_bMatchPending);
    bamboo::Director::getInstance()->step(1.9f);  // countdown from under 1.5 s to past 1.8 s
    EXPECT_EQ(m_layer->m_pClearGroups, nullptr);
    EXPECT_FALSE(m_layer->m_bClearing);
    EXPECT_EQ(m_layer->countPandas(), 3);
    ASSERT_TRUE(runUntilCleared());
    EXPECT_EQ(m_layer->countPandas(), 0);
    EXPECT_EQ(score(), 600);
}

TEST_F(Clear, AfterAClearTheCountdownWaitsForTheNextGroupAndGivesItTheWholeShake) {
    setBoard(withBottom(kEmpty, "ccc...."));
    ASSERT_TRUE(runUntilCleared());
    // Nothing is left to clear: no countdown runs and nothing holds the board.
    for (int i = 0; i < 60; ++i) {
        step(1);
        ASSERT_FALSE(m_layer->m_bClearing) << "frame " << i;
        ASSERT_LT(m_layer->m_fClearCountdown, 0) << "frame " << i;
    }
    setBoard(withBottom(kEmpty, "mmm...."));
    int frames = 0;
    while (frames < 60 && !m_layer->m_bMatchPending) step(1), ++frames;
    ASSERT_TRUE(m_layer->m_bMatchPending);
    // From the search that found it, the group shakes its full 1.8 s before it goes.
    frames = 0;
    while (frames < 300 && m_layer->countPandas() > 0) step(1), ++frames;
    EXPECT_EQ(m_layer->countPandas(), 0);
    EXPECT_GE(frames * game_test::DT, 1.75f);
    EXPECT_EQ(score(), 1200);
}

TEST_F(Clear, ScoresNearTheTopSaturateInsteadOfWrapping) {
    CGameData* data = CGameData::sharedGameData();
    data->cacheScore(CGameData::MAX_SCORE - 500);
    m_layer->addScore(1200);
    EXPECT_EQ(score(), CGameData::MAX_SCORE);
    m_layer->addScore(1200);
    EXPECT_EQ(score(), CGameData::MAX_SCORE);
    EXPECT_GE(m_layer->m_iShownScore, 0);
}

TEST_F(Clear, TheLevelLabelChangesOnTheFirstAdditionPastAThreshold) {
    CGameData* data = CGameData::sharedGameData();
    const int threshold = data->getLevelScore(0);
    data->cacheScore(threshold - 200);
    m_layer->addScore(200);  // reaches the threshold: the level still follows the old score
    EXPECT_EQ(m_layer->m_pLevelLabel->getString(), "1");
    EXPECT_EQ(m_layer->m_iLevel, 0);
    m_layer->m_bLevelShown = true;
    m_layer->addScore(200);
    EXPECT_EQ(m_layer->m_pLevelLabel->getString(), "2");
    EXPECT_EQ(m_layer->m_iLevel, 1);
    EXPECT_FALSE(m_layer->m_bLevelShown);
    EXPECT_FLOAT_EQ(m_layer->m_fDropInterval, 7.0f);
    m_layer->m_bLevelShown = true;
    m_layer->addScore(200);
    EXPECT_EQ(m_layer->m_pLevelLabel->getString(), "2");
    EXPECT_TRUE(m_layer->m_bLevelShown);
    EXPECT_EQ(score(), threshold + 400);
}

struct RuleCase {
    int n, special;
    std::vector<int> points;
};

TEST(ScoreRule, PointsByGroupSizeAndSpecialMember) {
    const RuleCase cases[] = {
        {3, -1, {200, 200, 200}},
        {4, 2, {0, 0, 600, 0}},
        {5, 0, {800, 0, 0, 0, 0}},
        {6, 5, {0, 0, 0, 0, 0, 1200}},
        {7, 3, {0, 0, 0, 2000, 0, 0, 0}},
        {10, 9, {0, 0, 0, 0, 0, 0, 0, 0, 0, 2000}},
        {4, -1, {0, 0, 0, 0}},
    };
    for (const RuleCase& c : cases) {
        int* points = CGameLayer::getScoreRule(c.n, c.special);
        EXPECT_EQ(std::vector<int>(points, points + c.n), c.points) << c.n << " / " << c.special;
        delete[] points;
    }
}

}  // namespace
