/*
 * Follows one finger through a press: onTouchBegan() claims it and selects an item, onTouchMoved()
 * updates the selection, and onTouchEnded() activates the item under it. The press lives in
 * m_tracking, m_trackedTouch and m_selectedItem, which resetPress() clears together whenever a
 * press ends or is broken off. The selection changes only through select(), which calls
 * unselected() on the old item before selected() on the new.
 */
#include "bamboo/core/Menu.h"

#include <cstdarg>

#include "bamboo/core/Director.h"
#include "bamboo/core/Touch.h"

namespace bamboo {

Menu* Menu::create() { return createWithArray({}); }

Menu* Menu::create(MenuItem* item, ...) {
    std::vector<MenuItem*> items;
    va_list args;
    // A null first argument gives an empty menu without reading any further arguments.
    va_start(args, item);
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): started just above
    for (MenuItem* i = item; i; i = va_arg(args, MenuItem*)) items.push_back(i);
    va_end(args);
    return createWithArray(items);
}

Menu* Menu::createWithItem(MenuItem* item) { return createWithArray({item}); }

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    auto* m = new Menu();
    if (m->initWithArray(items)) {
        m->autorelease();
        return m;
    }
    delete m;
    return nullptr;
}

bool Menu::init() { return initWithArray({}); }

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    // Priority and swallowing are set before touches are switched on, so a registration made from
    // there sees the menu's values.
    m_touchPriority = kMenuHandlerPriority;
    m_swallows = true;
    setTouchEnabled(true);
    // Items are laid out around the screen's centre unless the screen moves the menu.
    Size win = Director::getInstance()->getWinSize();
    setPosition(win.width / 2, win.height / 2);
    // Later items get a higher z and so lie on top, where itemForTouch() looks first. Null entries
    // are skipped without using up a number.
    int z = 0;
    for (MenuItem* item : items)
        if (item) addChild(item, z++);
    return true;
}

void Menu::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (!enabled) resetPress();
}

void Menu::setTouchEnabled(bool enabled) {
    if (!enabled) resetPress();
    Layer::setTouchEnabled(enabled);
}

// Climbs from the menu to the root; one hidden ancestor, or one clipper that hides the point, is
// enough to refuse the touch.
bool Menu::isReachable(const Vec2& world) const {
    if (!m_running) return false;
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
        if (auto* clipper = dynamic_cast<const TouchClipper*>(n))
            if (!clipper->isWorldPointVisible(world)) return false;
    }
    return true;
}

MenuItem* Menu::itemForTouch(const Touch* touch) const {
    const Vec2& world = touch->getLocation();
    const auto& children = getChildren();
    // Last drawn is on top: try it first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        if (item->containsWorldPoint(world)) return item;
    }
    return nullptr;
}

void Menu::select(MenuItem* item) {
    // A finger moving within one button does not trigger its pressed look again.
    if (item == m_selectedItem) return;
    if (m_selectedItem) m_selectedItem->unselected();
    m_selectedItem = item;
    if (m_selectedItem) m_selectedItem->selected();
}

void Menu::resetPress() {
    select(nullptr);
    m_tracking = false;
    m_trackedTouch = -1;
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    // While one finger is tracked a second is refused, which leaves it to other handlers.
    if (!m_enabled || m_tracking || !isReachable(touch->getLocation())) return false;
    MenuItem* item = itemForTouch(touch);
    if (!item) return false;
    m_tracking = true;
    m_trackedTouch = touch->getID();
    select(item);
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    if (!m_tracking || touch->getID() != m_trackedTouch) return;
    // Sliding off the items clears the selection but not the tracking, so sliding back onto one
    // selects it again.
    select(isReachable(touch->getLocation()) ? itemForTouch(touch) : nullptr);
}

void Menu::onTouchEnded(Touch* touch, Event*) {
    if (!m_tracking || touch->getID() != m_trackedTouch) return;
    // Looked up again because the finger may lift somewhere other than its last reported move, or
    // the items may have changed since.
    MenuItem* item = isReachable(touch->getLocation()) ? itemForTouch(touch) : nullptr;
    if (item != m_selectedItem) select(item);
    // Copied because resetPress() clears m_selectedItem.
    MenuItem* chosen = m_selectedItem;
    // Finish the press before the callback runs: it may disable or remove this menu.
    resetPress();
    if (!chosen) return;
    // The callback may drop the last other reference to the menu or the item, so both are held
    // until activate() has returned.
    retain();
    chosen->retain();
    chosen->activate();
    chosen->release();
    release();
}

void Menu::onTouchCancelled(Touch* touch, Event*) {
    if (!m_tracking || touch->getID() != m_trackedTouch) return;
    resetPress();
}

void Menu::onExit() {
    // Otherwise a menu that leaves during a press would come back still tracking that finger and
    // refuse new touches.
    resetPress();
    Layer::onExit();
}

void Menu::removeChild(Node* child, bool cleanup) {
    // m_selectedItem is not retained, so it is cleared while the item still exists; a later
    // select() would otherwise call unselected() on an item that may be gone.
    if (child && child == m_selectedItem) resetPress();
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    resetPress();
    Layer::removeAllChildrenWithCleanup(cleanup);
}

}  // namespace bamboo
