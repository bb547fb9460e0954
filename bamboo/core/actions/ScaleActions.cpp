/*
 * Changes a node's scale over time, to given values or by given factors, with x and y handled
 * separately. startWithTarget() records the scale the node has at that moment, and update()
 * computes the new scale from that record and t alone, not from the node's current scale. Scale
 * changes made by others during the run are therefore overwritten at the next update.
 */
#include "bamboo/core/actions/ScaleActions.h"

#include "bamboo/base/Log.h"
#include "bamboo/core/Node.h"

namespace bamboo {

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    return autoreleaseIf(a, a->initWithDuration(duration, scaleX, scaleY));
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy) {
    m_endX = sx;
    m_endY = sy;
    return ActionInterval::initWithDuration(duration);
}

ScaleTo* ScaleTo::clone() const { return create(m_duration, m_endX, m_endY); }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!m_target) return;
    // The end values are set directly, because start + (end - start) * 1 can miss the end by a
    // rounding error.
    if (t >= 1)
        m_target->setScale(m_endX, m_endY);
    else
        m_target->setScale(m_startX + (m_endX - m_startX) * t, m_startY + (m_endY - m_startY) * t);
}

ScaleBy* ScaleBy::create(float duration, float factor) { return create(duration, factor, factor); }

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY) {
    auto* a = new ScaleBy();
    return autoreleaseIf(a, a->initWithDuration(duration, factorX, factorY));
}

bool ScaleBy::initWithDuration(float duration, float fx, float fy) {
    m_factorX = fx;
    m_factorY = fy;
    return ActionInterval::initWithDuration(duration);
}

ScaleBy* ScaleBy::clone() const { return create(m_duration, m_factorX, m_factorY); }

ScaleBy* ScaleBy::reverse() const {
    // One zero factor is enough to refuse, since its inverse would be a division by zero.
    if (m_factorX == 0 || m_factorY == 0) {
        BBLOG("ScaleBy: a scale by 0 has no reverse");
        return nullptr;
    }
    // Factors 2 and 4 become 0.5 and 0.25, which bring the node back to its earlier scale.
    return create(m_duration, 1 / m_factorX, 1 / m_factorY);
}

void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

void ScaleBy::update(float t) {
    if (!m_target) return;
    // The factors apply to the recorded start: from 1.5 with factor 2 the end is 3, and t = 0.5
    // sets 2.25.
    float endX = m_startX * m_factorX, endY = m_startY * m_factorY;
    if (t >= 1)
        m_target->setScale(endX, endY);
    else
        m_target->setScale(m_startX + (endX - m_startX) * t, m_startY + (endY - m_startY) * t);
}

}  // namespace bamboo
