/*
 * Routes fingers and hardware keys to registered delegates, whose callbacks may themselves add or
 * remove delegates. touchBegan offers a new touch to the handlers in order and records the
 * claimers under the finger's id; touchMoved and finish then deliver to those claimers alone.
 * While m_dispatching is above zero, removed handlers are only flagged, and the outermost dispatch
 * sweeps them once the counter is back at zero. The keypad half follows the same scheme, with a
 * set of removed delegates instead of flags.
 */
#include "bamboo/core/TouchDispatcher.h"

#include <algorithm>

#include "bamboo/core/Node.h"

namespace bamboo {

// A delegate has at most one live entry: adding it again changes that entry in place and keeps its
// seq. One flagged as removed during the running dispatch gets a fresh entry instead.
void TouchDispatcher::addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallows) {
    if (!delegate) return;
    for (auto& h : m_handlers)
        if (h.delegate == delegate && !h.removed) {
            h.priority = priority;
            h.swallows = swallows;
            return;
        }
    m_handlers.push_back(Handler{delegate, priority, swallows, m_seq++});
}

// Doubles as the sweep: removeDelegate(nullptr) matches no handler, since null is never added, and
// just erases the flagged ones when no dispatch is running.
void TouchDispatcher::removeDelegate(TouchDelegate* delegate) {
    for (auto& h : m_handlers)
        if (h.delegate == delegate) h.removed = true;
    // Claims are nulled, not erased. The touch stays in m_touches until it is finished, even when
    // nobody claims it any more.
    for (auto& [id, active] : m_touches)
        std::replace(active.claimedBy.begin(), active.claimedBy.end(), delegate,
                     static_cast<TouchDelegate*>(nullptr));
    if (!m_dispatching)
        m_handlers.erase(
            std::remove_if(m_handlers.begin(), m_handlers.end(), [](const Handler& h) { return h.removed; }),
            m_handlers.end());
}

void TouchDispatcher::removeAllDelegates() {
    // Collect first: removeDelegate erases from m_handlers when not dispatching.
    std::vector<TouchDelegate*> all;
    for (auto& h : m_handlers) all.push_back(h.delegate);
    for (TouchDelegate* d : all) removeDelegate(d);
}

void TouchDispatcher::setPriority(TouchDelegate* delegate, int priority) {
    for (auto& h : m_handlers)
        if (h.delegate == delegate && !h.removed) h.priority = priority;
}

bool TouchDispatcher::hasDelegate(TouchDelegate* delegate) const {
    for (auto& h : m_handlers)
        if (h.delegate == delegate && !h.removed) return true;
    return false;
}

// The pointers lead into m_handlers, so they hold only until that vector next changes.
std::vector<TouchDispatcher::Handler*> TouchDispatcher::ordered() {
    std::vector<Handler*> list;
    for (auto& h : m_handlers)
        if (!h.removed) list.push_back(&h);
    std::stable_sort(list.begin(), list.end(), [](Handler* a, Handler* b) {
        if (a->priority != b->priority) return a->priority < b->priority;
        Node* na = a->delegate->touchDelegateNode();
        Node* nb = b->delegate->touchDelegateNode();
        // A delegate without a node counts as draw order 0. At equal priority, draw orders 5 and 9
        // put the 9 first; equal orders fall back to seq, the order of registration.
        uint64_t oa = na ? na->getDrawOrder() : 0, ob = nb ? nb->getDrawOrder() : 0;
        if (oa != ob) return oa > ob;  // drawn later = on top = first
        return a->seq < b->seq;
    });
    return list;
}

void TouchDispatcher::touchBegan(int id, const Vec2& location) {
    // Switching off stops new touches only: a touch already claimed still gets its moves and its
    // end.
    if (!m_enabled) return;
    // A finger that begins again without having ended: close the old one first.
    if (m_touches.count(id)) finish(id, location, true);
    Touch* touch = new Touch(id, location);
    Active active{touch, {}};
    ++m_dispatching;
    // Pointers into m_handlers stay valid: additions during dispatch are appended to a vector
    // that may reallocate, so copy what is needed first.
    std::vector<Handler> snapshot;
    for (Handler* h : ordered()) snapshot.push_back(*h);
    for (const Handler& h : snapshot) {
        if (!hasDelegate(h.delegate)) continue;  // removed by an earlier handler
        Event event;
        if (h.delegate->onTouchBegan(touch, &event)) {
            active.claimedBy.push_back(h.delegate);
            // Swallowing counts only together with a claim; a swallowing handler that returned
            // false lets the touch go on to the next.
            if (h.swallows) break;
        }
    }
    --m_dispatching;
    // A claimer removed later in the same dispatch (by itself or another handler) must not get
    // the rest of the touch: it may be gone by then.
    active.claimedBy.erase(std::remove_if(active.claimedBy.begin(), active.claimedBy.end(),
                                          [this](TouchDelegate* d) { return !hasDelegate(d); }),
                           active.claimedBy.end());
    if (active.claimedBy.empty()) {
        touch->release();
    } else {
        // The map entry takes over the reference from new; finish releases it.
        m_touches[id] = active;
    }
    removeDelegate(nullptr);  // sweep handlers removed during dispatch
}

