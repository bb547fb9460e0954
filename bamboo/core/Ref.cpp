/*
 * Backs the intrusive reference count and the pool that delays releases; the live total is atomic,
 * but each object's own count is a plain integer.
 */
#include "bamboo/core/Ref.h"

#include <atomic>
#include <cassert>

#include "bamboo/core/AutoreleasePool.h"

namespace bamboo {

namespace {
std::atomic<int64_t> g_live{0};
}

Ref::Ref() { ++g_live; }
Ref::~Ref() { --g_live; }

void Ref::retain() {
    assert(m_refCount > 0);
    ++m_refCount;
}

void Ref::release() {
    assert(m_refCount > 0);
    if (--m_refCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::instance().add(this);
    return this;
}

int64_t Ref::liveCount() { return g_live.load(); }

AutoreleasePool& AutoreleasePool::instance() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::drain() {
    // The list is swapped out first, so destructors run by these releases can change the pool
    // without disturbing the loop.
    std::vector<Ref*> objects;
    objects.swap(m_objects);
    for (Ref* r : objects) r->release();
}

bool AutoreleasePool::contains(const Ref* r) const {
    for (const Ref* o : m_objects)
        if (o == r) return true;
    return false;
}

}  // namespace bamboo
