/*
 * Keeps the time of actions with a duration: step adds dt to the elapsed time, progress turns that
 * into a fraction, and update applies it to the target.
 */
#include "bamboo/core/actions/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "bamboo/base/Log.h"

namespace bamboo {

bool ActionInterval::initWithDuration(float duration) {
    if (!std::isfinite(duration) || duration < 0) {
        BBLOG("action: bad duration %f, using 0", static_cast<double>(duration));
        duration = 0;
    }
    m_duration = duration;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0;
}

void ActionInterval::step(float dt) {
    if (dt > 0) m_elapsed += dt;
    update(progress());
}

bool ActionInterval::isDone() const { return m_elapsed + TIME_SLACK >= m_duration; }

double ActionInterval::getOvershoot() const { return std::max(0.0, m_elapsed - m_duration); }

float ActionInterval::progress() const {
    // A duration of 0 counts as done at once, so the division below never sees it.
    if (isDone()) return 1.0f;
    return static_cast<float>(m_elapsed / m_duration);
}

void ActionInterval::advanceTo(float t) {
    double goal = t >= 1 ? m_duration : std::max(0.0f, t) * static_cast<double>(m_duration);
    // With a duration of 2 and 0.5 elapsed, t = 0.75 gives goal 1.5 and a step of 1.
    double delta = goal - m_elapsed;
    if (delta > 0 || (t >= 1 && !isDone())) step(static_cast<float>(std::max(0.0, delta)));
}

}  // namespace bamboo
