#pragma once
// Rotation over time, in degrees, clockwise positive like Node::setRotation.
#include "bamboo/core/actions/ActionInterval.h"

namespace bamboo {

// Turns to an absolute angle the shorter way round (at most 180 degrees) and ends exactly on it.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo() = default;
    bool initWithDuration(float duration, float degrees);
    float m_end = 0;
    float m_start = 0;
    float m_diff = 0;
};

// Turns by an angle; relative like MoveBy, so it adds up with other turns made meanwhile.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float degrees);
    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() = default;
    bool initWithDuration(float duration, float degrees);
    float m_angle = 0;
    float m_start = 0;
    float m_previous = 0;
};

}  // namespace bamboo
