#pragma once
// One feather shaken loose from a touched or exploding piece: it tilts, swings while it falls,
// shrinks and fades, and removes itself after about 2.8 s.
#include <string>

#include "bamboo/core/Sprite.h"

class CFeather : public bamboo::Sprite {
public:
    // A feather from the named sprite frame, its motion started (two random draws: the tilt,
    // then the side). Null, with no draw made, when the frame is missing.
    static CFeather* create(const std::string& frameName);

    // Seconds between two shrink steps while falling.
    static constexpr float SHRINK_INTERVAL = 0.3f;

    // One frame of the fall: down 2 * SCALE_Y, shrink steps while above 0.7, fade by 2.
    void fallStep(float dt);
    // The swing begins: the feather starts falling.
    void cfStartFall();
    // The swing is over: the feather stops falling and goes.
    void cfRemove();

    // Seconds since the last shrink step.
    float m_fShrinkTimer = 0;

protected:
    CFeather() = default;
    bool initWithFrameName(const std::string& frameName);
};
