/*
 * Turns a node to an absolute angle or by a relative one. Both interpolate from the angle read at
 * start. The absolute turn fixes its path once, when it starts, while the relative turn corrects
 * its start at each update for turns made by others.
 */
#include "bamboo/core/actions/RotateActions.h"

#include <cmath>

#include "bamboo/core/Node.h"

namespace bamboo {

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = new RotateTo();
    return autoreleaseIf(a, a->initWithDuration(duration, degrees));
}

bool RotateTo::initWithDuration(float duration, float degrees) {
    m_end = degrees;
    return ActionInterval::initWithDuration(duration);
}

RotateTo* RotateTo::clone() const { return create(m_duration, m_end); }

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    // Example: from 350 to 10 the difference of -340 becomes 20, so the node turns forward through
    // 360 instead of most of the way back.
    m_start = target->getRotation();
    // remainder() lands in [-180, 180]: the short way round, whatever the turns so far.
    m_diff = std::remainder(m_end - m_start, 360.0f);
}

void RotateTo::update(float t) {
    if (!m_target) return;
    // In that example the path runs towards 370; the last update sets 10 itself, the same
    // direction but the exact number asked for.
    m_target->setRotation(t >= 1 ? m_end : m_start + m_diff * t);
}

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* a = new RotateBy();
    return autoreleaseIf(a, a->initWithDuration(duration, degrees));
}

bool RotateBy::initWithDuration(float duration, float degrees) {
    m_angle = degrees;
    return ActionInterval::initWithDuration(duration);
}

RotateBy* RotateBy::clone() const { return create(m_duration, m_angle); }
RotateBy* RotateBy::reverse() const { return create(m_duration, -m_angle); }

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_start = m_previous = target->getRotation();
}

void RotateBy::update(float t) {
    if (!m_target) return;
    // Adds what others turned since our last update. If we set 30 and now find 45, the start moves
    // by 15 and so does the end.
    m_start += m_target->getRotation() - m_previous;
    float r = t >= 1 ? m_start + m_angle : m_start + m_angle * t;
    m_target->setRotation(r);
    m_previous = r;
}

}  // namespace bamboo
