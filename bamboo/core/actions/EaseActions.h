#pragma once
// Easing: runs an inner action over the same time with its progress reshaped. The inner action
// still gets exactly t = 1 at the end, so its end value stays exact.
#include "bamboo/core/actions/ActionInterval.h"

namespace bamboo {

class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return m_inner; }

protected:
    ActionEase() = default;
    // Null action is refused (logged).
    bool initWithAction(ActionInterval* action);
    // The reshaped progress for t in [0, 1).
    virtual float ease(float t) const = 0;

    ActionInterval* m_inner = nullptr;  // retained
};

// Starts slowly: t^rate.
class EaseIn : public ActionEase {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    EaseIn* clone() const override;
    EaseIn* reverse() const override;

protected:
    EaseIn() = default;
    float ease(float t) const override;
    float m_rate = 1;
};

// Ends slowly: t^(1/rate).
class EaseOut : public ActionEase {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    EaseOut* clone() const override;
    EaseOut* reverse() const override;

protected:
    EaseOut() = default;
    float ease(float t) const override;
    float m_rate = 1;
};

// Slow at both ends: the first half eases in, the second eases out.
class EaseInOut : public ActionEase {
public:
    static EaseInOut* create(ActionInterval* action, float rate);
    EaseInOut* clone() const override;
    EaseInOut* reverse() const override;

protected:
    EaseInOut() = default;
    float ease(float t) const override;
    float m_rate = 1;
};

}  // namespace bamboo
