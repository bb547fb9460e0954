#pragma once
// Position along a cubic Bezier curve: from the node's position through two control points to
// an end point.
#include "bamboo/base/Geometry.h"
#include "bamboo/core/actions/ActionInterval.h"

namespace bamboo {

struct BezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
};

// The point at t of the cubic curve p0, c1, c2, p3.
Vec2 bezierPoint(const Vec2& p0, const Vec2& c1, const Vec2& c2, const Vec2& p3, float t);

// Control and end points relative to the start; relative like MoveBy, so it adds up with other
// moves made meanwhile.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierConfig& config);
    BezierBy* clone() const override;
    // The same curve travelled backwards, ending where this one started.
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierBy() = default;
    bool initWithDuration(float duration, const BezierConfig& config);
    BezierConfig m_config;
    Vec2 m_start;
    Vec2 m_previous;
};

// Control and end points in the parent's coordinates; ends exactly on the end point.
class BezierTo : public ActionInterval {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    BezierTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierTo() = default;
    bool initWithDuration(float duration, const BezierConfig& config);
    BezierConfig m_config;
    Vec2 m_start;
};

}  // namespace bamboo
