// The frame step and everything around it: levels and score display, the warning and
// end-of-game checks, pause, resume and restart, entering and leaving the scene.
#include <string>

#include "App/CConstants.h"
#include "App/CMusicManage.h"
#include "App/SoundEffects.h"
#include "Board/CGameLayer.h"
#include "Board/CPanda.h"
#include "Board/CWoodBrickLayer.h"
#include "Data/CGameData.h"
#include "Fight/CFightClient.h"
#include "Fight/CFightModel.h"
#include "Replay/CReplayRecorder.h"
#include "Screens/CBackKey.h"
#include "Screens/CGameOverLayer.h"
#include "Screens/CLayout.h"
#include "Screens/CPauseLayer.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemToggle.h"
#include "bamboo/core/ProgressTimer.h"
#include "bamboo/core/Sprite.h"

namespace {
enum TouchEvent { TOUCH_NONE = -1, TOUCH_BEGAN = 0, TOUCH_MOVED = 1, TOUCH_ENDED = 2 };
// Boards with at most this many empty cells blink the warning.
constexpr int WARNING_EMPTY_CELLS = 14;
constexpr float WARNING_FADE_TIME = 0.75f;

bool isVersus() { return CConstants::MODE == 1; }
// The level banner: where the HUD's panel ends (design y), where the banner comes to rest, and
// its z, under the HUD's 302.
constexpr float BANNER_HUD_BOTTOM = 790, BANNER_REST = 480;
constexpr int BANNER_Z = 301;
}  // namespace

void CGameLayer::update(float dt) {
    stepFrame(dt);
    checkBoard();
}

void CGameLayer::stepFrame(float dt) {
    if (!isVersus()) CReplayRecorder::sharedRecorder()->frame(this, dt);
    if (m_iSuspend != 0) return;

    if (!isVersus()) {
        CGameData::sharedGameData()->addGameTime(dt);
        if (!m_bLevelShown) showLevelBanner();
        updateClassicHud();
    } else {
        fightProc(dt);
        // The match ended in this frame, or the board is done and waits for the result.
        if (m_iSuspend != 0 || m_bAwaitingResult) return;
    }

    // A prop's effect takes a whole frame step of its own, once the board is at rest.
    if (m_bPropPending && checkItemsStatus() && doPropsEffect()) return;

    switch (m_iTouchEvent) {
        case TOUCH_MOVED:
            m_dragPos = m_touchPos;
            dragPanda();
            break;
        case TOUCH_ENDED:
            endDragPanda();
            m_iTouchEvent = TOUCH_NONE;
            return;
        case TOUCH_BEGAN: beganDragPanda(); break;
        default: break;
    }
    m_iTouchEvent = TOUCH_NONE;

    clearPandas(dt);
    if (runClearCountdown(dt)) return;

    if (m_bNewBoard) {
        // A fresh board starts with a rise of up to three rows, now.
        m_iGenPhase = 0;
        m_iRiseRows = 3;
        risePandas(m_fRiseInterval + 1);
        m_bNewBoard = false;
    }

    if (m_iGenPhase == 0) {
        if (risePandas(dt)) m_iGenPhase = 1;
    } else {
        if (dropPandas(dt)) m_iGenPhase = 0;
    }

    fall();

    // Versus games end on the clock, in fightProc.
    if (isVersus()) return;
    runEndChecks(dt);
}

// Times a found group from its shake to its removal. The countdown rests at -1, starts with the
// first frame that has a match pending, asks for the clear from 1.5 s on and finishes it at 1.8 s.
// The result is true just when cfClearPandas2 has run, which makes update skip the rise and fall
// of that frame.
bool CGameLayer::runClearCountdown(float dt) {
    // A countdown already above 0 goes on even if m_bMatchPending has been cleared meanwhile.
    if (!m_bMatchPending && m_fClearCountdown <= 0) return false;
    // The resting -1 is replaced by dt, not added to. With dt = 0.02 the count starts at 0.02;
    // adding would start it at -0.98 and lengthen the shake by a second.
    m_fClearCountdown = m_fClearCountdown < 0 ? dt : m_fClearCountdown + dt;
    if (m_fClearCountdown >= 1.8f) {
        m_fClearCountdown = -1;
        // This clear is done; the next countdown waits for a search that finds a group, so a
        // group formed afterwards gets its whole shake.
        m_bMatchPending = false;
        // The groups can still be null here, for instance when one long frame jumps from 1.4 to
        // 1.9 and passes over the 1.5 s branch. Then the countdown just goes back to rest.
        if (m_pClearGroups) {
            cfClearPandas2();
            return true;
        }
    } else if (m_fClearCountdown >= 1.5f && !m_pClearGroups) {
        cfClearPandas();
    }
    return false;
}

