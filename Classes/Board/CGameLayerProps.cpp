// Props: the prop buttons' handler, the launch animations of the classic props, and the effects
// that wait for the first frame step with the board at rest (the storm's pull, the rocket's
// bottom row, the key's locks, the wand's animal, and the lock and up-row attacks received).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "App/CAnimateFactory.h"
#include "App/CConstants.h"
#include "App/CMusicManage.h"
#include "App/SoundEffects.h"
#include "Board/BoardRandom.h"
#include "Board/CGameLayer.h"
#include "Board/CPanda.h"
#include "Data/CGameData.h"
#include "Fight/CFightClient.h"
#include "Replay/CReplayRecorder.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/Sprite.h"

using board_random::rnd;

namespace {
enum Prop { PROP_STROM = 0, PROP_ROCKET, PROP_KEY, PROP_WAND, PROP_LOCK, PROP_BANTOUCH, PROP_UPROW };
// Effect numbers of m_iPropType.
enum Effect {
    // The numbers match those of Prop. There is no 5, because the touch ban works on the buttons
    // and changes no pieces.
    EFFECT_STROM = 0,
    EFFECT_ROCKET = 1,
    EFFECT_KEY = 2,
    EFFECT_WAND = 3,
    EFFECT_LOCK = 4,
    EFFECT_UPROW = 6
};
// Child tags of the launch sprites and of the received attacks' animations.
constexpr int TAG_STROM = 200;
constexpr int TAG_ROCKET = 201;
constexpr int TAG_KEY = 202;
constexpr int TAG_WAND = 203;
constexpr int TAG_LOCK_RECEIVED = 204;
constexpr int TAG_UPROW_RECEIVED = 206;
constexpr int Z_PROPS = 301;
constexpr int PROP_SCORE = 200;
// Share of the pieces the storm leaves where they are.
constexpr double STROM_SPARE = 0.1;
// Pieces a received lock attack locks.
constexpr int LOCKS_RECEIVED = 6;
// Seconds of the launches.
constexpr float LAUNCH_MOVE = 0.5f;
constexpr float STROM_TIME = 2.5f;
// Each wait follows the 0.5 s flight, so the rocket asks for its effect after 1.5 s, the key after
// 1 s and the wand after 2.5 s.
constexpr float ROCKET_WAIT = 1.0f;
constexpr float KEY_WAIT = 0.5f;
constexpr float WAND_WAIT = 2.0f;
constexpr float WAND_SPARKLE_DELAY = 0.5f;
constexpr float ROCKET_TICK = 0.02f;
// The flying rocket, design units.
constexpr float ROCKET_START_X = 640, ROCKET_Y = 100, ROCKET_STEP = 16, ROCKET_END_X = -240;

// Turns design units into screen positions. With SCALE_X = 1.5 and POSITION_SCALE = 2, for
// example, 320 becomes 240.
float dx(float x) { return x * CConstants::SCALE_X / CConstants::POSITION_SCALE; }
float dy(float y) { return y * CConstants::SCALE_Y / CConstants::POSITION_SCALE; }

std::string countText(int n) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "x%d", n);
    return buf;
}

// A sprite for the props' animations, scaled for the screen.
bamboo::Sprite* propSprite(const char* frame, float ax, float ay) {
    // Without a frame name the sprite starts empty, and the animation run on it supplies the
    // pictures.
    bamboo::Sprite* s = frame ? bamboo::Sprite::createWithSpriteFrameName(frame) : bamboo::Sprite::create();
    s->setAnchorPoint(bamboo::Vec2(ax, ay));
    s->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    return s;
}
}  // namespace

void CGameLayer::usePropsCallback(bamboo::Ref* sender) {
    auto* button = dynamic_cast<bamboo::Node*>(sender);
    if (!button) {
        BBLOG("usePropsCallback: not a prop button");
        return;
    }
    const int index = button->getTag();
    if (index < PROP_STROM || index > PROP_UPROW) {
        BBLOG("usePropsCallback: no prop %d", index);
        return;
    }
    if (CConstants::MODE != 1) CReplayRecorder::sharedRecorder()->prop(this, index);
    CGameData* data = CGameData::sharedGameData();
    if (data->getPropsNum(index) < 1) return;
    data->subPropsNum(index);
    const std::string text = countText(data->getPropsNum(index));

    bamboo::LabelBMFont* label = nullptr;
    switch (index) {
        case PROP_STROM:
            doPropsStrom();
            label = m_pStormNumLabel;
            break;
        case PROP_ROCKET:
            doPropsRocket();
            label = m_pRocketNumLabel;
            break;
        case PROP_KEY:
            doPropsKey();
            label = m_pKeyNumLabel;
            break;
        case PROP_WAND:
            if (CConstants::MODE == 0) {
                doPropsWand();
                label = m_pWandNumLabel;
            } else if (CConstants::MODE == 1) {
                doPropsWand();
                label = m_pFightWandNumLabel;
            }
            break;
        case PROP_LOCK:
            doRivalPropsLock();
            label = m_pLockNumLabel;
            break;
        case PROP_BANTOUCH:
            doRivalPropsBanTouch();
            label = m_pBanTouchNumLabel;
            break;
        case PROP_UPROW:
            doRivalPropsUpRow();
            label = m_pUpRowNumLabel;
            break;
    }
    if (label) label->setString(text);
    // The attack goes to the rival; the local board is not touched.
    if (index >= PROP_LOCK && CConstants::MODE == 1) CFightClient::sharedFightClient()->useProp(index);
}

