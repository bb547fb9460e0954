#pragma once
// One finger on the screen, in design points (y up).
#include "bamboo/base/Geometry.h"
#include "bamboo/core/Ref.h"

namespace bamboo {

class Touch : public Ref {
public:
    Touch(int id, const Vec2& location)
        : m_id(id), m_start(location), m_location(location), m_previous(location) {}
    int getID() const { return m_id; }
    const Vec2& getLocation() const { return m_location; }
    const Vec2& getPreviousLocation() const { return m_previous; }
    const Vec2& getStartLocation() const { return m_start; }
    Vec2 getDelta() const { return m_location - m_previous; }
    void moveTo(const Vec2& p) {
        m_previous = m_location;
        m_location = p;
    }

private:
    int m_id;
    Vec2 m_start, m_location, m_previous;
};

// Placeholder for per-dispatch information handed to touch handlers.
class Event {
public:
    bool isStopped() const { return m_stopped; }
    void stopPropagation() { m_stopped = true; }

private:
    bool m_stopped = false;
};

}  // namespace bamboo
