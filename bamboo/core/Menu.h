#pragma once
// A layer of buttons. It takes touches at menu priority and swallows the ones it claims: the
// finger going down on an enabled, visible item selects it (the item shows its pressed look),
// the selection follows the finger from item to item, and lifting the finger over an item
// activates it. Only one finger at a time is tracked.
#include <vector>

#include "bamboo/core/Layer.h"
#include "bamboo/core/MenuItem.h"

namespace bamboo {

// Menus answer before ordinary layers (lower value = earlier).
constexpr int kMenuHandlerPriority = -128;

// A node that shows only part of its subtree (a scrolling list). Buttons inside it must not
// react to touches on their hidden parts.
class TouchClipper {
public:
    virtual ~TouchClipper() = default;
    // True when a point in world coordinates falls on the visible part.
    virtual bool isWorldPointVisible(const Vec2& world) const = 0;
};

class Menu : public Layer {
public:
    static Menu* create();
    // The items end with null.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithItem(MenuItem* item);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    bool init() override;
    bool initWithArray(const std::vector<MenuItem*>& items);

    // Off: touches pass through and nothing is pressed (screens switch their menu off while
    // an overlay is up). Switching off mid-press releases the pressed item without activating it.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setTouchEnabled(bool enabled) override;
    void setHandlerPriority(int priority) { setTouchPriority(priority); }
    // The item under the finger during a press, or null.
    MenuItem* getSelectedItem() const { return m_selectedItem; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void onExit() override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    Menu() = default;
    // The topmost enabled, visible item under the touch, or null.
    MenuItem* itemForTouch(const Touch* touch) const;
    // Whether the menu can be seen where the touch is: it and its ancestors visible and no
    // clipping ancestor hiding that point.
    bool isReachable(const Vec2& world) const;
    // Moves the selection to `item` (null: none).
    void select(MenuItem* item);
    // Ends a press without activating anything.
    void resetPress();

    bool m_enabled = true;
    bool m_tracking = false;
    int m_trackedTouch = -1;
    MenuItem* m_selectedItem = nullptr;
};

}  // namespace bamboo
