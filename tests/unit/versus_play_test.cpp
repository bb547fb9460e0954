// Versus play on the board: the versus step's clock, points and ends, the running score
// reports, the rival's attacks handed over from the model and their effects, the ban-touch
// countdown and the lost connection. A scripted server stands in for the versus server where
// the requests the board sends matter.
#include <string>
#include <vector>

#include "Board/CBoardSummary.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CGameOverLayer.h"
#include "Screens/COverlays.h"
#include "bamboo/base/DeviceData.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItem.h"
#include "bamboo/core/ProgressTimer.h"
#include "board_fixture.h"
#include "versus_fixture.h"

using namespace versus_test;
using game_test::DT;

namespace {

class VersusPlay : public board_test::BoardTest, public VersusState {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        if (HasFatalFailure()) return;
        setUpVersus();
        CConstants::MODE = 1;
        startGame(true);
        // Nothing rises, drops or is left on the board unless a test puts it there.
        m_layer->reset();
        m_layer->m_bNewBoard = false;
        holdGenerators();
        m_layer->m_iSuspend = 0;
        // The match this board plays is one the server started.
        model->startMatch();
        model->takeMatchStart();
    }
    void TearDown() override {
        tearDownVersus();
        BoardTest::TearDown();
    }
    // A finger down on a cell, as the platform delivers it.
    void touchOn(int row, int column) {
        auto* d = bamboo::Director::getInstance();
        bamboo::Vec2 scene = m_layer->cellCenter(row, column);
        scene.y += 88 * CConstants::SCALE_Y / CConstants::POSITION_SCALE;
        const bamboo::Vec2 pixel = d->convertToUI(scene);
        bamboo::InputEvent e;
        e.type = bamboo::InputEvent::TouchBegan;
        e.id = 0;
        e.x = pixel.x;
        e.y = pixel.y;
        d->queueEvent(e);
        step(2);
    }
    bool overlayShown(const char* name) const {
        for (const std::string& n : COverlays::shownOn(bamboo::Director::getInstance()->getRunningScene()))
            if (n == name) return true;
        return false;
    }
    bool ended() const { return m_layer->m_iSuspend != 0 && overlayShown("game_over"); }
    const CGameOverLayer* gameOver() const {
        return dynamic_cast<const CGameOverLayer*>(
            m_layer->getParent()->getChildByTag(CGameOverLayer::TAG_GAME_OVER));
    }
    // The server's end of the match: both final scores, then the finish.
    void serverEnds(int self, int rival) {
        SM_MESSAGE mine = about(FIGHT_COMPLETE, "me");
        mine.set_point(self);
        feed(mine);
        SM_MESSAGE theirs = about(FIGHT_COMPLETE, "rv");
        theirs.set_point(rival);
        feed(theirs);
        feed(reply(GAME_FINISH, FAIL));
    }
    void rivalScores(int point) {
        SM_MESSAGE m = about(SEND_POINT, "rv");
        m.set_point(point);
        feed(m);
    }
    std::string timeShown() const { return m_layer->m_pTimeLabel->getString(); }
    int lockedCount() const {
        int n = 0;
        for (const std::string& row : CBoardSummary::boardRows(m_layer))
            for (char c : row) n += std::isupper(static_cast<unsigned char>(c)) ? 1 : 0;
        return n;
    }
};

TEST_F(VersusPlay, TheClockCountsWholeSecondsAndBelowOneWaitsForTheServersResult) {
    EXPECT_EQ(timeShown(), "120");
    step();
    EXPECT_EQ(timeShown(), "119");
    EXPECT_FLOAT_EQ(m_layer->m_pProgress->getPercentage(), 99);
    m_layer->m_fTimeLeft = 60.01f;
    step();
    EXPECT_EQ(timeShown(), "59");
    m_layer->m_fTimeLeft = 61.01f;
    step();
    EXPECT_EQ(timeShown(), "60");
    EXPECT_FLOAT_EQ(m_layer->m_pProgress->getPercentage(), 50);
    m_layer->m_fTimeLeft = 2.5f;
    int frames = 0;
    while (!m_layer->m_bAwaitingResult && frames < 200) {
        step();
        ++frames;
    }
    ASSERT_TRUE(m_layer->m_bAwaitingResult);
    // 1.5 s of frames: the last one took the clock under a second.
    EXPECT_EQ(frames, 91);
    EXPECT_EQ(timeShown(), "0");
    EXPECT_EQ(m_layer->m_fTimeLeft, 0);
    EXPECT_FALSE(ended());
    serverEnds(10, 20);
    step();
    EXPECT_TRUE(ended());
}

