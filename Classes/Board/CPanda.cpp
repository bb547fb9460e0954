/*
 * Runs a board piece as a status machine: a motion sets m_status, starts an action or timer, and
 * usually a cf callback then picks the next status or takes the piece away. Clearing goes through
 * explode(), which pays the score and branches on the variant; burn() and lightningStrike() reach
 * it after a delay. Fire and blackhole pieces outlive their clearing and hold one block count on
 * the game layer until cfBomb() or cfBlackhole() gives it back. Whether a piece may fall is asked
 * of the shared CGameLayer, as the piece itself stores no row or column.
 */
#include "Board/CPanda.h"

#include <cstdlib>
#include <string>

#include "App/CAnimateFactory.h"
#include "App/CConstants.h"
#include "App/CMusicManage.h"
#include "App/CTools.h"
#include "App/SoundEffects.h"
#include "Board/BoardRandom.h"
#include "Board/CClearPop.h"
#include "Board/CFeather.h"
#include "Board/CGameLayer.h"
#include "Board/CLbBMFScore.h"
#include "Board/CLockBreak.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Scheduler.h"
#include "bamboo/core/SpriteFrameCache.h"

using board_random::rnd;

using bamboo::Vec2;

const float CPanda::WINK_INTERVAL = 5.0f;
const float CPanda::WINK_BACK_INTERVAL = 0.2f;
const float CPanda::SHAKE_TIME = 0.05f;
float CPanda::SHAKE_DIS_X = 5.0f;
float CPanda::SHAKE_DIS_Y = 5.0f;
bool CPanda::s_bInited = false;
// Indexed by Type, so the order must follow the enum in CPandaTypes.
const char* const CPanda::s_pTypePrefixImg[7] = {"panda", "monkey", "cat", "bird", "rabbit", "bear", "pig"};
const char* const CPanda::s_pNormalImg = "_normal.png";
const char* const CPanda::s_pWinkImg = "_wink.png";
const char* const CPanda::s_pBurnImg = "_burn.png";
const char* const CPanda::s_pFeatherImg = "_feather.png";
const char* const CPanda::s_pLock = "lock_1.png";
const char* const CPanda::s_pBone = "bone.png";

namespace {
// z-orders on the game layer and of a travelling fire piece in the board node.
constexpr int Z_EFFECT = 300;
constexpr int Z_FIRE = 109;

// The animation a special variant plays on the effect sprite.
const char* variantAnimation(CPanda::Variant v) {
    // NONE and LOCK have no animation; the null tells setVariant() to leave the effect sprite
    // alone.
    switch (v) {
        case CPanda::VARIANT_LIGHT: return "light";
        case CPanda::VARIANT_FIRE: return "fire";
        case CPanda::VARIANT_LIGHTNING: return "lightning";
        case CPanda::VARIANT_BLACKHOLE: return "blackhole";
        default: return nullptr;
    }
}
}  // namespace

CPanda::CPanda() {
    if (!s_bInited) initialise();
    // The random share keeps pieces from blinking in step: a draw of 0.5 gives 5 * 1.5 = 7.5 s.
    m_fWinkInterval = static_cast<float>(WINK_INTERVAL * (1 + rnd()));
}

CPanda::~CPanda() = default;

