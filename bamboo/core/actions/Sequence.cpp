/*
 * Plays a retained list of actions in order, with m_current pointing at the one whose turn it is.
 * An action is started in step() only when its turn comes, so it sees the node as the earlier ones
 * left it. When it is done it is stopped, and its leftover time goes to the next within the same
 * loop.
 */
#include "bamboo/core/actions/Sequence.h"

#include <algorithm>

#include "bamboo/base/Log.h"

namespace bamboo {

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence();
    return autoreleaseIf(s, s->initWithActions(actions));
}

bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    float total = 0;
    for (FiniteTimeAction* a : actions) {
        // Entries after the null are neither retained nor played.
        if (!a) break;
        a->retain();
        m_actions.push_back(a);
        total += a->getDuration();
    }
    if (m_actions.empty()) {
        BBLOG("Sequence: no actions given");
        return false;
    }
    return ActionInterval::initWithDuration(total);
}

Sequence::~Sequence() {
    for (FiniteTimeAction* a : m_actions) a->release();
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* a : m_actions) copies.push_back(a->clone());
    return create(copies);
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it) {
        FiniteTimeAction* r = (*it)->reverse();
        if (!r) {
            BBLOG("Sequence: an action in it has no reverse");
            return nullptr;
        }
        reversed.push_back(r);
    }
    return create(reversed);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_current = 0;
    m_currentStarted = false;
}

void Sequence::stop() {
    // Only the current action can be running: earlier ones were stopped in step() and later ones
    // have not been started.
    if (m_current < m_actions.size() && m_currentStarted) m_actions[m_current]->stop();
    m_currentStarted = false;
    ActionInterval::stop();
}

void Sequence::step(float dt) {
    if (dt > 0) m_elapsed += dt;
    double remaining = std::max(0.0f, dt);
    while (m_current < m_actions.size()) {
        FiniteTimeAction* a = m_actions[m_current];
        if (!m_currentStarted) {
            a->startWithTarget(m_target);
            m_currentStarted = true;
        }
        // Stepped even with no time left: an instant action (or one that opens with one) whose
        // turn has come runs in this frame.
        a->step(static_cast<float>(remaining));
        // Being stopped clears m_target; without this return the loop could start the next action
        // with no node.
        if (!m_target) return;  // stopped from inside the step
        if (!a->isDone()) break;
        // With actions of 0.5 s and 1 s, a first dt of 0.7 ends the first and gives the second
        // 0.2.
        remaining = a->getOvershoot();
        a->stop();
        m_currentStarted = false;
        ++m_current;
    }
}

}  // namespace bamboo
