/*
 * Turns progress into a frame number: the duration spans all loops of the animation, and update
 * sets the sprite's frame only when the number changes. startWithTarget has to run first, as it
 * finds the sprite and, if the animation asks for it, keeps the frame now shown, which stop puts
 * back.
 */
#include "bamboo/core/actions/Animate.h"

#include <algorithm>
#include <cmath>

#include "bamboo/base/Log.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/actions/Animation.h"

namespace bamboo {

Animate* Animate::create(Animation* animation) {
    if (!animation) {
        BBLOG("Animate: null animation");
        return nullptr;
    }
    auto* a = new Animate();
    return autoreleaseIf(a, a->initWithAnimation(animation));
}

bool Animate::initWithAnimation(Animation* animation) {
    animation->retain();
    m_animation = animation;
    return ActionInterval::initWithDuration(animation->getDuration() *
                                            static_cast<float>(animation->getLoops()));
}

Animate::~Animate() {
    // Still held here only when the action is destroyed without a stop after its start.
    BB_SAFE_RELEASE_NULL(m_originalFrame);
    BB_SAFE_RELEASE_NULL(m_animation);
}

Animate* Animate::clone() const { return create(m_animation); }

// Builds a second animation, since m_animation is shared with clones and its frames must keep
// their order.
Animate* Animate::reverse() const {
    std::vector<SpriteFrame*> frames(m_animation->getFrames().rbegin(), m_animation->getFrames().rend());
    Animation* r =
        Animation::createWithSpriteFrames(frames, m_animation->getDelayPerUnit(), m_animation->getLoops());
    r->setRestoreOriginalFrame(m_animation->getRestoreOriginalFrame());
    return create(r);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_sprite = dynamic_cast<Sprite*>(target);
    if (target && !m_sprite)
        logOnce("animate-not-sprite", "Animate: the target is not a sprite; no frames shown");
    // No unit is -1, so the first update of a run sets its frame even if the last run ended on the
    // same one.
    m_lastUnit = -1;
    // A restart without a stop in between would otherwise leak the frame kept before.
    BB_SAFE_RELEASE_NULL(m_originalFrame);
    if (m_sprite && m_animation->getRestoreOriginalFrame()) {
        m_originalFrame = m_sprite->getDisplayFrame();
        BB_SAFE_RETAIN(m_originalFrame);
    }
}

void Animate::stop() {
    if (m_sprite && m_originalFrame) m_sprite->setDisplayFrame(m_originalFrame);
    BB_SAFE_RELEASE_NULL(m_originalFrame);
    // The sprite is not retained, so the pointer is dropped with the run; update then does nothing
    // until the next start.
    m_sprite = nullptr;
    ActionInterval::stop();
}

void Animate::update(float t) {
    const auto& frames = m_animation->getFrames();
    if (!m_sprite || frames.empty()) return;
    long n = static_cast<long>(frames.size());
    long total = n * static_cast<long>(m_animation->getLoops());
    // Units count frames shown since the start over all loops; the slack keeps a frame that is due
    // exactly now from waiting a frame because of float sums.
    long unit =
        t >= 1 ? total - 1
               : std::min(total - 1, static_cast<long>(std::floor(static_cast<double>(t) * total + 1e-6)));
    // A t below 0 would otherwise index before the first frame.
    unit = std::max(0L, unit);
    if (unit == m_lastUnit) return;
    m_lastUnit = unit;
    // With 4 frames and 2 loops, t = 0.6 gives 4.8, so unit 4, which is frame 0 of the second
    // loop.
    m_sprite->setDisplayFrame(frames[static_cast<size_t>(unit % n)]);
}

}  // namespace bamboo
