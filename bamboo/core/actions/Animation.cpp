/*
 * Holds a list of frames with one delay and a loop count, keeping a reference to each frame from
 * addSpriteFrame until the destructor. Creation with frames and cloning pass through the same
 * setters, so bad values are corrected in one place.
 */
#include "bamboo/core/actions/Animation.h"

#include <cmath>

#include "bamboo/base/Log.h"
#include "bamboo/core/SpriteFrame.h"

namespace bamboo {

Animation* Animation::create() {
    auto* a = new Animation();
    a->autorelease();
    return a;
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* a = create();
    for (SpriteFrame* f : frames) a->addSpriteFrame(f);
    a->setDelayPerUnit(delayPerUnit);
    a->setLoops(loops);
    return a;
}

Animation::~Animation() {
    // Balances the retain in addSpriteFrame; a frame added twice is listed twice and released
    // twice.
    for (SpriteFrame* f : m_frames) f->release();
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    frame->retain();
    m_frames.push_back(frame);
}

void Animation::setDelayPerUnit(float delay) {
    if (!std::isfinite(delay) || delay < 0) {
        BBLOG("Animation: bad delay %f, using 0", static_cast<double>(delay));
        delay = 0;
    }
    m_delay = delay;
}

Animation* Animation::clone() const {
    Animation* a = createWithSpriteFrames(m_frames, m_delay, m_loops);
    a->setRestoreOriginalFrame(m_restoreOriginalFrame);
    return a;
}

}  // namespace bamboo
