/*
 * Runs a retained list of actions at the same time on one node. startWithTarget() starts them all,
 * and step() passes the same dt to those still marked in m_running, clearing the mark and stopping
 * an action once it is done. The whole is done when no mark is left.
 */
#include "bamboo/core/actions/Spawn.h"

#include <algorithm>

#include "bamboo/base/Log.h"

namespace bamboo {

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Spawn();
    return autoreleaseIf(s, s->initWithActions(actions));
}

bool Spawn::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    float longest = 0;
    for (FiniteTimeAction* a : actions) {
        if (!a) break;
        a->retain();
        m_actions.push_back(a);
        // Actions of 0.5 s and 2 s give a duration of 2 s, not 2.5 as in a sequence.
        longest = std::max(longest, a->getDuration());
    }
    if (m_actions.empty()) {
        BBLOG("Spawn: no actions given");
        return false;
    }
    m_running.assign(m_actions.size(), false);
    return ActionInterval::initWithDuration(longest);
}

Spawn::~Spawn() {
    for (FiniteTimeAction* a : m_actions) a->release();
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* a : m_actions) copies.push_back(a->clone());
    return create(copies);
}

Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (FiniteTimeAction* a : m_actions) {
        FiniteTimeAction* r = a->reverse();
        if (!r) {
            BBLOG("Spawn: an action in it has no reverse");
            return nullptr;
        }
        reversed.push_back(r);
    }
    return create(reversed);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (size_t i = 0; i < m_actions.size(); ++i) {
        m_actions[i]->startWithTarget(target);
        m_running[i] = true;
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < m_actions.size(); ++i)
        if (m_running[i]) {
            // The mark is cleared before the call, so a stop() reached again from inside it does
            // not stop this action twice.
            m_running[i] = false;
            m_actions[i]->stop();
        }
    ActionInterval::stop();
}

void Spawn::step(float dt) {
    if (dt > 0) m_elapsed += dt;
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (!m_running[i]) continue;
        FiniteTimeAction* a = m_actions[i];
        a->step(dt);
        // In that case stop() has already stopped the marked actions, and going on could stop this
        // one a second time.
        if (!m_target) return;  // stopped from inside the step
        if (a->isDone()) {
            m_running[i] = false;
            a->stop();
        }
    }
}

bool Spawn::isDone() const {
    // This also holds before the first start, as the marks begin as false.
    return std::none_of(m_running.begin(), m_running.end(), [](bool r) { return r; });
}

}  // namespace bamboo