// Runs two separate timers, both set to 2 s in init: one for the full board, one for the warning.
// It returns true when the game has ended, leaving out the warning for that frame.
bool CGameLayer::runEndChecks(float dt) {
    m_fGameOverTimer += dt;
    if (m_fGameOverTimer >= m_fGameOverInterval) {
        m_fGameOverTimer = 0;
        bool full = checkGameOver();
        // One full check is not enough. A board full at 2 s sets m_bLastFull and the game ends at
        // 4 s if it is full again; a free cell at the second check starts the wait over.
        if (full && m_bLastFull) {
            gameOver();
            return true;
        }
        m_bLastFull = full;
    }
    m_fWarningTimer += dt;
    if (m_fWarningTimer >= m_fWarningInterval) {
        m_fWarningTimer = 0;
        if (checkGameWaring()) {
            CMusicManage::playSoundEffect(SOUND_WARNING);
            if (m_pWarning) {
                // The sprite rests at opacity 0, so fading in and back out makes one blink. It
                // lasts 2 x 0.75 = 1.5 s and is over before the next check 2 s later.
                bamboo::FadeIn* in = bamboo::FadeIn::create(WARNING_FADE_TIME);
                m_pWarning->runAction(bamboo::Sequence::create(in, in->reverse()));
            }
        }
    }
    return false;
}

void CGameLayer::showLevelBanner() {
    if (m_pLevelBanner) {
        // A banner still sliding when the level changes again makes way for the new one.
        if (m_pLevelBanner->getParent()) m_pLevelBanner->removeFromParent();
        m_pLevelBanner->release();
        m_pLevelBanner = nullptr;
    }
    CWoodBrickLayer* banner = CWoodBrickLayer::layer(m_iLevel);
    if (banner) {
        // It comes out from under the HUD, whose level and score stay in sight, and rests over
        // the board.
        const float start = BANNER_HUD_BOTTOM - CWoodBrickLayer::HEIGHT;
        float width = banner->getContentSize().width;
        banner->setPosition(m_winSize.width / 2 - width / 2,
                            start * CConstants::SCALE_Y / CConstants::POSITION_SCALE);
        addChild(banner, BANNER_Z);
        banner->runAction(banner->getMoveAction(start - BANNER_REST));
        banner->retain();
        m_pLevelBanner = banner;
    }
    m_bLevelShown = true;
    if (m_pProgress) m_pProgress->setPercentage(0);
}

// Moves the classic score and level bar a small step per frame, so both lag behind the real score
// and catch up.
void CGameLayer::updateClassicHud() {
    CGameData* data = CGameData::sharedGameData();
    int score = data->getCacheScore();
    if (m_iShownScore < score) {
        // The shown score counts up one point per frame toward the real one.
        m_iShownScore = m_iShownScore < 0 ? 0 : m_iShownScore + 1;
        if (m_pScoreLabel) m_pScoreLabel->setString(std::to_string(m_iShownScore));
    }
    if (!m_pProgress) return;
    int low = data->getLevelScore(m_iLevel - 1);
    int span = data->getLevelScore(m_iLevel) - low;
    // The percentage of the way through the current level, in whole numbers. With low = 1000, span
    // = 500 and a shown score of 1200 it is 200 * 100 / 500 = 40. A span of 0 or less gives 0 and
    // avoids the division.
    int target = span > 0 ? (m_iShownScore - low) * 100 / span : 0;
    float current = m_pProgress->getPercentage();
    // The bar climbs one percent per frame but falls to a lower target at once.
    if (current < target)
        m_pProgress->setPercentage(current + 1 > 100 ? 100 : current + 1);
    else
        m_pProgress->setPercentage(static_cast<float>(target));
}

void CGameLayer::addScore(int points) {
    if (!isVersus()) {
        CGameData* data = CGameData::sharedGameData();
        int old = data->getCacheScore();
        m_iShownScore = old;
        const long long sum = static_cast<long long>(old) + points;
        data->cacheScore(sum > CGameData::MAX_SCORE ? CGameData::MAX_SCORE
                         : sum < 0                  ? 0
                                                    : static_cast<int>(sum));
        // The level follows the score before this addition, so it changes one addition late.
        int level = data->calcLevelFromScore(old);
        if (m_pLevelLabel) m_pLevelLabel->setString(std::to_string(level + 1));
        if (level != m_iLevel) {
            m_iLevel = level;
            updateGenInteval();
            m_bLevelShown = false;
        }
    } else {
        // The running total goes to the server with every award.
        CFightClient::sharedFightClient()->sendPoint(CFightModel::sharedFightModel()->addSelfPoint(points));
    }
    m_iScoreSinceRow += points;
}

// A full board with a match pending is not lost yet, because the clear will free cells.
bool CGameLayer::checkGameOver() const {
    if (m_bMatchPending) return false;
    return countPandas() == CELLS;
}

// With a limit of 14, 14 empty cells warn and 15 do not. A full board, with 0 empty, warns too.
bool CGameLayer::checkGameWaring() const {
    if (m_bMatchPending) return false;
    return CELLS - countPandas() <= WARNING_EMPTY_CELLS;
}