// Large points stay clear of their captions ("Me", "Rival"): they are drawn smaller instead.
TEST_F(VersusPlay, LargePointsNeverRunIntoTheirCaptions) {
    // The captions are the sprites just left of each points label.
    auto captionRight = [this](bamboo::LabelBMFont* points) {
        float right = 0;
        for (bamboo::Node* child : m_layer->getChildren())
            if (dynamic_cast<bamboo::Sprite*>(child) &&
                child->getBoundingBox().getMaxX() < points->getPositionX() &&
                std::abs(child->getPositionY() - points->getPositionY()) < 40 &&
                child->getBoundingBox().getMaxX() > right &&
                child->getBoundingBox().getMinX() > points->getPositionX() - 260)
                right = child->getBoundingBox().getMaxX();
        return right;
    };
    const float meRight = captionRight(m_layer->m_pMyPointLabel);
    const float rivalRight = captionRight(m_layer->m_pRivalPointLabel);
    ASSERT_GT(meRight, 0);
    ASSERT_GT(rivalRight, meRight);
    for (int points : {0, 4200, 98765, 1234567, 99999999}) {
        CFightModel::sharedFightModel()->setSelfPoint(points);
        CFightModel::sharedFightModel()->setRivalPoint(points);
        m_layer->fightProc(DT);
        EXPECT_EQ(m_layer->m_pRivalPointLabel->getString(), std::to_string(points));
        EXPECT_GT(m_layer->m_pMyPointLabel->getBoundingBox().getMinX(), meRight) << points;
        EXPECT_GT(m_layer->m_pRivalPointLabel->getBoundingBox().getMinX(), rivalRight) << points;
    }
}

TEST_F(VersusPlay, OnlyABoardFullInTwoFramesInARowEndsTheMatch) {
    fillFrom(0);
    m_layer->m_iSuspend = 1;
    m_layer->fightProc(DT);
    ASSERT_FALSE(ended());
    // One piece gone for a frame: the next full frame is a first one again.
    CPanda* p = m_layer->getPanda(0, 0);
    m_layer->setPanda(0, 0, nullptr);
    m_layer->fightProc(DT);
    m_layer->setPanda(0, 0, p);
    m_layer->fightProc(DT);
    EXPECT_FALSE(m_layer->m_bAwaitingResult);
    m_layer->fightProc(DT);
    EXPECT_TRUE(m_layer->m_bAwaitingResult);
    EXPECT_GT(m_layer->m_fTimeLeft, 100);
}

TEST_F(VersusPlay, TheServersEndOfTheMatchEndsItAtTheNextFrameWithTimeLeft) {
    step(10);
    callback.gameFinish(1);
    EXPECT_FALSE(ended());
    step();
    EXPECT_TRUE(ended());
    EXPECT_EQ(m_layer->m_fTimeLeft > 100, true);
}

TEST_F(VersusPlay, EachScoringPieceReportsTheRunningTotal) {
    FakeServer server;
    fc->connectServerByIP("127.0.0.1", server.port());
    ASSERT_TRUE(server.accept());
    CM_MESSAGE request;
    ASSERT_TRUE(server.nextRequest(&request));  // the game's listener asks for the count
    seat();
    // A group of three pandas lies ready at the bottom, nothing else on the board.
    place(8, 0, CPanda::TYPE_PANDA);
    place(8, 1, CPanda::TYPE_PANDA);
    place(8, 2, CPanda::TYPE_PANDA);
    stepFor(2.5f);
    std::vector<int> totals;
    while (server.nextRequest(&request, true, std::chrono::milliseconds(500)))
        if (request.opcode() == SEND_POINT) {
            totals.push_back(request.point());
            EXPECT_EQ(request.room().id(), 5);
            EXPECT_EQ(request.table().id(), 3);
        }
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[1], 2 * totals[0]);
    EXPECT_EQ(totals[2], 3 * totals[0]);
    EXPECT_EQ(model->getSelfPoint(), totals[2]);
    step();
    EXPECT_EQ(m_layer->m_pMyPointLabel->getString(), std::to_string(totals[2]));
}

