/*
 * Holds what a press on an item does and whether it may happen. The callback is either a function
 * object or a target with a member function, and setting one kind clears the other, so activation
 * has a single choice to run. Hit testing is done in the item's own space, and the pressed and
 * enabled flags are plain state that subclasses turn into a look.
 */
#include "bamboo/core/MenuItem.h"

namespace bamboo {

// With the anchor in the middle, an item's position is its centre, and scaling grows it evenly to
// all sides.
MenuItem::MenuItem() { m_anchorPoint = Vec2(0.5f, 0.5f); }

MenuItem* MenuItem::create() { return create(Callback()); }

MenuItem* MenuItem::create(Ref* target, SEL_MenuHandler selector) {
    auto* item = new MenuItem();
    if (item->initWithTarget(target, selector)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItem* MenuItem::create(const Callback& callback) {
    auto* item = new MenuItem();
    if (item->initWithCallback(callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

bool MenuItem::init() { return Node::init(); }

bool MenuItem::initWithTarget(Ref* target, SEL_MenuHandler selector) {
    if (!init()) return false;
    setTarget(target, selector);
    return true;
}

bool MenuItem::initWithCallback(const Callback& callback) {
    if (!init()) return false;
    setCallback(callback);
    return true;
}

void MenuItem::setTarget(Ref* target, SEL_MenuHandler selector) {
    // The target is a plain pointer, so it must outlive the item or be replaced before it goes
    // away.
    m_target = target;
    m_selector = selector;
    m_callback = nullptr;
}

void MenuItem::setCallback(const Callback& callback) {
    m_callback = callback;
    m_target = nullptr;
    m_selector = nullptr;
}

void MenuItem::activate() {
    if (!m_enabled) return;
    // The callback may remove this item (or its whole screen) from the tree.
    retain();
    if (m_callback) {
        Callback cb = m_callback;  // a copy: the callback may replace itself
        cb(this);
    } else if (m_target && m_selector) {
        (m_target->*m_selector)(this);
    }
    release();
}

void MenuItem::selected() { m_selected = true; }
void MenuItem::unselected() { m_selected = false; }

void MenuItem::setEnabled(bool enabled) { m_enabled = enabled; }

bool MenuItem::containsWorldPoint(const Vec2& world) const {
    // Example: an unturned item 100 wide at scale 2 covers 200 in the world, and a point 150 from
    // its left edge becomes local x 75, which is inside.
    Vec2 local = convertToNodeSpace(world);
    return Rect(0, 0, m_contentSize.width, m_contentSize.height).containsPoint(local);
}

}  // namespace bamboo
