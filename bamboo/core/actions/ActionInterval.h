#pragma once
// Actions that run over a duration. Each step adds the frame's dt to the elapsed time and applies
// progress elapsed / duration; a newly started action gets the whole dt of its first step. The
// action is done once the elapsed time reaches the duration (with a hair of slack for float sums
// of frame deltas), and its last step applies exactly t = 1, so end values are exact.
#include "bamboo/core/Action.h"

namespace bamboo {

class ActionInterval : public FiniteTimeAction {
public:
    // Thirty frames of 1/60 s summed in float may fall this far short of 0.5 s.
    static constexpr double TIME_SLACK = 1e-6;

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    // Elapsed time past the duration, never negative.
    double getOvershoot() const override;
    double getElapsed() const { return m_elapsed; }
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override { return nullptr; }

protected:
    ActionInterval() = default;
    // A negative or non-finite duration is logged and taken as 0 (done at the first step).
    bool initWithDuration(float duration);
    // Progress for the elapsed time: in [0, 1), and exactly 1 once done.
    float progress() const;
    // For composites driven through update(t) (an ease around a sequence): steps forward to the
    // time t * duration. Time never runs backwards, so t below the last value only holds still.
    void advanceTo(float t);

    double m_elapsed = 0;
};

// Takes an autoreleased hold of a freshly built action, or deletes it when its init failed.
template <typename T>
T* autoreleaseIf(T* action, bool ok) {
    if (!ok) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

}  // namespace bamboo
