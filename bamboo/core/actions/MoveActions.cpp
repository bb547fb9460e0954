/*
 * Moves a node by an offset or to a fixed point. Both read the position at start and compute each
 * update from that start rather than adding small steps, so rounding does not pile up. The
 * relative move also shifts its start by outside changes; the absolute one overwrites them.
 */
#include "bamboo/core/actions/MoveActions.h"

#include "bamboo/core/Node.h"

namespace bamboo {

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new MoveBy();
    return autoreleaseIf(a, a->initWithDuration(duration, delta));
}

bool MoveBy::initWithDuration(float duration, const Vec2& delta) {
    m_delta = delta;
    return ActionInterval::initWithDuration(duration);
}

MoveBy* MoveBy::clone() const { return create(m_duration, m_delta); }
MoveBy* MoveBy::reverse() const { return create(m_duration, -m_delta); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both begin equal, so the first update sees only moves made after the start.
    if (target) m_start = m_previous = target->getPosition();
}

void MoveBy::update(float t) {
    if (!m_target) return;
    // Take on any move made by someone else since our last update.
    Vec2 now = m_target->getPosition();
    // Example along x: start 0, delta 10, and we set 5 at t = 0.5. If another action moves the
    // node to 8, the start becomes 3 and the move ends at 13.
    m_start += now - m_previous;
    Vec2 p = t >= 1 ? m_start + m_delta : m_start + m_delta * t;
    m_target->setPosition(p);
    m_previous = p;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new MoveTo();
    return autoreleaseIf(a, a->initWithDuration(duration, position));
}

bool MoveTo::initWithDuration(float duration, const Vec2& position) {
    m_end = position;
    return ActionInterval::initWithDuration(duration);
}

MoveTo* MoveTo::clone() const { return create(m_duration, m_end); }

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_start = target->getPosition();
}

void MoveTo::update(float t) {
    if (!m_target) return;
    m_target->setPosition(t >= 1 ? m_end : m_start + (m_end - m_start) * t);
}

}  // namespace bamboo
