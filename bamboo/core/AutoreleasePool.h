#pragma once
// The pool of pending releases; the director drains it once per frame.
#include <cstddef>
#include <vector>

namespace bamboo {

class Ref;

class AutoreleasePool {
public:
    static AutoreleasePool& instance();
    void add(Ref* r) { m_objects.push_back(r); }
    // Releases every queued object once; objects autoreleased while draining wait for the next drain.
    void drain();
    bool contains(const Ref* r) const;
    size_t size() const { return m_objects.size(); }

private:
    std::vector<Ref*> m_objects;
};

}  // namespace bamboo