void CGameLayer::setPropsMenuOn(bool on) {
    // A ban from the rival keeps the buttons off until it ends, whatever launch ends meanwhile.
    if (on && (m_bBanTouch || m_bAwaitingResult)) return;
    if (m_pPropsMenu) m_pPropsMenu->setTouchEnabled(on);
}

// Stops what the props still have running, as part of reset. The timers go first, so that none of
// them fires on a sprite that has just been removed.
void CGameLayer::resetProps() {
    // A ban still running belongs to the game that ended.
    unschedule(schedule_selector(CGameLayer::countDown));
    // Has to come before the last line, because setPropsMenuOn(true) does nothing while
    // m_bBanTouch is set.
    if (m_bBanTouch) cfFinishPropsBanTouch();
    unschedule(schedule_selector(CGameLayer::moveRocket));
    unschedule(schedule_selector(CGameLayer::showWandEffect));
    // The storm's block count went with the board's; its sprite and the launches go now.
    for (int tag = TAG_STROM; tag <= TAG_WAND; ++tag) removeChildByTag(tag);
    // These two sprites carry no tag, so the loop above does not reach them and they are removed
    // through their pointers.
    if (m_pRocket) m_pRocket->removeFromParent();
    if (m_pWandEffect) m_pWandEffect->removeFromParent();
    m_pRocket = nullptr;
    m_pWandEffect = nullptr;
    // Cleared after the launch sprites are gone, as the end of a launch would set it again.
    m_bPropPending = false;
    m_iPropType = -1;
    m_receivedEffects.clear();
    setPropsMenuOn(true);
}

// ---- launches ----

void CGameLayer::doPropsStrom() {
    CMusicManage::playSoundEffect(SOUND_STROM);
    removeChildByTag(TAG_STROM);
    bamboo::Sprite* storm = propSprite(nullptr, 0.5f, 0);
    storm->setPosition(m_winSize.width / 2, dy(300));
    addChild(storm, Z_PROPS, TAG_STROM);
    storm->runAction(CAnimateFactory::getAnimateByName("strom"));
    // The storm's pull starts at once; the board stays still until the storm has passed.
    m_bPropPending = true;
    // Unlike the other classic props, the storm asks for its effect at launch, not when its
    // animation ends.
    m_iPropType = EFFECT_STROM;
    // Matched by removeBlockFlag in cfFinishPropsStrom, 2.5 s later. A reset sets the count to 0
    // itself and removes the sprite, so this pair is not completed then.
    addBlockFlag();
    setPropsMenuOn(false);
    // Runs beside the animation started above, as a plain timer for the end of the storm.
    storm->runAction(bamboo::Sequence::create(
        bamboo::DelayTime::create(STROM_TIME),
        bamboo::CallFunc::create(this, callfunc_selector(CGameLayer::cfFinishPropsStrom))));
}

void CGameLayer::cfFinishPropsStrom() {
    removeBlockFlag();
    removeChildByTag(TAG_STROM);
    setPropsMenuOn(true);
}

