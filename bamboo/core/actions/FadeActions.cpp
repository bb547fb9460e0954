/*
 * Moves a node's opacity in a straight line from the value read at start to a fixed end value. The
 * fade to 255 and the fade to 0 only choose that end value and share the start and update code.
 * Each is the other's reverse.
 */
#include "bamboo/core/actions/FadeActions.h"

#include <cmath>

#include "bamboo/core/Node.h"

namespace bamboo {

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo();
    return autoreleaseIf(a, a->initWithDuration(duration, opacity));
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    m_to = opacity;
    return ActionInterval::initWithDuration(duration);
}

FadeTo* FadeTo::clone() const { return create(m_duration, m_to); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_from = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!m_target) return;
    if (t >= 1) {
        m_target->setOpacity(m_to);
        return;
    }
    // Worked out in float, then clamped and rounded, because the cast to a byte would cut off
    // fractions. From 0 to 255 at t = 0.5, 127.5 becomes 128.
    float v = m_from + (static_cast<float>(m_to) - m_from) * t;
    m_target->setOpacity(static_cast<uint8_t>(std::lround(std::fmin(255.0f, std::fmax(0.0f, v)))));
}

FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn();
    return autoreleaseIf(a, a->initWithDuration(duration, 255));
}

FadeIn* FadeIn::clone() const { return create(m_duration); }
// The reverse ends at 0, not at the opacity the node had before this fade in.
FadeTo* FadeIn::reverse() const { return FadeOut::create(m_duration); }

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut();
    return autoreleaseIf(a, a->initWithDuration(duration, 0));
}

FadeOut* FadeOut::clone() const { return create(m_duration); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(m_duration); }

}  // namespace bamboo