void CGameLayer::gameOver() {
    // The replay ends on the board and score as the game left them.
    CReplayRecorder::sharedRecorder()->endGame(this, CReplay::END_GAME_OVER);
    pauseGame();
    m_bGameOver = true;
    // Built before the figures below are cleared: it shows the game that has just ended.
    CGameOverLayer::create(CLayout::dimColour());
    CMusicManage::playSoundEffect(SOUND_LOSE);
    CGameData* data = CGameData::sharedGameData();
    data->setHighScore(data->getCacheScore());
    data->clearCache();
    data->setErasePandaNum(0);
    data->setGameTime(0);
    data->save();
}

void CGameLayer::pauseGame() {
    CReplayRecorder::sharedRecorder()->pause(this);
    m_iSuspend = 1;
    CMusicManage::pauseMusic();
    CGameData* data = CGameData::sharedGameData();
    if (!isVersus()) {
        if (m_pPauseToggle) m_pPauseToggle->setSelectedIndex(0);
        if (m_pPauseMenu) m_pPauseMenu->setEnabled(false);
        m_iShownScore = data->getCacheScore();
        if (m_pScoreLabel) m_pScoreLabel->setString(std::to_string(m_iShownScore));
    }
    data->save();
    pauseNode(this);
}

void CGameLayer::resumeGame() {
    CReplayRecorder::sharedRecorder()->resume(this);
    CMusicManage::resumeMusic();
    if (!isVersus()) {
        if (m_pPauseToggle) m_pPauseToggle->setSelectedIndex(1);
        if (m_pPauseMenu) m_pPauseMenu->setEnabled(true);
    }
    resumeNode(this);
    m_iSuspend = 0;
}

// Pausing the layer alone would leave the pieces and effects below it moving, so the whole tree is
// walked.
void CGameLayer::pauseNode(bamboo::Node* node) {
    if (!node) return;
    node->pauseSchedulerAndActions();
    for (bamboo::Node* child : node->getChildren()) {
        if (!child) break;
        pauseNode(child);
    }
}

void CGameLayer::resumeNode(bamboo::Node* node) {
    if (!node) return;
    node->resumeSchedulerAndActions();
    for (bamboo::Node* child : node->getChildren()) {
        if (!child) break;
        resumeNode(child);
    }
}

void CGameLayer::keyBackClicked() { CBackKey::press(m_pPauseToggle); }

void CGameLayer::pauseForBackground() {
    bamboo::Node* scene = getParent();
    if (!scene || !isRunning()) return;
    if (!isVersus() && !m_bGameOver && m_iSuspend == 0 && !scene->getChildByTag(CPauseLayer::TAG_PAUSE)) {
        pauseGame();
        CPauseLayer::create(CLayout::dimColour());
    }
    for (int tag : {CPauseLayer::TAG_PAUSE, CGameOverLayer::TAG_GAME_OVER})
        if (auto* overlay = dynamic_cast<CGameOverlay*>(scene->getChildByTag(tag))) overlay->finishSlideIn();
}

void CGameLayer::playCallback(bamboo::Ref* sender) {
    pauseGame();
    CPauseLayer::create(CLayout::dimColour());
    CMusicManage::playSoundEffect(SOUND_PAUSE);
}

void CGameLayer::restart() {
    CReplayRecorder::sharedRecorder()->endGame(this, CReplay::END_LEFT);
    unscheduleUpdate();
    m_iSuspend = 2;
    reset();
    resumeGame();
    CGameData* data = CGameData::sharedGameData();
    data->clearCache();
    data->setErasePandaNum(0);
    data->setGameTime(0);
    m_bGameOver = false;
    CReplayRecorder::sharedRecorder()->boardBuilding(this);
    loadCache();
    updateGenInteval();
    scheduleUpdate();
    if (!isVersus()) CReplayRecorder::sharedRecorder()->beginGame(this);
}

void CGameLayer::onEnter() {
    bamboo::Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, 0, true);
    bamboo::Layer::onEnter();
}

void CGameLayer::onExit() {
    // A game left unfinished is kept as far as it went; resuming it starts a replay of its own.
    if (!m_bGameOver) CReplayRecorder::sharedRecorder()->endGame(this, CReplay::END_LEFT);
    bamboo::Director* director = bamboo::Director::getInstanceIfAlive();
    if (director) director->getTouchDispatcher()->removeDelegate(this);
    bamboo::Layer::onExit();
}

// Sets the drawing order just before drawing: row 0 gets 100, row 3 gets 103, so a lower piece
// overlaps the one above it. Pieces with the right order are skipped to spare needless sorting,
// and pieces that have moved to another parent are left alone.
void CGameLayer::visit(bamboo::Renderer& renderer, const bamboo::AffineTransform& parentTransform,
                       uint8_t parentOpacity, const bamboo::Color3B& parentColor) {
    if (m_pBoardNode && m_ppBoard) {
        for (int row = 0; row < ROWS; ++row) {
            for (int column = 0; column < COLUMNS; ++column) {
                CPanda* p = m_ppBoard[row * COLUMNS + column];
                if (p && p->getParent() == m_pBoardNode && p->getLocalZOrder() != 100 + row)
                    m_pBoardNode->reorderChild(p, 100 + row);
            }
        }
    }
    bamboo::Layer::visit(renderer, parentTransform, parentOpacity, parentColor);
}