// Shows two rockets: the tagged one rises from its button to the middle and times the effect,
// while m_pRocket crosses the board as decoration.
void CGameLayer::doPropsRocket() {
    removeChildByTag(TAG_ROCKET);
    bamboo::Sprite* rocket = propSprite("item_rocket.png", 0, 0);
    rocket->setPosition(dx(175), 0);
    addChild(rocket, Z_PROPS, TAG_ROCKET);
    // The sprite is anchored at its left edge, so half its width is taken off the middle of the
    // screen.
    const bamboo::Vec2 up(m_winSize.width / 2 - rocket->getContentSize().width / 2, dy(300));
    rocket->runAction(bamboo::Sequence::create(
        bamboo::MoveTo::create(LAUNCH_MOVE, up), bamboo::DelayTime::create(ROCKET_WAIT),
        bamboo::CallFunc::create(this, callfunc_selector(CGameLayer::cfFinishPropsRocket))));
    // Off until cfFinishPropsRocket, so that another prop cannot take over m_iPropType while this
    // launch runs.
    setPropsMenuOn(false);

    // Meanwhile a rocket flies across the board from the right.
    if (m_pRocket) {
        m_pRocket->removeFromParent();
        m_pRocket = nullptr;
    }
    m_pRocket = propSprite(nullptr, 0, 0);
    m_pRocket->setPosition(dx(ROCKET_START_X), dy(ROCKET_Y));
    addChild(m_pRocket, Z_PROPS);
    m_pRocket->runAction(CAnimateFactory::getAnimateByName("rocket"));
    schedule(schedule_selector(CGameLayer::moveRocket), ROCKET_TICK);
}

// Just asks for the effect. The bottom row burns in doPropsEffect, in the first frame that finds
// the board at rest.
void CGameLayer::cfFinishPropsRocket() {
    removeChildByTag(TAG_ROCKET);
    m_bPropPending = true;
    m_iPropType = EFFECT_ROCKET;
    setPropsMenuOn(true);
}

// Moves a fixed step per tick and does not use dt. From 640 to -240 is 880 units, or about 55
// steps of 16; at 0.02 s each the flight takes some 1.1 s and ends before the 1.5 s launch does.
void CGameLayer::moveRocket(float dt) {
    // If the sprite has been taken away, the timer ends itself here.
    if (!m_pRocket) {
        unschedule(schedule_selector(CGameLayer::moveRocket));
        return;
    }
    m_pRocket->setPositionX(m_pRocket->getPositionX() - dx(ROCKET_STEP));
    if (m_pRocket->getPositionX() < dx(ROCKET_END_X)) {
        unschedule(schedule_selector(CGameLayer::moveRocket));
        m_pRocket->removeFromParent();
        m_pRocket = nullptr;
    }
}

// The key rises for 0.5 s and waits another 0.5 s; then cfFinishPropsKey asks for the effect.
void CGameLayer::doPropsKey() {
    removeChildByTag(TAG_KEY);
    bamboo::Sprite* key = propSprite("item_key.png", 0, 0);
    key->setPosition(dx(465), 0);
    addChild(key, Z_PROPS, TAG_KEY);
    const bamboo::Vec2 up(m_winSize.width / 2 - key->getContentSize().width / 2, dy(300));
    key->runAction(bamboo::Sequence::create(
        bamboo::MoveTo::create(LAUNCH_MOVE, up), bamboo::DelayTime::create(KEY_WAIT),
        bamboo::CallFunc::create(this, callfunc_selector(CGameLayer::cfFinishPropsKey))));
}

void CGameLayer::cfFinishPropsKey() {
    m_bPropPending = true;
    m_iPropType = EFFECT_KEY;
    removeChildByTag(TAG_KEY);
}

// The wand reaches the middle after 0.5 s, when the sparkle starts over it, and both stay until
// cfFinishPropsWand at 2.5 s.
void CGameLayer::doPropsWand() {
    // Its sparkle shows once the wand has flown; its pictures get ready meanwhile.
    CAnimateFactory::warmUp("wand");
    removeChildByTag(TAG_WAND);
    bamboo::Sprite* wand = propSprite("item_wand.png", 0, 0);
    wand->setPosition(dx(320), 0);
    addChild(wand, Z_PROPS, TAG_WAND);
    const bamboo::Vec2 up(m_winSize.width / 2 - wand->getContentSize().width / 2, dy(300));
    wand->runAction(bamboo::Sequence::create(
        bamboo::MoveTo::create(LAUNCH_MOVE, up), bamboo::DelayTime::create(WAND_WAIT),
        bamboo::CallFunc::create(this, callfunc_selector(CGameLayer::cfFinishPropsWand))));
    // Switched on again in cfFinishPropsWand, or by resetProps if the game restarts first.
    setPropsMenuOn(false);
    scheduleOnce(schedule_selector(CGameLayer::showWandEffect), WAND_SPARKLE_DELAY);
}

// Replaces an earlier sparkle, so that m_pWandEffect is the one on screen and the end of the
// launch can remove it.
void CGameLayer::showWandEffect(float dt) {
    if (m_pWandEffect) m_pWandEffect->removeFromParent();
    m_pWandEffect = propSprite(nullptr, 0.5f, 0.5f);
    m_pWandEffect->setPosition(m_winSize.width / 2, dy(360));
    addChild(m_pWandEffect, Z_PROPS);
    m_pWandEffect->runAction(CAnimateFactory::getAnimateByName("wand"));
}

