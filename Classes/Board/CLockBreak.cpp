/*
 * Shows a lock bursting into four pieces. Creation builds the fragments and starts them outward,
 * and timers then lead through the stages: spread, fall and removal of the whole node with its
 * fragments.
 */
#include "Board/CLockBreak.h"

#include "App/CConstants.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/actions/MoveActions.h"
#include "bamboo/core/actions/RotateActions.h"
#include "bamboo/core/actions/Spawn.h"

// The order must match the offsets in initWithCell: left top, left bottom, right top, right
// bottom.
const char* const CLockBreak::FRAGMENT_FRAMES[4] = {
    "lock_1_breaklt.png",
    "lock_1_breaklb.png",
    "lock_1_breakrt.png",
    "lock_1_breakrb.png",
};

CLockBreak* CLockBreak::create(float cellW, float cellH) {
    auto* breaker = new CLockBreak();
    if (!breaker->initWithCell(cellW, cellH)) {
        delete breaker;
        return nullptr;
    }
    breaker->autorelease();
    return breaker;
}

bool CLockBreak::initWithCell(float cellW, float cellH) {
    if (!Sprite::init()) return false;
    const float w = cellW * 0.5f, h = cellH * 0.5f;
    const bamboo::Vec2 offsets[4] = {{-w, h}, {-w, -h}, {w, h}, {w, -h}};
    bamboo::SpriteFrameCache* cache = bamboo::SpriteFrameCache::getInstance();
    int built = 0;
    for (int i = 0; i < 4; ++i) {
        bamboo::SpriteFrame* frame = cache->getSpriteFrameByName(FRAGMENT_FRAMES[i]);
        if (!frame) continue;
        bamboo::Sprite* fragment = bamboo::Sprite::createWithSpriteFrame(frame);
        if (!fragment) continue;
        // The fragments replace the lock overlay, which the piece shows at screen scale.
        fragment->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
        fragment->setPosition(offsets[i]);
        addChild(fragment);
        // Each fragment moves by its own starting offset, doubling its distance. In an 80 by 80
        // cell the first goes from (-40, 40) to (-80, 80).
        fragment->runAction(bamboo::Spawn::create(bamboo::MoveBy::create(SPREAD_TIME, offsets[i]),
                                                  bamboo::RotateBy::create(SPREAD_TIME, 240)));
        ++built;
    }
    // A missing frame costs only its own fragment; creation fails only when none could be built.
    if (built == 0) return false;
    scheduleOnce(schedule_selector(CLockBreak::cfStartFall), SPREAD_TIME);
    return true;
}

// Starts once the spread is over, so the fall and MoveBy do not both change a fragment's height.
void CLockBreak::cfStartFall(float) {
    // An interval of 0 runs fallStep on every frame.
    schedule(schedule_selector(CLockBreak::fallStep), 0);
    scheduleOnce(schedule_selector(CLockBreak::cfRemove), FALL_TIME);
}

void CLockBreak::fallStep(float) {
    for (bamboo::Node* fragment : getChildren())
        fragment->setPositionY(fragment->getPositionY() - 10 * CConstants::SCALE_Y);
}

void CLockBreak::cfRemove(float) {
    unschedule(schedule_selector(CLockBreak::fallStep));
    removeFromParent();
}
