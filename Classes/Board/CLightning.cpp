/*
 * Strikes a row or column of the board and shows the bolt over it, holding a block flag on the
 * current game layer meanwhile. The caller sets the row or column and the scale before doAction,
 * which strikes at once and pulses relative to that scale; cfTimeOut then ends the bolt.
 */
#include "Board/CLightning.h"

#include "Board/CGameLayer.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/SpriteFrameCache.h"

const char* const CLightning::SPRITE_FRAME_NAME[2] = {"lightning_h.png", "lightning_v.png"};
const int CLightning::SCALE_COUNT = 2;

CLightning* CLightning::create(Dir dir) {
    auto* bolt = new CLightning();
    if (!bolt->initWithDir(dir)) {
        delete bolt;
        return nullptr;
    }
    bolt->autorelease();
    return bolt;
}

bool CLightning::initWithDir(Dir dir) {
    if (dir != DIR_HORIZONTAL && dir != DIR_VERTICAL) {
        BBLOG("CLightning: no direction %d", static_cast<int>(dir));
        return false;
    }
    bamboo::SpriteFrame* frame =
        bamboo::SpriteFrameCache::getInstance()->getSpriteFrameByName(SPRITE_FRAME_NAME[dir]);
    if (!frame) {
        BBLOG("CLightning: frame %s is missing", SPRITE_FRAME_NAME[dir]);
        return false;
    }
    if (!initWithSpriteFrame(frame)) return false;
    m_dir = dir;
    // Raised only after the last failing return, so a bolt that create deletes leaves no flag
    // behind.
    if (CGameLayer* layer = CGameLayer::currentGameLayer()) {
        layer->addBlockFlag();
        m_bBlocking = true;
    }
    return true;
}

void CLightning::doAction() {
    if (CGameLayer* layer = CGameLayer::currentGameLayer()) {
        if (m_dir == DIR_HORIZONTAL)
            layer->doExplode6(m_iRow, 0, 0);
        else
            layer->doExplode6(0, m_iCol, 1);
    }
    // The bolt pulses across its line: squeezed across it, back, twice, then thinned out.
    const float sx = getScaleX(), sy = getScaleY();
    const bool horizontal = m_dir == DIR_HORIZONTAL;
    // ScaleTo takes absolute scales, hence the factors on sx and sy: a horizontal bolt with sy 2
    // goes to 1.2, 2, 1.2, 2 and finally 0.2, five steps of PULSE_TIME.
    auto squeeze = [&](float k) -> bamboo::FiniteTimeAction* {
        return horizontal ? bamboo::ScaleTo::create(PULSE_TIME, sx, k * sy)
                          : bamboo::ScaleTo::create(PULSE_TIME, k * sx, sy);
    };
    bamboo::FiniteTimeAction* pulse = bamboo::Sequence::create(squeeze(0.6f), squeeze(1.0f));
    runAction(
        bamboo::Sequence::create(bamboo::Repeat::create(pulse, SCALE_COUNT), squeeze(0.1f),
                                 bamboo::CallFunc::create(this, callfunc_selector(CLightning::cfTimeOut))));
}

void CLightning::cfTimeOut() {
    // Gives back only a flag this bolt raised, and only once.
    if (m_bBlocking) {
        m_bBlocking = false;
        if (CGameLayer* layer = CGameLayer::currentGameLayer()) layer->removeBlockFlag();
    }
    removeFromParent();
}
