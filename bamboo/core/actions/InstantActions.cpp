/*
 * Runs one-shot changes on a node. The base class turns the first step after a start into a single
 * update(1) and reports the step's time as unused, so a surrounding sequence or repeat can hand it
 * on. Subclasses supply only the effect, ignore the progress value and do nothing without a
 * target.
 */
#include "bamboo/core/actions/InstantActions.h"

#include "bamboo/core/Node.h"
#include "bamboo/core/actions/ActionInterval.h"

namespace bamboo {

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    // Rearms the action, so that a repeat can run the same object once in each round.
    m_done = false;
    m_overshoot = 0;
}

void ActionInstant::step(float dt) {
    // Set before the done check, so a later step also passes on its whole time. A dt of 0.02
    // leaves 0.02; a negative dt leaves 0.
    m_overshoot = dt > 0 ? dt : 0;
    if (m_done) return;
    // Done before acting: the callback may stop or restart this very action.
    m_done = true;
    update(1);
}

Show* Show::create() { return autoreleaseIf(new Show(), true); }
Show* Show::clone() const { return create(); }
ActionInstant* Show::reverse() const { return Hide::create(); }
void Show::update(float) {
    if (m_target) m_target->setVisible(true);
}

Hide* Hide::create() { return autoreleaseIf(new Hide(), true); }
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }
void Hide::update(float) {
    if (m_target) m_target->setVisible(false);
}

ToggleVisibility* ToggleVisibility::create() { return autoreleaseIf(new ToggleVisibility(), true); }
ToggleVisibility* ToggleVisibility::clone() const { return create(); }
// Flipping twice restores the first state, so the reverse is simply another toggle.
ToggleVisibility* ToggleVisibility::reverse() const { return create(); }
void ToggleVisibility::update(float) {
    if (m_target) m_target->setVisible(!m_target->isVisible());
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf();
    a->m_cleanup = cleanup;
    return autoreleaseIf(a, true);
}
RemoveSelf* RemoveSelf::clone() const { return create(m_cleanup); }
void RemoveSelf::update(float) {
    if (m_target) m_target->removeFromParentAndCleanup(m_cleanup);
}

Place* Place::create(const Vec2& position) {
    auto* a = new Place();
    a->m_position = position;
    return autoreleaseIf(a, true);
}
Place* Place::clone() const { return create(m_position); }
void Place::update(float) {
    if (m_target) m_target->setPosition(m_position);
}

}  // namespace bamboo
