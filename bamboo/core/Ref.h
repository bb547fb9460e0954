#pragma once
// Intrusive reference counting. A new Ref starts with one reference owned by its creator;
// autorelease() hands that reference to the pool, which drops it at the end of the frame.
#include <cstdint>

namespace bamboo {

class Ref {
public:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    // Drops one reference and deletes the object when none is left.
    void release();
    // Queues one release for the end of the current frame; returns this for chaining.
    Ref* autorelease();
    unsigned getReferenceCount() const { return m_refCount; }

    // Number of Ref objects alive in the process; tests use it to find leaks.
    static int64_t liveCount();

private:
    unsigned m_refCount = 1;
};

// Member-function pointer types the scheduler, actions and menus call back through.
using SEL_SCHEDULE = void (Ref::*)(float);
using SEL_CallFunc = void (Ref::*)();
class Node;
using SEL_CallFuncN = void (Ref::*)(Node*);
using SEL_MenuHandler = void (Ref::*)(Ref*);

#define schedule_selector(_SELECTOR) static_cast<bamboo::SEL_SCHEDULE>(&_SELECTOR)
#define callfunc_selector(_SELECTOR) static_cast<bamboo::SEL_CallFunc>(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) static_cast<bamboo::SEL_CallFuncN>(&_SELECTOR)
#define menu_selector(_SELECTOR) static_cast<bamboo::SEL_MenuHandler>(&_SELECTOR)

// Releases a pointer if set and nulls it.
#define BB_SAFE_RELEASE_NULL(p) \
    do {                        \
        if (p) {                \
            (p)->release();     \
            (p) = nullptr;      \
        }                       \
    } while (0)
#define BB_SAFE_RETAIN(p)  \
    do {                   \
        if (p) {           \
            (p)->retain(); \
        }                  \
    } while (0)

// Two-phase construction: `new`, then init(); a failed init yields null, a good one an
// autoreleased object.
#define BAMBOO_CREATE_FUNC(T) \
    static T* create() {      \
        T* p = new T();       \
        if (p->init()) {      \
            p->autorelease(); \
            return p;         \
        }                     \
        delete p;             \
        return nullptr;       \
    }

}  // namespace bamboo
