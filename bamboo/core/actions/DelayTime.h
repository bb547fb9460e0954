#pragma once
// Waits for its duration and changes nothing; the pause between the steps of a sequence.
#include "bamboo/core/actions/ActionInterval.h"

namespace bamboo {

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    // A delay is its own reverse.
    DelayTime* reverse() const override;
    void update(float t) override {}

protected:
    DelayTime() = default;
};

}  // namespace bamboo