CPanda* CPanda::create() {
    auto* p = new CPanda();
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool CPanda::init() { return Sprite::init(); }

void CPanda::initialise() {
    // The offsets are multiplied in place, so a second run would scale them again: at a ratio of
    // 2, 5 becomes 10 and then 20.
    if (s_bInited) return;
    SHAKE_DIS_X *= CConstants::SCALE / CConstants::POSITION_SCALE;
    SHAKE_DIS_Y *= CConstants::SCALE / CConstants::POSITION_SCALE;
    s_bInited = true;
}

std::string CPanda::frameName(const char* suffix) const {
    int t = static_cast<int>(m_type);
    // m_type is public and can be set without setType()'s check; an out-of-range value falls back
    // to the panda instead of reading past the table.
    if (t < TYPE_PANDA || t > TYPE_PIG) t = TYPE_PANDA;
    return std::string(s_pTypePrefixImg[t]) + suffix;
}

void CPanda::showFrame(const std::string& name) {
    if (bamboo::SpriteFrame* frame = bamboo::SpriteFrameCache::getInstance()->getSpriteFrameByName(name))
        setDisplayFrame(frame);
}

void CPanda::ensureEffectSprite() {
    // Made once; its centre comes from the content size at that moment, so setType() shows the
    // frame first.
    if (m_pEffectSprite) return;
    m_pEffectSprite = bamboo::Sprite::create();
    m_pEffectSprite->setPosition(getContentSize().width * 0.5f, getContentSize().height * 0.5f);
    m_pEffectSprite->setVisible(false);
    addChild(m_pEffectSprite);
}

// ---- set-up ----

void CPanda::setType(Type type) {
    if (type < TYPE_PANDA || type > TYPE_PIG) {
        BBLOG("CPanda::setType: no animal %d", static_cast<int>(type));
        return;
    }
    m_type = type;
    showFrame(frameName(s_pNormalImg));
    ensureEffectSprite();
    schedule(schedule_selector(CPanda::update), 0.05f);
}

void CPanda::setVariant(Variant variant) {
    if (variant < VARIANT_NONE || variant > VARIANT_BLACKHOLE) {
        BBLOG("CPanda::setVariant: no variant %d", static_cast<int>(variant));
        return;
    }
    m_variant = variant;
    if (variant == VARIANT_LOCK) {
        if (getChildByTag(TAG_LOCK)) return;  // one overlay however often it is locked
        bamboo::Sprite* lock = bamboo::Sprite::createWithSpriteFrameName(s_pLock);
        lock->setPosition(getContentSize().width * 0.5f, getContentSize().height * 0.5f);
        addChild(lock, 0, TAG_LOCK);
        return;
    }
    if (const char* anim = variantAnimation(variant)) {
        ensureEffectSprite();
        m_pEffectSprite->setVisible(true);
        // Without this, an earlier variant's animation would go on changing frames beside the new
        // one.
        m_pEffectSprite->stopAllActions();
        m_pEffectSprite->runAction(CAnimateFactory::getAnimateByName(anim));
    }
}

// ---- touch feedback ----

void CPanda::onTouch() {
    // The animal's number doubles as the sound id, so renumbering Type changes the sounds.
    CMusicManage::playSoundEffect(static_cast<int>(m_type));
    genFeather();
    genFeather();
}

void CPanda::genFeather() {
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (!layer) return;
    CFeather* feather = CFeather::create(frameName(s_pFeatherImg));
    if (!feather) return;
    feather->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    // A share of the cell, then a coin toss for the side: in an 80-wide cell, draws of 0.25 and
    // 0.3 give dx = -20.
    float dx = static_cast<float>(rnd() * layer->m_fCellW);
    if (rnd() < 0.5) dx = -dx;
    float dy = static_cast<float>(rnd() * layer->m_fCellH);
    if (rnd() < 0.5) dy = -dy;
    feather->setPosition(getPosition() + Vec2(dx, dy));
    layer->addChild(feather, Z_EFFECT);
}

// ---- blinking ----

void CPanda::update(float dt) {
    // A blink would paint over the burn frame or the bone.
    if (m_status == STATUS_BURN || m_status == STATUS_LIGHTNING || m_status == STATUS_ENTERBLACKHOLE) return;
    m_fWinkTimer += dt;
    if (!m_bWinking) {
        if (m_fWinkTimer >= m_fWinkInterval) {
            showFrame(frameName(s_pWinkImg));
            m_bWinking = true;
            m_fWinkTimer = 0;
            m_fWinkInterval = static_cast<float>(WINK_INTERVAL * (1 + rnd()));
        }
    } else if (m_fWinkTimer >= WINK_BACK_INTERVAL) {
        showFrame(frameName(s_pNormalImg));
        m_bWinking = false;
        m_fWinkTimer = 0;
    }
}

// ---- board motions ----

void CPanda::fall() {
    // One call moves one cell: cfFall() only marks NEEDFALL, so a fall of three cells takes three
    // calls, 0.1 s each. The early return keeps a second call from stacking another move.
    if (m_status == STATUS_FALL) return;
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (!layer || !layer->checkNeedFallAndDown(this)) {
        m_status = STATUS_NORMAL;
        return;
    }
    m_status = STATUS_FALL;
    runAction(bamboo::Sequence::create(bamboo::MoveBy::create(0.1f, Vec2(0, -layer->m_fCellH)),
                                       bamboo::CallFunc::create(this, callfunc_selector(CPanda::cfFall))));
}

void CPanda::cfFall() {
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    m_status = layer && layer->checkNeedFall(this) ? STATUS_NEEDFALL : STATUS_NORMAL;
}

void CPanda::rise(int rows) {
    // The move is relative, so a repeated call would add its rows to the first: 2 rows asked for
    // twice would end 4 up.
    if (m_status == STATUS_RISE) return;
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (!layer) return;
    m_status = STATUS_RISE;
    runAction(bamboo::Sequence::create(bamboo::MoveBy::create(0.3f, Vec2(0, rows * layer->m_fCellH)),
                                       bamboo::CallFunc::create(this, callfunc_selector(CPanda::cfRise))));
}

void CPanda::cfRise() { m_status = STATUS_NORMAL; }

void CPanda::drop() {
    if (m_status == STATUS_DROP) return;
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (!layer) return;
    m_status = STATUS_DROP;
    runAction(bamboo::MoveBy::create(0.3f, Vec2(0, -layer->m_fDropDistance)));
}

void CPanda::enter() {
    if (m_status == STATUS_ENTER) return;
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (!layer) return;
    m_status = STATUS_ENTER;
    CMusicManage::playSoundEffect(SOUND_DROP);
    // The target below is absolute; a drop or shake still running would pull against it.
    stopAllActions();
    // Centre of the top row: half a cell under the top edge, so 800 and a cell of 80 give 760.
    Vec2 rowZero(getPositionX(), layer->m_fTopY - 0.5f * layer->m_fCellH);
    runAction(bamboo::Sequence::create(bamboo::MoveTo::create(0.1f, rowZero),
                                       bamboo::CallFunc::create(this, callfunc_selector(CPanda::cfEnter))));
}

void CPanda::cfEnter() {
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (layer && layer->checkNeedFall(this)) {
        m_status = STATUS_NEEDFALL;
        return;
    }
    CMusicManage::playSoundEffect(SOUND_DROP_CRASH);
    m_status = STATUS_NORMAL;
}

void CPanda::enterShake() {
    if (m_status == STATUS_ENTERSHAKE) return;
    m_status = STATUS_ENTERSHAKE;
    Vec2 step(-SHAKE_DIS_X, SHAKE_DIS_Y);
    // Step and counter-step cancel out, so the piece is back where it began every 2 * 0.05 = 0.1
    // s.
    bamboo::Action* shake = bamboo::RepeatForever::create(bamboo::Sequence::create(
        bamboo::MoveBy::create(SHAKE_TIME, step), bamboo::MoveBy::create(SHAKE_TIME, step * -1.0f)));
    shake->setTag(TAG_ENTER_SHAKE);
    runAction(shake);
}

void CPanda::endEnterShake() {
    stopActionByTag(TAG_ENTER_SHAKE);
    m_status = STATUS_NORMAL;
}

void CPanda::explodeShake() {
    // The status is not changed here, so the tag is what stops a second shake from being added.
    if (getActionByTag(TAG_EXPLODE_SHAKE)) return;
    Vec2 step(m_shakeDir == SHAKE_RIGHT ? SHAKE_DIS_X : -SHAKE_DIS_X, SHAKE_DIS_Y);
    bamboo::Action* shake = bamboo::RepeatForever::create(bamboo::Sequence::create(
        bamboo::MoveBy::create(SHAKE_TIME, step), bamboo::MoveBy::create(SHAKE_TIME, step * -1.0f)));
    shake->setTag(TAG_EXPLODE_SHAKE);
    runAction(shake);
}

void CPanda::endExplodeShake() {
    if (getActionByTag(TAG_EXPLODE_SHAKE)) stopActionByTag(TAG_EXPLODE_SHAKE);
}

// ---- clearing and effects ----

void CPanda::explode() {
    // BURN and LIGHTNING pass, since cfBurn() and cfLightningStrike() come here with those
    // statuses.
    if (m_status == STATUS_EXPLODE || m_status == STATUS_FIRE || m_status == STATUS_BLACKHOLE) return;
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (!layer) return;
    m_status = STATUS_EXPLODE;
    genFeather();
    genFeather();
    // Paid before the switch, because the piece may be gone after it.
    addScore();
    // removePanda may free this piece: nothing of it is touched afterwards. The pop is drawn
    // beside the rules, before the piece goes.
    switch (m_variant) {
        // Only the lock goes: lockBreak() puts the piece back to NORMAL and it stays on the board.
        case VARIANT_LOCK: lockBreak(); break;
        case VARIANT_LIGHT:
            CClearPop::spawn(layer, this, true, layer->m_pBoardNode);
            layer->doByVariantExplode4(this);
            layer->removePanda(this);
            break;
        // No removePanda() here: the piece still has to travel, and cfBomb() ends it.
        case VARIANT_FIRE: fire(); break;
        case VARIANT_LIGHTNING:
            CClearPop::spawn(layer, this, true, layer->m_pBoardNode);
            layer->doByVariantExplode6(this);
            layer->removePanda(this);
            break;
        case VARIANT_BLACKHOLE: blackhole(); break;
        case VARIANT_NONE:
        default:
            CClearPop::spawn(layer, this, false, nullptr);
            layer->removePanda(this);
            break;
    }
}

void CPanda::addScore() {
    if (m_iScore < 1) return;
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (!layer) return;
    // Zeroed before it is paid, so a locked piece that scores when its lock breaks pays nothing at
    // its next clearing unless given a new score.
    const int score = m_iScore;
    m_iScore = 0;
    // Scores of pieces cleared at once close enough to overlap make one number.
    CLbBMFScore::showScore(layer, score, getPosition(), Z_EFFECT);
    layer->addScore(score);
}

void CPanda::lockBreak() {
    removeChildByTag(TAG_LOCK);
    m_variant = VARIANT_NONE;
    // When explode() calls this the status is EXPLODE, and leaving it would make explode() ignore
    // the piece's next clearing.
    m_status = STATUS_NORMAL;
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (layer) {
        if (CLockBreak* breaker = CLockBreak::create(layer->m_fCellW, layer->m_fCellH)) {
            breaker->setPosition(getPosition());
            layer->addChild(breaker, Z_EFFECT);
        }
    }
    CMusicManage::playSoundEffect(SOUND_UNLOCK);
}

void CPanda::fire() {
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (!layer) return;
    CMusicManage::playSoundEffect(SOUND_FIVE_FIRE);
    m_status = STATUS_FIRE;
    if (m_pEffectSprite) m_pEffectSprite->setVisible(false);
    runAction(CAnimateFactory::getAnimateByName("fireEffect"));
    if (getParent()) getParent()->reorderChild(this, Z_FIRE);
    // The cell is free at once; the sprite goes on down the column.
    layer->erasePanda(this);
    // One count at most per piece; cfBomb() gives it back after the burst.
    if (!m_bBlocking) {
        layer->addBlockFlag();
        m_bBlocking = true;
    }
    schedule(schedule_selector(CPanda::fireFall), 0, bamboo::Scheduler::REPEAT_FOREVER, 0.1f);
}

void CPanda::fireFall(float dt) {
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (!layer) return;
    if (getPositionY() <= layer->m_fOriginY + 10 * CConstants::SCALE_Y) {
        unschedule(schedule_selector(CPanda::fireFall));
        stopAllActions();
        bamboo::ActionInterval* bomb = CAnimateFactory::getAnimateByName("bomb");
        bamboo::CallFunc* done = bamboo::CallFunc::create(this, callfunc_selector(CPanda::cfBomb));
        // Without a bomb animation the callback runs alone, so the block count is still given
        // back. The cast gives both branches one pointer type.
        runAction(bomb ? static_cast<bamboo::Action*>(bamboo::Sequence::create(bomb, done)) : done);
        return;
    }
    // A fixed step per frame, whatever dt is: at 60 frames a second and SCALE_Y 1, 180 units a
    // second.
    setPositionY(getPositionY() - 3 * CConstants::SCALE_Y);
    CPanda* below = layer->getPandaViaPos(getPositionX(), getPositionY());
    // The fall spares what every blast spares: an active hole set burning would pull the board
    // and score a second time.
    if (below && below != this && !CGameLayer::isBlastImmune(below)) {
        // Set now because explode() pays it a second later. Several frames can hit the same piece;
        // burn() ignores the repeats.
        below->m_iScore = 200;
        below->burn();
    }
}

void CPanda::cfBomb() {
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (layer) {
        CClearPop::spawn(layer, this, true, layer->m_pBoardNode);
        layer->doByVariantExplode5(this);
        if (m_bBlocking) layer->removeBlockFlag();
    }
    m_bBlocking = false;
    // The grid let go of the piece in fire(), so only the scene node is left to remove. Last,
    // since this may free the piece.
    removeFromParent();
}

void CPanda::burn() {
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    // Done before the status check, so a piece already burning or exploding is let go of too.
    if (layer && layer->m_pDragPanda == this) layer->m_pDragPanda = nullptr;
    if (m_status == STATUS_EXPLODE || m_status == STATUS_BURN) return;
    m_status = STATUS_BURN;
    // The lock no longer protects it; its overlay burns with the piece.
    if (m_variant == VARIANT_LOCK) m_variant = VARIANT_NONE;
    showFrame(frameName(s_pBurnImg));
    // LIGHT to BLACKHOLE keep their variant and go off when this ends.
    scheduleOnce(schedule_selector(CPanda::cfBurn), 1.0f);
}

void CPanda::cfBurn(float dt) { explode(); }

void CPanda::lightningStrike() {
    if (m_status == STATUS_LIGHTNING) return;
    m_status = STATUS_LIGHTNING;
    showFrame(s_pBone);
    scheduleOnce(schedule_selector(CPanda::cfLightningStrike), 0.5f);
}

void CPanda::cfLightningStrike(float dt) {
    // Lightning takes locked pieces too: the lock goes first, then the piece.
    if (m_variant == VARIANT_LOCK) lockBreak();
    // After a broken lock the piece is NORMAL with variant NONE, so this clears it as a plain one.
    explode();
}

void CPanda::blackhole() {
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (!layer) return;
    CClearPop::spawn(layer, this, true, layer->m_pBoardNode);
    m_status = STATUS_BLACKHOLE;
    if (m_pEffectSprite) m_pEffectSprite->setVisible(false);
    runAction(CAnimateFactory::getAnimateByName("blackholeEffect"));
    if (!m_bBlocking) {
        layer->addBlockFlag();
        m_bBlocking = true;
    }
    layer->doByVariantExplode7(this);
    // A piece pulled in now needs 0.5 + 1.5 = 2.0 s in enterBlackhole(), so it is gone before the
    // hole closes.
    scheduleOnce(schedule_selector(CPanda::cfBlackhole), 2.5f);
}

void CPanda::cfBlackhole(float dt) {
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (!layer) return;
    // The count goes back first: removePanda() may free the piece, and m_bBlocking with it.
    if (m_bBlocking) layer->removeBlockFlag();
    m_bBlocking = false;
    layer->removePanda(this);
}

void CPanda::enterBlackhole(float x, float y) {
    CGameLayer* layer = CGameLayer::sharedGameLayer();
    if (!layer) return;
    m_status = STATUS_ENTERBLACKHOLE;
    // A burn or a strike already under way would explode the piece in mid-flight, off the grid.
    unschedule(schedule_selector(CPanda::cfBurn));
    unschedule(schedule_selector(CPanda::cfLightningStrike));
    layer->erasePanda(this);
    const Vec2 hole(x, y);
    bamboo::BezierConfig curve;
    // Equal to the start point, so controlPoint_2 alone bends the path.
    curve.controlPoint_1 = getPosition();
    curve.controlPoint_2 = CTools::rotateAngle(getPosition(), hole, 0.5f, 0.866f);
    curve.endPosition = hole;
    runAction(bamboo::Sequence::create(
        bamboo::DelayTime::create(0.5f), bamboo::BezierTo::create(1.5f, curve),
        bamboo::CallFunc::create(this, callfunc_selector(CPanda::cfEnterBlackhole))));
    // Runs every frame from now, so the piece already turns during the 0.5 s delay.
    schedule(schedule_selector(CPanda::doEnterBlackholeAction), 0);
}

void CPanda::doEnterBlackholeAction(float dt) {
    // From scale 1 it takes four steps, 0.9, 0.81, 0.729 and 0.656, the last after about 1.2 s;
    // then the size holds.
    if (getScaleX() > 0.7f && getScaleY() > 0.7f) {
        m_fShrinkTimer += dt;
        if (m_fShrinkTimer >= 0.3f) {
            m_fShrinkTimer = 0;
            setScale(getScaleX() * 0.9f, getScaleY() * 0.9f);
        }
    }
    setRotation(getRotation() + 6);
}

void CPanda::cfEnterBlackhole() {
    unschedule(schedule_selector(CPanda::doEnterBlackholeAction));
    removeFromParent();
}
