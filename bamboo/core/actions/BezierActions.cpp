/*
 * Moves a node along a cubic curve, with bezierPoint giving the position for each t. BezierBy
 * works in offsets from a start that shifts along with moves made by others, while BezierTo
 * computes absolute positions from the start it read once and overwrites such moves.
 */
#include "bamboo/core/actions/BezierActions.h"

#include "bamboo/core/Node.h"

namespace bamboo {

// Weighs the four points with factors that sum to 1: at t = 0.5 they are 0.125, 0.375, 0.375 and
// 0.125. A t outside 0 to 1 is not clamped and runs on beyond the curve's ends.
Vec2 bezierPoint(const Vec2& p0, const Vec2& c1, const Vec2& c2, const Vec2& p3, float t) {
    float u = 1 - t;
    float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * c1.x + c * c2.x + d * p3.x, a * p0.y + b * c1.y + c * c2.y + d * p3.y};
}

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    auto* a = new BezierBy();
    return autoreleaseIf(a, a->initWithDuration(duration, config));
}

bool BezierBy::initWithDuration(float duration, const BezierConfig& config) {
    m_config = config;
    return ActionInterval::initWithDuration(duration);
}

BezierBy* BezierBy::clone() const { return create(m_duration, m_config); }

BezierBy* BezierBy::reverse() const {
    // Seen from the end point, the curve runs back through the control points in swapped order.
    BezierConfig r;
    // End (10, 0) with controls (2, 5) and (8, 5) becomes end (-10, 0) with controls (-2, 5) and
    // (-8, 5).
    r.endPosition = -m_config.endPosition;
    r.controlPoint_1 = m_config.controlPoint_2 - m_config.endPosition;
    r.controlPoint_2 = m_config.controlPoint_1 - m_config.endPosition;
    return create(m_duration, r);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Both start out equal, so the first update sees only movement made since this point.
    if (target) m_start = m_previous = target->getPosition();
}

void BezierBy::update(float t) {
    if (!m_target) return;
    // Whatever moved the node since the last update shifts the whole curve: left at (10, 0) and
    // found at (13, 0), the start moves by (3, 0).
    m_start += m_target->getPosition() - m_previous;
    // From t = 1 on the node holds at the end point; the formula would carry it past for a larger
    // t.
    Vec2 p = t >= 1 ? m_start + m_config.endPosition
                    : m_start + bezierPoint(Vec2(), m_config.controlPoint_1, m_config.controlPoint_2,
                                            m_config.endPosition, t);
    m_target->setPosition(p);
    m_previous = p;
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    auto* a = new BezierTo();
    return autoreleaseIf(a, a->initWithDuration(duration, config));
}

bool BezierTo::initWithDuration(float duration, const BezierConfig& config) {
    m_config = config;
    return ActionInterval::initWithDuration(duration);
}

BezierTo* BezierTo::clone() const { return create(m_duration, m_config); }

// The start is read here, not at creation, so the curve begins wherever the node then is.
void BezierTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_start = target->getPosition();
}

void BezierTo::update(float t) {
    if (!m_target) return;
    m_target->setPosition(t >= 1 ? m_config.endPosition
                                 : bezierPoint(m_start, m_config.controlPoint_1, m_config.controlPoint_2,
                                               m_config.endPosition, t));
}

}  // namespace bamboo
