/*
 * Runs a feather's whole life from one action sequence: it tilts and swings in place, then two
 * callbacks start and stop a per-frame step that moves, shrinks and fades it. The fall therefore
 * lasts exactly as long as the four swings between those callbacks, 1.6 s.
 */
#include "Board/CFeather.h"

#include <cstdlib>

#include "App/CConstants.h"
#include "Board/BoardRandom.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/actions/CallFunc.h"
#include "bamboo/core/actions/DelayTime.h"
#include "bamboo/core/actions/RotateActions.h"
#include "bamboo/core/actions/Sequence.h"

using board_random::rnd;

CFeather* CFeather::create(const std::string& frameName) {
    auto* feather = new CFeather();
    if (!feather->initWithFrameName(frameName)) {
        delete feather;
        return nullptr;
    }
    feather->autorelease();
    return feather;
}

bool CFeather::initWithFrameName(const std::string& frameName) {
    bamboo::SpriteFrame* frame = bamboo::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame || !initWithSpriteFrame(frame)) return false;

    // This draw sets both tilt and delay: 0.5 gives a start angle of -22.5 or 67.5, by side, and a
    // wait of 0.1 s.
    const double r = rnd();
    float startAngle, swing;
    if (rnd() < 0.5) {
        startAngle = static_cast<float>(-45 * r);
        swing = -20;
    } else {
        startAngle = static_cast<float>(45 * (r + 1));
        swing = 20;
    }
    setRotation(startAngle);
    runAction(bamboo::Sequence::create({
        bamboo::DelayTime::create(static_cast<float>(0.2 * r)),
        bamboo::RotateTo::create(0.5f, -startAngle),
        bamboo::RotateTo::create(0.5f, 0),
        bamboo::CallFunc::create(this, callfunc_selector(CFeather::cfStartFall)),
        bamboo::RotateTo::create(0.4f, swing),
        bamboo::RotateTo::create(0.4f, -swing),
        bamboo::RotateTo::create(0.4f, swing),
        bamboo::RotateTo::create(0.4f, -swing),
        bamboo::CallFunc::create(this, callfunc_selector(CFeather::cfRemove)),
    }));
    return true;
}

void CFeather::cfStartFall() { schedule(schedule_selector(CFeather::fallStep), 0); }

void CFeather::fallStep(float dt) {
    setPositionY(getPositionY() - 2 * CConstants::SCALE_Y);
    // From full size the steps give 0.9, 0.81, 0.729 and 0.656, where shrinking stops.
    if (getScaleX() > 0.7f && getScaleY() > 0.7f) {
        m_fShrinkTimer += dt;
        if (m_fShrinkTimer >= SHRINK_INTERVAL) {
            m_fShrinkTimer = 0;
            setScale(getScaleX() * 0.9f, getScaleY() * 0.9f);
        }
    }
    // The guard keeps the byte from wrapping below zero: from 255 the fade can reach 9 and no
    // lower.
    if (getOpacity() >= 10) setOpacity(static_cast<uint8_t>(getOpacity() - 2));
}

void CFeather::cfRemove() {
    unschedule(schedule_selector(CFeather::fallStep));
    // Goes last, since it may drop the last reference to the feather.
    removeFromParent();
}
