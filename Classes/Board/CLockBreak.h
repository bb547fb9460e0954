#pragma once
// A breaking lock: four fragments (upper-left, lower-left, upper-right, lower-right) fly apart
// while turning for 0.4 s, then fall for 0.6 s, and the breaker removes itself.
#include "bamboo/core/Sprite.h"

class CLockBreak : public bamboo::Sprite {
public:
    // Fragment frame names, upper-left, lower-left, upper-right, lower-right.
    static const char* const FRAGMENT_FRAMES[4];
    static constexpr float SPREAD_TIME = 0.4f;
    static constexpr float FALL_TIME = 0.6f;

    // The fragments start at (-w, h), (-w, -h), (w, h), (w, -h), w and h being half the board's
    // cell width and height. A fragment whose frame is missing is left out; null when none of
    // them can be built.
    static CLockBreak* create(float cellW, float cellH);

    // One frame of the fragments' fall.
    void fallStep(float dt);
    // The fragments stop spreading and start falling.
    void cfStartFall(float dt);
    // The effect is over.
    void cfRemove(float dt);

protected:
    CLockBreak() = default;
    bool initWithCell(float cellW, float cellH);
};