TEST_F(VersusPlay, AReceivedLockLocksTheOnlyFourPlainPieces) {
    place(8, 0, 0);
    place(8, 1, 1);
    place(8, 2, 2);
    place(8, 3, 3);
    model->pushAttack(4);
    step();
    EXPECT_NE(m_layer->getChildByTag(204), nullptr);
    stepFor(1.2f);
    EXPECT_EQ(m_layer->getChildByTag(204), nullptr);
    EXPECT_EQ(lockedCount(), 4);
}

TEST_F(VersusPlay, AttacksAreAppliedOnceEachInTheOrderTheyCame) {
    fillFrom(6);
    // The up-row's rise may run; the board's own rows stay far off.
    m_layer->m_fRiseTimer = 0;
    m_layer->m_fRiseInterval = 100;
    model->pushAttack(6);
    model->pushAttack(4);
    step();
    EXPECT_NE(m_layer->getChildByTag(206), nullptr);
    EXPECT_NE(m_layer->getChildByTag(204), nullptr);
    EXPECT_TRUE(model->takeAttacks().empty());
    stepFor(1.5f);
    // The up-row went first (one row more, so the top row is now row 5), then the lock took
    // the first six pieces of that row, and nothing ran twice.
    EXPECT_EQ(m_layer->countPandas(), 28);
    auto lockedInRow5 = [&] {
        const std::string row = CBoardSummary::boardRows(m_layer)[5];
        int n = 0;
        for (char c : row) n += std::isupper(static_cast<unsigned char>(c)) ? 1 : 0;
        return std::make_pair(n, std::isupper(static_cast<unsigned char>(row[6])) != 0);
    };
    EXPECT_EQ(lockedInRow5(), std::make_pair(6, false));
    stepFor(1.5f);
    EXPECT_EQ(lockedInRow5(), std::make_pair(6, false));
    EXPECT_EQ(m_layer->countPandas(), 28);
}

TEST_F(VersusPlay, AnAttackOutsideVersusModeChangesNothing) {
    CConstants::MODE = 0;
    for (int code : {4, 5, 6}) m_layer->rivalUseProps(code);
    CConstants::MODE = 1;
    m_layer->rivalUseProps(9);
    for (int tag : {204, 205, 206}) EXPECT_EQ(m_layer->getChildByTag(tag), nullptr) << tag;
    stepFor(1.5f);
    EXPECT_FALSE(m_layer->m_bBanTouch);
    EXPECT_FALSE(m_layer->m_bPropPending);
}

TEST_F(VersusPlay, ABanRefusesTheBoardAndTheButtonsForNineSeconds) {
    place(8, 0, 0);
    m_layer->rivalUseProps(5);
    // The picture comes 1 s later, after the attack's flight.
    int frames = 0;
    while (!m_layer->getChildByTag(300) && frames < 120) {
        step();
        ++frames;
    }
    ASSERT_NE(m_layer->getChildByTag(300), nullptr);
    EXPECT_NEAR(frames, 60, 2);
    EXPECT_TRUE(m_layer->m_bBanTouch);
    EXPECT_FALSE(m_layer->m_pPropsMenu->isTouchEnabled());
    auto* count = dynamic_cast<bamboo::LabelBMFont*>(m_layer->getChildByTag(301));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getString(), "7");
    stepFor(1.5f);
    EXPECT_EQ(count->getString(), "7");
    stepFor(1.0f);
    EXPECT_EQ(count->getString(), "6");
    // A launch ending meanwhile does not give the buttons back.
    m_layer->setPropsMenuOn(true);
    EXPECT_FALSE(m_layer->m_pPropsMenu->isTouchEnabled());
    // A touch on a piece is refused while banned.
    touchOn(8, 0);
    EXPECT_EQ(m_layer->m_pDragPanda, nullptr);
    stepFor(6.4f);  // 8.9 s in
    EXPECT_TRUE(m_layer->m_bBanTouch);
    stepFor(0.2f);
    EXPECT_FALSE(m_layer->m_bBanTouch);
    EXPECT_TRUE(m_layer->m_pPropsMenu->isTouchEnabled());
    EXPECT_EQ(m_layer->getChildByTag(300), nullptr);
    EXPECT_EQ(m_layer->getChildByTag(301), nullptr);
}