void TouchDispatcher::touchMoved(int id, const Vec2& location) {
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    Touch* touch = it->second.touch;
    touch->moveTo(location);
    // A handler may end or cancel this touch, and finish would then drop the map's reference while
    // the loop still uses the object.
    touch->retain();
    std::vector<TouchDelegate*> claimed = it->second.claimedBy;
    ++m_dispatching;
    for (TouchDelegate* d : claimed) {
        // Looked up again before each call: the touch may have ended, or the id may already carry
        // a new Touch, and then the rest of the copied list is void.
        auto cur = m_touches.find(id);
        if (cur == m_touches.end() || cur->second.touch != touch) break;
        if (!d || std::find(cur->second.claimedBy.begin(), cur->second.claimedBy.end(), d) ==
                      cur->second.claimedBy.end())
            continue;
        Event event;
        d->onTouchMoved(touch, &event);
    }
    --m_dispatching;
    touch->release();
    removeDelegate(nullptr);
}

void TouchDispatcher::finish(int id, const Vec2& location, bool cancelled) {
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    Active active = it->second;
    // Erased before any callback runs, so a handler that calls cancelAll or ends the same id does
    // not finish this touch twice.
    m_touches.erase(it);
    active.touch->moveTo(location);
    ++m_dispatching;
    for (TouchDelegate* d : active.claimedBy) {
        // The list is a copy, so a claimer removed by an earlier callback is not nulled here;
        // hasDelegate catches it without touching the object.
        if (!d || !hasDelegate(d)) continue;
        Event event;
        if (cancelled)
            d->onTouchCancelled(active.touch, &event);
        else
            d->onTouchEnded(active.touch, &event);
    }
    --m_dispatching;
    active.touch->release();
    removeDelegate(nullptr);
}

void TouchDispatcher::touchEnded(int id, const Vec2& location) { finish(id, location, false); }
void TouchDispatcher::touchCancelled(int id, const Vec2& location) { finish(id, location, true); }

void TouchDispatcher::cancelAll() {
    while (!m_touches.empty()) {
        // Starts from begin() each time because callbacks can change the map. Passing the touch
        // its own location makes its delta zero.
        auto it = m_touches.begin();
        finish(it->first, it->second.touch->getLocation(), true);
    }
}

void KeypadDispatcher::addDelegate(KeypadDelegate* d) {
    if (!d) return;
    // Undoes a removal made earlier in the same dispatch; the delegate then keeps its old place in
    // the order.
    m_removed.erase(d);
    if (std::find(m_delegates.begin(), m_delegates.end(), d) == m_delegates.end()) m_delegates.push_back(d);
}

void KeypadDispatcher::removeDelegate(KeypadDelegate* d) {
    if (m_dispatching) {
        m_removed.insert(d);
        return;
    }
    m_delegates.erase(std::remove(m_delegates.begin(), m_delegates.end(), d), m_delegates.end());
}

bool KeypadDispatcher::hasDelegate(KeypadDelegate* d) const {
    return !m_removed.count(d) && std::find(m_delegates.begin(), m_delegates.end(), d) != m_delegates.end();
}

void KeypadDispatcher::dispatchBack() {
    ++m_dispatching;
    // Delegates registered as a, b, c are asked c, b, a. The copy leaves out those added by a
    // callback, which wait for the next key.
    std::vector<KeypadDelegate*> copy(m_delegates.rbegin(), m_delegates.rend());
    for (KeypadDelegate* d : copy) {
        if (m_removed.count(d)) continue;
        if (d->onKeyBack()) break;
    }
    --m_dispatching;
    if (!m_dispatching) {
        // The counter is zero here, so removeDelegate erases from m_delegates and does not insert
        // into m_removed while it is being iterated.
        for (KeypadDelegate* d : m_removed) removeDelegate(d);
        m_removed.clear();
    }
}

// Shares the counter and m_removed with dispatchBack, so a key dispatched from within a callback
// leaves the sweep to the outer dispatch.
void KeypadDispatcher::dispatchMenu() {
    ++m_dispatching;
    std::vector<KeypadDelegate*> copy(m_delegates.rbegin(), m_delegates.rend());
    for (KeypadDelegate* d : copy) {
        if (m_removed.count(d)) continue;
        if (d->onKeyMenu()) break;
    }
    --m_dispatching;
    if (!m_dispatching) {
        for (KeypadDelegate* d : m_removed) removeDelegate(d);
        m_removed.clear();
    }
}

}  // namespace bamboo
