/*
 * Blocks the versus lobby while the player waits for a rival: create() turns off the scene's touch
 * layer and buttons, and done() turns them back on. In between, each waitingProc() call adds its
 * time, reads the shared fight model's state and decides whether to go on waiting. Uses of the
 * scene are guarded, so the overlay also runs without one.
 */
#include "Fight/CWaitingRivalLayer.h"

#include "Fight/CChallengeScene.h"
#include "Fight/CFightModel.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"

const float CWaitingRivalLayer::RIVAL_TIMEOUT = 40.0f;

CWaitingRivalLayer* CWaitingRivalLayer::create(CChallengeScene* scene) {
    CWaitingRivalLayer* p = new CWaitingRivalLayer();
    if (!p->initWithColor(bamboo::Color4B(0, 0, 0, 128))) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    p->m_pScene = scene;
    if (scene) {
        if (scene->getBaseLayer()) scene->getBaseLayer()->setTouchEnabled(false);
        scene->setButtonIsClickable(false);
    }
    return p;
}

void CWaitingRivalLayer::waitingProc(float dt) {
    m_fElapsed += dt;
    if (m_pScene) m_pScene->refreshOnlineLabel();
    const int state = CFightModel::sharedFightModel()->getState();
    // Tested before the rival's arrival, so a rival seen on the step that passes 40 s no longer
    // updates the head; a total of exactly 40 waits on.
    if (state == CFightModel::FIGHT_DISCONNECTED || m_fElapsed > RIVAL_TIMEOUT) {
        BBLOG("wait rival timeout");
        done();
    } else if (state == CFightModel::FIGHT_RIVAL_IN) {
        BBLOG("wait rival enter");
        updateUI();
        done();
    }
    // Nobody at the table yet, or a match already under way: keep waiting.
}

void CWaitingRivalLayer::updateUI() {
    if (!m_pScene || !m_pScene->getRivalHead()) return;
    if (bamboo::SpriteFrame* frame =
            bamboo::SpriteFrameCache::getInstance()->getSpriteFrameByName("challenge_head_medium.png"))
        m_pScene->getRivalHead()->setSpriteFrame(frame);
}

void CWaitingRivalLayer::done() {
    if (m_pScene) {
        if (m_pScene->getBaseLayer()) m_pScene->getBaseLayer()->setTouchEnabled(true);
        // A toast or dialog up over the lobby keeps its menu off until it goes.
        if (!m_pScene->getToast() && !m_pScene->getUnreachableDialog()) m_pScene->setButtonIsClickable(true);
    }
    // Forgotten before finish(), so a later waitingProc() or done() leaves the lobby alone.
    m_pScene = nullptr;
    finish();
}
