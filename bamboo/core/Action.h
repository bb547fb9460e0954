#pragma once
// Base classes of timed actions. An action is started on a target node, then stepped by the
// action manager with each frame's dt until isDone(); then it is stopped and released.
#include "bamboo/core/Ref.h"

namespace bamboo {

class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // A fresh, unstarted, autoreleased copy (an action runs on one target at a time).
    virtual Action* clone() const = 0;
    // The opposite motion (autoreleased), or null where an action has none.
    virtual Action* reverse() const { return nullptr; }

    virtual void startWithTarget(Node* target);
    virtual void stop();
    virtual bool isDone() const { return true; }
    // Advances by dt seconds.
    virtual void step(float dt) {}
    // Applies progress t in [0, 1].
    virtual void update(float t) {}

    Node* getTarget() const { return m_target; }
    Node* getOriginalTarget() const { return m_originalTarget; }
    void setTarget(Node* t) { m_target = t; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Node* m_target = nullptr;
    Node* m_originalTarget = nullptr;
    int m_tag = INVALID_TAG;
};

// An action with a known duration (0 for instant ones).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }
    void setDuration(float d) { m_duration = d; }
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override { return nullptr; }
    // Once done: how much of the dt given to step() fell after the end, so that a sequence or
    // repeat can hand it to what comes next in the same frame.
    virtual double getOvershoot() const { return 0; }

protected:
    float m_duration = 0;
};

}  // namespace bamboo
