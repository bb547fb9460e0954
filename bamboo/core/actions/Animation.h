#pragma once
// The data of a frame animation: sprite frames shown one after another, each for the same
// delay, played a number of times. An Animate action plays it on a sprite.
#include <vector>

#include "bamboo/core/Ref.h"

namespace bamboo {

class SpriteFrame;

class Animation : public Ref {
public:
    // An animation without frames, to be filled with addSpriteFrame().
    static Animation* create();
    // Null frames are left out. A negative delay is logged and taken as 0; loops of 0 as 1.
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops = 1);
    ~Animation() override;

    // Appends a frame (retained); null is ignored.
    void addSpriteFrame(SpriteFrame* frame);
    const std::vector<SpriteFrame*>& getFrames() const { return m_frames; }
    float getDelayPerUnit() const { return m_delay; }
    void setDelayPerUnit(float delay);
    unsigned getLoops() const { return m_loops; }
    void setLoops(unsigned loops) { m_loops = loops > 0 ? loops : 1; }
    // When set, the sprite gets back the frame it showed before once the animation stops.
    bool getRestoreOriginalFrame() const { return m_restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { m_restoreOriginalFrame = restore; }
    // Seconds of one loop: frames times delay.
    float getDuration() const { return m_delay * static_cast<float>(m_frames.size()); }
    // A new autoreleased animation over the same frames.
    Animation* clone() const;

protected:
    Animation() = default;

    std::vector<SpriteFrame*> m_frames;  // retained
    float m_delay = 0;
    unsigned m_loops = 1;
    bool m_restoreOriginalFrame = false;
};

}  // namespace bamboo
