/*
 * Builds pauses; since waiting looks the same backwards, copy and reverse are both new delays of
 * equal duration.
 */
#include "bamboo/core/actions/DelayTime.h"

namespace bamboo {

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime();
    return autoreleaseIf(a, a->initWithDuration(duration));
}

DelayTime* DelayTime::clone() const { return create(m_duration); }
DelayTime* DelayTime::reverse() const { return create(m_duration); }

}  // namespace bamboo
