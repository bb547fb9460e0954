/*
 * Cycles through a list of menu items, keeping only the current one in the scene tree. The create
 * forms build the list through initWithItems and addSubItem, which retains each state for the
 * toggle's lifetime. setSelectedIndex does the swap: it detaches the old state, fits the toggle to
 * the new one and attaches it. Presses are passed on to the shown state, while enabling goes to
 * the whole list.
 */
#include "bamboo/core/MenuItemToggle.h"

#include <cstdarg>

#include "bamboo/base/Log.h"

namespace bamboo {

// A null first item ends the loop before it starts and gives a toggle with no states.
MenuItemToggle* MenuItemToggle::createWithTarget(Ref* target, SEL_MenuHandler selector, MenuItem* item, ...) {
    std::vector<MenuItem*> items;
    va_list args;
    va_start(args, item);
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): started just above
    for (MenuItem* i = item; i; i = va_arg(args, MenuItem*)) items.push_back(i);
    va_end(args);
    return create(target, selector, items);
}

MenuItemToggle* MenuItemToggle::create(Ref* target, SEL_MenuHandler selector,
                                       const std::vector<MenuItem*>& items) {
    auto* t = new MenuItemToggle();
    if (t->initWithItems(items)) {
        t->setTarget(target, selector);
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

MenuItemToggle* MenuItemToggle::create(const Callback& callback, const std::vector<MenuItem*>& items) {
    auto* t = new MenuItemToggle();
    if (t->initWithItems(items)) {
        t->setCallback(callback);
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

MenuItemToggle::~MenuItemToggle() {
    // Drops the references from addSubItem; the shown state also has one from the child list,
    // which the Node destructor releases afterwards.
    for (MenuItem* i : m_subItems) i->release();
}

bool MenuItemToggle::initWithItems(const std::vector<MenuItem*>& items) {
    if (!MenuItem::init()) return false;
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    for (MenuItem* i : items) addSubItem(i);
    m_selectedIndex = 0;
    if (!m_subItems.empty()) setSelectedIndex(0);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
    if (!item) return;
    // Hidden states have no parent to hold them, so this reference keeps them alive between turns.
    item->retain();
    m_subItems.push_back(item);
    if (m_subItems.size() == 1) setSelectedIndex(0);
}

MenuItem* MenuItemToggle::getSelectedItem() const {
    return m_selectedIndex < m_subItems.size() ? m_subItems[m_selectedIndex] : nullptr;
}

void MenuItemToggle::setSelectedIndex(unsigned index) {
    if (index >= m_subItems.size()) {
        BBLOG("MenuItemToggle: index %u out of range (%zu states); ignored", index, m_subItems.size());
        return;
    }
    MenuItem* next = m_subItems[index];
    // Stored before the early return, so an item listed twice still moves the index although the
    // picture stays.
    m_selectedIndex = index;
    if (next == m_shown) return;
    // No cleanup, so the hidden state keeps its actions and timers for its next turn.
    if (m_shown) removeChild(m_shown, false);
    m_shown = next;
    // The toggle takes the size of the state it shows, and that state fills it exactly.
    Rect box = next->getBoundingBox();
    Vec2 ap = next->getAnchorPointInPoints();
    // Puts the state's corner on the toggle's origin: size 100x40, anchor (0.5, 0.5) and scale 2
    // give position (100, 40) and a box from (0, 0) to (200, 80).
    next->setPosition(ap.x * next->getScaleX(), ap.y * next->getScaleY());
    setContentSize(box.size);
    // The new state takes over the toggle's pressed look, whatever it had when it was last shown.
    if (m_selected)
        next->selected();
    else
        next->unselected();
    addChild(next);
}

void MenuItemToggle::activate() {
    if (!m_enabled) return;
    // With three states index 2 goes to (2 + 1) % 3 = 0; the emptiness test also prevents a modulo
    // by zero.
    if (!m_subItems.empty()) setSelectedIndex((m_selectedIndex + 1) % m_subItems.size());
    MenuItem::activate();
}

void MenuItemToggle::selected() {
    MenuItem::selected();
    if (m_shown) m_shown->selected();
}

void MenuItemToggle::unselected() {
    MenuItem::unselected();
    if (m_shown) m_shown->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    for (MenuItem* i : m_subItems) i->setEnabled(enabled);
}

}  // namespace bamboo