TEST_F(VersusPlay, SentAttacksFlyAndGoAndLeaveTheOwnBoardAlone) {
    place(8, 0, 0);
    CGameData::sharedGameData()->setPropsNum(5, 1);
    bamboo::MenuItem* button = nullptr;
    for (bamboo::Node* child : m_layer->m_pPropsMenu->getChildren())
        if (child->getTag() == 5) button = dynamic_cast<bamboo::MenuItem*>(child);
    ASSERT_NE(button, nullptr);
    m_layer->usePropsCallback(button);
    EXPECT_EQ(CGameData::sharedGameData()->getPropsNum(5), 0);
    EXPECT_EQ(m_layer->m_pBanTouchNumLabel->getString(), "x0");
    EXPECT_NE(m_layer->getChildByTag(255), nullptr);
    stepFor(2.1f);
    EXPECT_EQ(m_layer->getChildByTag(255), nullptr);
    EXPECT_FALSE(m_layer->m_bBanTouch);
    // None left: a second press does nothing.
    m_layer->usePropsCallback(button);
    EXPECT_EQ(m_layer->getChildByTag(255), nullptr);
}

TEST_F(VersusPlay, ALostConnectionShowsTheToastAndThenLeavesForTheMainMenu) {
    CGameData::sharedGameData()->endFirstPlay();
    model->setState(CFightModel::FIGHT_DISCONNECTED);
    step();
    ASSERT_NE(m_layer->m_pToast, nullptr);
    EXPECT_EQ(m_layer->m_pToast->getTextLabel()->getString(),
              CJSONParser::sharedJSONParser()->getStrRes("networkerror"));
    // The match runs on meanwhile.
    const float left = m_layer->m_fTimeLeft;
    stepFor(1.0f);
    EXPECT_LT(m_layer->m_fTimeLeft, left);
    stepFor(1.2f);
    step();
    EXPECT_EQ(bamboo::Director::getInstance()->getRunningScene()->getSceneName(), "main_menu");
}

// The local board is done before the server is: the rival still scores, and only the server's
// final scores decide, so the two players can never both win.
TEST_F(VersusPlay, TheResultComesFromTheServersFinalScoresNotFromTheLocalEnd) {
    CGameData::sharedGameData()->endFirstPlay();
    const int coins = CGameData::sharedGameData()->getCoin();
    model->addSelfPoint(100);
    rivalScores(50);
    m_layer->m_fTimeLeft = 1.01f;
    step(2);
    ASSERT_TRUE(m_layer->m_bAwaitingResult);
    EXPECT_FALSE(overlayShown("game_over"));
    EXPECT_TRUE(overlayShown("dialog"));
    // The rival's last score lands after the local clock has run out.
    rivalScores(150);
    step();
    EXPECT_EQ(m_layer->m_pRivalPointLabel->getString(), "150");
    // Only the first final score is in: still no result.
    SM_MESSAGE mine = about(FIGHT_COMPLETE, "me");
    mine.set_point(100);
    feed(mine);
    step();
    EXPECT_FALSE(ended());
    serverEnds(100, 150);
    step();
    ASSERT_TRUE(ended());
    ASSERT_NE(gameOver(), nullptr);
    EXPECT_FALSE(gameOver()->isWon());
    EXPECT_EQ(gameOver()->getReward(), 0);
    EXPECT_EQ(CGameData::sharedGameData()->getCoin(), coins);
    EXPECT_FALSE(overlayShown("dialog"));
}

