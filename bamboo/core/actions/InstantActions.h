#pragma once
// Actions that happen at once: they take no time, act in the first step they get and are done.
// Inside a sequence an instant action runs in the same frame as the end of the step before it.
#include "bamboo/base/Geometry.h"
#include "bamboo/core/Action.h"

namespace bamboo {

class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    // Acts once (through update(1)); the whole dt is left over for what follows.
    void step(float dt) override;
    bool isDone() const override { return m_done; }
    double getOvershoot() const override { return m_overshoot; }
    ActionInstant* clone() const override = 0;

protected:
    ActionInstant() = default;
    bool m_done = false;
    double m_overshoot = 0;
};

class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override;
    ActionInstant* reverse() const override;
    void update(float t) override;

protected:
    Show() = default;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override;
    ActionInstant* reverse() const override;
    void update(float t) override;

protected:
    Hide() = default;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    ToggleVisibility* clone() const override;
    ToggleVisibility* reverse() const override;
    void update(float t) override;

protected:
    ToggleVisibility() = default;
};

// Takes the node out of its parent; with cleanup (the default) its actions and timers end too,
// including the sequence this action belongs to.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    RemoveSelf* clone() const override;
    void update(float t) override;

protected:
    RemoveSelf() = default;
    bool m_cleanup = true;
};

// Puts the node at a position.
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    Place* clone() const override;
    void update(float t) override;

protected:
    Place() = default;
    Vec2 m_position;
};

}  // namespace bamboo
