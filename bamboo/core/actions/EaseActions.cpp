/*
 * Wraps an interval action and feeds it a bent version of its own progress. The wrapper takes the
 * inner action's duration, starts and stops it along with itself, and in update() passes t through
 * the curve that the subclass supplies in ease(). The inner action is driven through update()
 * alone and is not stepped here.
 */
#include "bamboo/core/actions/EaseActions.h"

#include <cmath>

#include "bamboo/base/Log.h"

namespace bamboo {

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) {
        BBLOG("ease: null action");
        return false;
    }
    action->retain();
    m_inner = action;
    return ActionInterval::initWithDuration(action->getDuration());
}

ActionEase::~ActionEase() { BB_SAFE_RELEASE_NULL(m_inner); }

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action is stopped first, while the wrapper still has its target.
    m_inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) { m_inner->update(t >= 1 ? 1.0f : ease(t)); }

namespace {
// A rate must be a positive number; anything else would make powf() produce nonsense.
float checkedRate(float rate) {
    // The negated test also catches NaN, since any comparison with NaN is false. The fallback rate
    // of 1 makes all three curves plain linear progress.
    if (!(rate > 0) || !std::isfinite(rate)) {
        BBLOG("ease: bad rate %f, using 1", static_cast<double>(rate));
        return 1;
    }
    return rate;
}
}  // namespace

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    auto* e = new EaseIn();
    e->m_rate = checkedRate(rate);
    return autoreleaseIf(e, e->initWithAction(action));
}
EaseIn* EaseIn::clone() const { return create(m_inner->clone(), m_rate); }
EaseIn* EaseIn::reverse() const {
    ActionInterval* r = m_inner->reverse();
    // Rate 2 becomes 0.5, so the reversed action follows t^0.5, the same curve as an EaseOut of
    // rate 2.
    return r ? create(r, 1 / m_rate) : nullptr;
}
float EaseIn::ease(float t) const { return std::pow(t, m_rate); }

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    auto* e = new EaseOut();
    e->m_rate = checkedRate(rate);
    return autoreleaseIf(e, e->initWithAction(action));
}
EaseOut* EaseOut::clone() const { return create(m_inner->clone(), m_rate); }
EaseOut* EaseOut::reverse() const {
    ActionInterval* r = m_inner->reverse();
    return r ? create(r, 1 / m_rate) : nullptr;
}
float EaseOut::ease(float t) const { return std::pow(t, 1 / m_rate); }

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    auto* e = new EaseInOut();
    e->m_rate = checkedRate(rate);
    return autoreleaseIf(e, e->initWithAction(action));
}
EaseInOut* EaseInOut::clone() const { return create(m_inner->clone(), m_rate); }
EaseInOut* EaseInOut::reverse() const {
    ActionInterval* r = m_inner->reverse();
    return r ? create(r, m_rate) : nullptr;
}
float EaseInOut::ease(float t) const {
    // With rate 2, t = 0.25 gives 0.5 * 0.5^2 = 0.125 and t = 0.75 gives 1 - 0.5 * 0.5^2 = 0.875.
    // Both halves meet at 0.5, and the curve is symmetric about that point, which is why reverse()
    // keeps the rate.
    t *= 2;
    if (t < 1) return 0.5f * std::pow(t, m_rate);
    return 1.0f - 0.5f * std::pow(2 - t, m_rate);
}

}  // namespace bamboo