TEST_F(VersusPlay, ABoardFullEarlyStandsStillUntilTheMatchEndsAndAResultThatNeverComesIsSaid) {
    CGameData::sharedGameData()->endFirstPlay();
    const int coins = CGameData::sharedGameData()->getCoin();
    fillFrom(0);
    m_layer->m_fTimeLeft = 20.5f;
    step(3);
    ASSERT_TRUE(m_layer->m_bAwaitingResult);
    const std::string board = CBoardSummary::boardRows(m_layer)[8];
    // Nothing on the board answers: no touch, no prop button, no attack.
    touchOn(8, 0);
    EXPECT_EQ(m_layer->m_pDragPanda, nullptr);
    EXPECT_FALSE(m_layer->m_pPropsMenu->isTouchEnabled());
    model->pushAttack(4);
    // The rest of the match and the server's grace: still waiting, the clock running on.
    stepFor(25.0f);
    EXPECT_TRUE(m_layer->m_bAwaitingResult);
    EXPECT_EQ(timeShown(), "0");
    EXPECT_EQ(lockedCount(), 0);
    EXPECT_EQ(CBoardSummary::boardRows(m_layer)[8], board);
    stepFor(6.0f);
    EXPECT_FALSE(m_layer->m_bAwaitingResult);
    EXPECT_FALSE(overlayShown("game_over"));
    ASSERT_NE(m_layer->m_pResultNotice, nullptr);
    EXPECT_EQ(m_layer->m_pResultNotice->getTextLabel()->getString(),
              CJSONParser::sharedJSONParser()->getStrRes("noresult"));
    EXPECT_EQ(CGameData::sharedGameData()->getCoin(), coins);
    // A result after the limit changes nothing any more.
    serverEnds(0, 0);
    step(3);
    EXPECT_FALSE(overlayShown("game_over"));
    m_layer->noResultCallback(nullptr);
    step(2);
    EXPECT_EQ(bamboo::Director::getInstance()->getRunningScene()->getSceneName(), "main_menu");
}

TEST_F(VersusPlay, ABanDropsAPieceHeldWhenItLands) {
    place(8, 3, CPanda::TYPE_PANDA);
    touchOn(8, 3);
    CPanda* held = m_layer->m_pDragPanda;
    ASSERT_NE(held, nullptr);
    const bamboo::Vec2 at = held->getPosition();
    m_layer->showBanTouch();
    EXPECT_EQ(m_layer->m_pDragPanda, nullptr);
    EXPECT_EQ(held->getStatus(), CPanda::STATUS_NORMAL);
    // The finger moves on over empty cells; the piece stays where it was put down.
    auto* d = bamboo::Director::getInstance();
    bamboo::Vec2 scene = m_layer->cellCenter(4, 3);
    scene.y += 88 * CConstants::SCALE_Y / CConstants::POSITION_SCALE;
    const bamboo::Vec2 pixel = d->convertToUI(scene);
    bamboo::InputEvent e;
    e.type = bamboo::InputEvent::TouchMoved;
    e.id = 0;
    e.x = pixel.x;
    e.y = pixel.y;
    d->queueEvent(e);
    step(3);
    EXPECT_EQ(held->getPosition(), at);
    EXPECT_EQ(m_layer->getPanda(8, 3), held);
}

// Versus clears and the versus game-over keep away from the classic game kept with quit.
TEST_F(VersusPlay, VersusClearsLeaveTheKeptClassicGameAlone) {
    CGameData* data = CGameData::sharedGameData();
    data->cacheScore(5000);
    data->setErasePandaNum(17);
    place(8, 0, CPanda::TYPE_PANDA);
    place(8, 1, CPanda::TYPE_PANDA);
    place(8, 2, CPanda::TYPE_PANDA);
    stepFor(2.5f);
    ASSERT_GT(model->getSelfPoint(), 0);
    EXPECT_EQ(data->getCacheScore(), 5000);
    EXPECT_EQ(data->m_iErasePandaNum, 17);
}

}  // namespace