// Removes the wand and its sparkle together and leaves the choice of the animal to doPropsEffect.
void CGameLayer::cfFinishPropsWand() {
    m_bPropPending = true;
    m_iPropType = EFFECT_WAND;
    removeChildByTag(TAG_WAND);
    if (m_pWandEffect) {
        m_pWandEffect->removeFromParent();
        m_pWandEffect = nullptr;
    }
    setPropsMenuOn(true);
}

// ---- versus attacks ----

void CGameLayer::cfFinishPropsLock() {
    // Goes through the queue method instead of writing m_iPropType, so a prop of the player's own
    // that is still waiting is not overwritten.
    queueReceivedEffect(EFFECT_LOCK);
    removeChildByTag(TAG_LOCK_RECEIVED);
}

void CGameLayer::cfFinishUpRow() {
    queueReceivedEffect(EFFECT_UPROW);
    removeChildByTag(TAG_UPROW_RECEIVED);
}

// There is one slot for a waiting effect, m_iPropType, shared by the player's props and the
// attacks received. If a wand is waiting when a lock attack lands, the wand keeps the slot and the
// lock goes on the list.
void CGameLayer::queueReceivedEffect(int type) {
    // Two attacks landing together must both take effect, one frame step each.
    if (m_bPropPending) {
        m_receivedEffects.push_back(type);
        return;
    }
    m_bPropPending = true;
    m_iPropType = type;
}

// ---- effects ----

bool CGameLayer::doPropsEffect() {
    // Called by update with the board at rest. In the scoring cases m_iScore is set before
    // addScore, which takes no points of its own, so each piece hit counts 200.
    switch (m_iPropType) {
        case EFFECT_STROM: {
            const float x = m_winSize.width / 2, y = dy(300);
            for (int i = 0; i < CELLS; ++i) {
                CPanda* p = m_ppBoard[i];
                // Drawn for each piece by itself, so about one in ten stays: of 40 pieces roughly
                // 4, but the number varies.
                if (!p || rnd() < STROM_SPARE) continue;
                p->m_iScore = PROP_SCORE;
                p->addScore();
                p->enterBlackhole(x, y);
            }
            // The storm leaves the board nearly empty, so the next rise brings three rows, as on a
            // fresh board.
            m_iRiseRows = 3;
            break;
        }
        case EFFECT_ROCKET:
            CMusicManage::playSoundEffect(SOUND_BOMB);
            for (int column = 0; column < COLUMNS; ++column) {
                // Rows count from the top, which makes ROWS - 1 the bottom one. Empty cells are
                // passed over.
                CPanda* p = getPanda(ROWS - 1, column);
                if (!p) continue;
                p->m_iScore = PROP_SCORE;
                p->addScore();
                p->burn();
            }
            break;
        case EFFECT_KEY:
            for (int i = 0; i < CELLS; ++i) {
                CPanda* p = m_ppBoard[i];
                // Only locked pieces are hit. They get lockBreak instead of burn.
                if (!p || p->getVariant() != CPanda::VARIANT_LOCK) continue;
                p->m_iScore = PROP_SCORE;
                p->addScore();
                p->lockBreak();
            }
            break;
        case EFFECT_WAND: {
            // The pig is never drawn.
            const int type = static_cast<int>(lrand48() % 6);
            for (int i = 0; i < CELLS; ++i) {
                CPanda* p = m_ppBoard[i];
                if (!p || p->getType() != type) continue;
                p->m_iScore = PROP_SCORE;
                p->addScore();
                p->burn();
            }
            break;
        }
        case EFFECT_LOCK: {
            int locked = 0;
            // Goes through the cells from the top row down, left to right, and locks the first six
            // pieces without a variant. With four such pieces it locks four.
            for (int i = 0; i < CELLS && locked < LOCKS_RECEIVED; ++i) {
                CPanda* p = m_ppBoard[i];
                if (!p || p->getVariant() != CPanda::VARIANT_NONE) continue;
                p->setVariant(CPanda::VARIANT_LOCK);
                ++locked;
            }
            break;
        }
        case EFFECT_UPROW:
            // One row, pushed up in this frame: the long step makes the rise due whatever is left
            // of the interval.
            m_iRiseRows = 1;
            risePandas(m_fRiseInterval + 1);
            break;
        default: break;
    }
    // The request is dropped even when the type is unknown or no piece was hit, and the true
    // result ends the frame step in update.
    m_bPropPending = false;
    m_iPropType = -1;
    return true;
}
