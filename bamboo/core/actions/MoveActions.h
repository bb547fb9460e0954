#pragma once
// Position over time. MoveBy is relative: it follows changes made to the position by others
// while it runs, so two MoveBy on one node add up. MoveTo goes to an absolute point and lands on
// it exactly.
#include "bamboo/base/Geometry.h"
#include "bamboo/core/actions/ActionInterval.h"

namespace bamboo {

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    MoveBy* clone() const override;
    // Moves by -delta over the same time.
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    const Vec2& getDelta() const { return m_delta; }

protected:
    MoveBy() = default;
    bool initWithDuration(float duration, const Vec2& delta);
    Vec2 m_delta;
    Vec2 m_start;     // shifted by whatever else moved the node meanwhile
    Vec2 m_previous;  // the position this action set last
};

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveTo() = default;
    bool initWithDuration(float duration, const Vec2& position);
    Vec2 m_end;
    Vec2 m_start;
};

}  // namespace bamboo
