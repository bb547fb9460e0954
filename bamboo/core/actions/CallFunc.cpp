/*
 * Makes two instant actions that call back, one passing nothing and one passing the node the
 * action runs on. An action holds either a retained object with a member pointer or a function
 * object, depending on which create() built it. The object pointer doubles as the mark of which
 * form is in use: update(), which makes the call, and clone() both test it first.
 */
#include "bamboo/core/actions/CallFunc.h"

#include "bamboo/base/Log.h"
#include "bamboo/core/actions/ActionInterval.h"

namespace bamboo {

CallFunc* CallFunc::create(Ref* target, SEL_CallFunc selector) {
    if (!target || !selector) {
        BBLOG("CallFunc: null target or selector; no action made");
        return nullptr;
    }
    auto* a = new CallFunc();
    // This reference is given back in the destructor. Each clone goes through create() and so
    // takes a reference of its own.
    target->retain();
    a->m_selectorTarget = target;
    a->m_selector = selector;
    return autoreleaseIf(a, true);
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    if (!fn) {
        BBLOG("CallFunc: empty function; no action made");
        return nullptr;
    }
    auto* a = new CallFunc();
    a->m_fn = std::move(fn);
    return autoreleaseIf(a, true);
}

CallFunc::~CallFunc() { BB_SAFE_RELEASE_NULL(m_selectorTarget); }

CallFunc* CallFunc::clone() const {
    // The function form copies the function object, so values captured by copy are separate in the
    // clone, while captured pointers and references still lead to the same objects.
    return m_selectorTarget ? create(m_selectorTarget, m_selector) : create(m_fn);
}

CallFunc* CallFunc::reverse() const { return clone(); }

void CallFunc::update(float) {
    if (m_selectorTarget)
        (m_selectorTarget->*m_selector)();
    else if (m_fn)
        m_fn();
}

CallFuncN* CallFuncN::create(Ref* target, SEL_CallFuncN selector) {
    if (!target || !selector) {
        BBLOG("CallFuncN: null target or selector; no action made");
        return nullptr;
    }
    auto* a = new CallFuncN();
    target->retain();
    a->m_selectorTarget = target;
    a->m_selector = selector;
    return autoreleaseIf(a, true);
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    if (!fn) {
        BBLOG("CallFuncN: empty function; no action made");
        return nullptr;
    }
    auto* a = new CallFuncN();
    a->m_fn = std::move(fn);
    return autoreleaseIf(a, true);
}

CallFuncN::~CallFuncN() { BB_SAFE_RELEASE_NULL(m_selectorTarget); }

CallFuncN* CallFuncN::clone() const {
    return m_selectorTarget ? create(m_selectorTarget, m_selector) : create(m_fn);
}

CallFuncN* CallFuncN::reverse() const { return clone(); }

void CallFuncN::update(float) {
    // The node is read before the call: the callback may stop this action and clear m_target.
    Node* node = m_target;
    if (m_selectorTarget)
        (m_selectorTarget->*m_selector)(node);
    else if (m_fn)
        m_fn(node);
}

}  // namespace bamboo
