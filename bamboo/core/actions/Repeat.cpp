/*
 * Restarts one retained inner action round after round, a fixed number of times or without end.
 * Both classes override step() so that one frame can finish a round, stop the inner action, start
 * it again and hand it the unused time. The m_innerRunning flag tells stop() whether the inner
 * action still has to be stopped.
 */
#include "bamboo/core/actions/Repeat.h"

#include <algorithm>

#include "bamboo/base/Log.h"

namespace bamboo {

namespace {
// An inner round shorter than this counts as taking no time; it would otherwise spin for
// thousands of rounds in one frame.
bool takesNoTime(const FiniteTimeAction* a) { return a->getDuration() <= ActionInterval::TIME_SLACK; }
}  // namespace

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        BBLOG("Repeat: null action");
        return nullptr;
    }
    auto* r = new Repeat();
    return autoreleaseIf(r, r->initWithAction(action, times));
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned times) {
    action->retain();
    m_inner = action;
    m_times = times;
    // Three rounds of a 0.5 s action give a duration of 1.5 s; zero times gives 0.
    return ActionInterval::initWithDuration(action->getDuration() * times);
}

Repeat::~Repeat() { BB_SAFE_RELEASE_NULL(m_inner); }

Repeat* Repeat::clone() const { return create(m_inner->clone(), m_times); }

Repeat* Repeat::reverse() const {
    FiniteTimeAction* r = m_inner->reverse();
    if (!r) {
        BBLOG("Repeat: the repeated action has no reverse");
        return nullptr;
    }
    return create(r, m_times);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_count = 0;
    // With zero times the inner action is not started at all, and isDone() holds at once because 0
    // >= 0.
    m_innerRunning = m_times > 0;
    if (m_innerRunning) m_inner->startWithTarget(target);
}

void Repeat::stop() {
    if (m_innerRunning) m_inner->stop();
    m_innerRunning = false;
    ActionInterval::stop();
}

void Repeat::step(float dt) {
    if (dt > 0) m_elapsed += dt;
    double remaining = std::max(0.0f, dt);
    while (m_count < m_times) {
        m_inner->step(static_cast<float>(remaining));
        // A callback run by the inner action can stop this one, which clears m_target. Going on
        // would count a round that was cut off and restart the inner action without a node.
        if (!m_target) return;  // stopped from inside the step
        if (!m_inner->isDone()) break;
        // For a fresh 0.5 s action and dt = 1.2, the first round leaves 0.7, the second leaves
        // 0.2, and the third starts with that 0.2. The value is read before stop() ends the round.
        remaining = m_inner->getOvershoot();
        m_inner->stop();
        m_innerRunning = false;
        // After the last round the inner action stays stopped with its flag cleared, so a later
        // stop() does not stop it twice.
        if (++m_count >= m_times) break;
        m_inner->startWithTarget(m_target);
        m_innerRunning = true;
        // The new round is stepped even with no time left, so that an instant action opening
        // it runs in this frame, as in a sequence.
    }
}

RepeatForever* RepeatForever::create(FiniteTimeAction* action) {
    if (!action) {
        BBLOG("RepeatForever: null action");
        return nullptr;
    }
    auto* r = new RepeatForever();
    action->retain();
    r->m_inner = action;
    // Having no end, it reports a duration of 0 and adds nothing to the total of a sequence that
    // holds it.
    return autoreleaseIf(r, r->initWithDuration(0));
}

RepeatForever::~RepeatForever() { BB_SAFE_RELEASE_NULL(m_inner); }

RepeatForever* RepeatForever::clone() const { return create(m_inner->clone()); }

RepeatForever* RepeatForever::reverse() const {
    FiniteTimeAction* r = m_inner->reverse();
    if (!r) {
        BBLOG("RepeatForever: the repeated action has no reverse");
        return nullptr;
    }
    return create(r);
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
    m_innerRunning = true;
}

void RepeatForever::stop() {
    if (m_innerRunning) m_inner->stop();
    m_innerRunning = false;
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    if (dt > 0) m_elapsed += dt;
    double remaining = std::max(0.0f, dt);
    for (;;) {
        m_inner->step(static_cast<float>(remaining));
        if (!m_target) return;  // stopped from inside the step
        if (!m_inner->isDone()) break;
        remaining = m_inner->getOvershoot();
        m_inner->stop();
        m_inner->startWithTarget(m_target);
        // Such a round uses up no time, so the loop would not end by itself. The inner action has
        // already been restarted and runs again at the next step.
        if (takesNoTime(m_inner)) break;
    }
}

}  // namespace bamboo
