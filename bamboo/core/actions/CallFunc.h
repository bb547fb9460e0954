#pragma once
// Instant actions that call back: a member function of a target object or a function object.
// The target object is retained for the action's life, so it cannot vanish before the call.
// The callback may remove the node, stop its actions or start new ones.
#include <functional>

#include "bamboo/core/actions/InstantActions.h"

namespace bamboo {

class CallFunc : public ActionInstant {
public:
    // Calls (target->*selector)(); null when either is null.
    static CallFunc* create(Ref* target, SEL_CallFunc selector);
    // Null when fn is empty.
    static CallFunc* create(std::function<void()> fn);
    ~CallFunc() override;
    CallFunc* clone() const override;
    // A call is its own reverse, so a sequence ending in a call can be reversed.
    CallFunc* reverse() const override;
    void update(float t) override;

protected:
    CallFunc() = default;
    Ref* m_selectorTarget = nullptr;
    SEL_CallFunc m_selector = nullptr;
    std::function<void()> m_fn;
};

// The same, passing the node the action runs on.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(Ref* target, SEL_CallFuncN selector);
    static CallFuncN* create(std::function<void(Node*)> fn);
    ~CallFuncN() override;
    CallFuncN* clone() const override;
    CallFuncN* reverse() const override;
    void update(float t) override;

protected:
    CallFuncN() = default;
    Ref* m_selectorTarget = nullptr;
    SEL_CallFuncN m_selector = nullptr;
    std::function<void(Node*)> m_fn;
};

}  // namespace bamboo
