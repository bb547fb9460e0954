#pragma once
// Targeted touch dispatch. Handlers are tried in priority order (lower value first; among
// equal priorities the one whose node was drawn later, i.e. is on top, first). A handler that
// returns true from onTouchBegan claims the touch and alone receives its moved/ended/cancelled,
// wherever the finger goes; a claiming handler that swallows hides the touch from the rest.
// Adding or removing handlers during dispatch is safe: additions take effect with the next touch,
// removals at once.
#include <map>
#include <set>
#include <vector>

#include "bamboo/core/Touch.h"

namespace bamboo {

class Node;

class TouchDelegate {
public:
    virtual ~TouchDelegate() = default;
    virtual bool onTouchBegan(Touch* touch, Event* event) { return false; }
    virtual void onTouchMoved(Touch* touch, Event* event) {}
    virtual void onTouchEnded(Touch* touch, Event* event) {}
    virtual void onTouchCancelled(Touch* touch, Event* event) {}
    // The node whose draw order breaks ties between equal priorities (null: registration order).
    virtual Node* touchDelegateNode() { return nullptr; }
};

class TouchDispatcher {
public:
    void addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeDelegate(TouchDelegate* delegate);
    void removeAllDelegates();
    void setPriority(TouchDelegate* delegate, int priority);
    bool hasDelegate(TouchDelegate* delegate) const;
    // Globally on/off (off drops touches).
    void setDispatchEvents(bool on) { m_enabled = on; }
    bool isDispatchEvents() const { return m_enabled; }

    // Delivery, called by the director with design-point locations.
    void touchBegan(int id, const Vec2& location);
    void touchMoved(int id, const Vec2& location);
    void touchEnded(int id, const Vec2& location);
    void touchCancelled(int id, const Vec2& location);
    // Ends every touch in progress (cancelled), e.g. when the scene changes.
    void cancelAll();
    size_t activeTouches() const { return m_touches.size(); }

private:
    struct Handler {
        TouchDelegate* delegate;
        int priority;
        bool swallows;
        uint64_t seq;
        bool removed = false;
    };
    struct Active {
        Touch* touch;
        std::vector<TouchDelegate*> claimedBy;
    };
    std::vector<Handler*> ordered();
    void finish(int id, const Vec2& location, bool cancelled);

    std::vector<Handler> m_handlers;
    std::map<int, Active> m_touches;
    uint64_t m_seq = 0;
    bool m_enabled = true;
    int m_dispatching = 0;
};

// Back (and menu) key delivery to the registered handlers, most recent first; the first that
// handles it stops delivery.
class KeypadDelegate {
public:
    virtual ~KeypadDelegate() = default;
    // Returns true when the key was handled.
    virtual bool onKeyBack() { return false; }
    virtual bool onKeyMenu() { return false; }
};

class KeypadDispatcher {
public:
    void addDelegate(KeypadDelegate* d);
    void removeDelegate(KeypadDelegate* d);
    bool hasDelegate(KeypadDelegate* d) const;
    void dispatchBack();
    void dispatchMenu();

private:
    std::vector<KeypadDelegate*> m_delegates;
    std::set<KeypadDelegate*> m_removed;
    int m_dispatching = 0;
};

}  // namespace bamboo
