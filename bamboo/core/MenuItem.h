#pragma once
// The base of everything a Menu can press: a node with a callback, an enabled switch and a
// selected (finger down) state. The menu does the hit testing; the item only reacts.
#include <functional>

#include "bamboo/core/Node.h"

namespace bamboo {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;

    // An item with no callback (pressing it does nothing but look pressed).
    static MenuItem* create();
    // Calls (target->*selector)(item) on activation; the target is not retained.
    static MenuItem* create(Ref* target, SEL_MenuHandler selector);
    static MenuItem* create(const Callback& callback);
    bool initWithTarget(Ref* target, SEL_MenuHandler selector);
    bool initWithCallback(const Callback& callback);

    // Replaces the callback (either kind; the other is cleared).
    void setTarget(Ref* target, SEL_MenuHandler selector);
    void setCallback(const Callback& callback);

    // Runs the callback with this item as sender, if the item is enabled.
    virtual void activate();
    // The finger went down on / left the item.
    virtual void selected();
    virtual void unselected();
    bool isSelected() const { return m_selected; }
    // A disabled item ignores presses and shows its disabled look where it has one.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // The item's rectangle in its parent's (the menu's) coordinates.
    Rect rect() const { return getBoundingBox(); }
    // Whether a point in world coordinates falls on the item (its own space, so scale and
    // rotation count).
    bool containsWorldPoint(const Vec2& world) const;

protected:
    MenuItem();
    bool init() override;

    bool m_enabled = true;
    bool m_selected = false;
    Ref* m_target = nullptr;
    SEL_MenuHandler m_selector = nullptr;
    Callback m_callback;
};

}  // namespace bamboo
