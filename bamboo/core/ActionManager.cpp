#include "bamboo/core/ActionManager.h"

#include <algorithm>

#include "bamboo/base/Log.h"
#include "bamboo/core/Action.h"
#include "bamboo/core/Node.h"

namespace bamboo {

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Element* ActionManager::find(Node* target) {
    auto it = m_index.find(target);
    return it == m_index.end() ? nullptr : &m_elements[it->second];
}

const ActionManager::Element* ActionManager::find(Node* target) const {
    return const_cast<ActionManager*>(this)->find(target);
}

void ActionManager::clearSlot(Action*& slot) {
    m_owner.erase(slot);
    slot = nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    if (m_owner.count(action)) {
        BBLOG("runAction: this action is already running; run a clone instead");
        return;
    }
    Element* e = find(target);
    if (!e) {
        m_index[target] = m_elements.size();
        m_elements.push_back(Element{target, {}, paused});
        e = &m_elements.back();
    }
    action->retain();
    e->actions.push_back(action);
    m_owner[action] = target;
    action->startWithTarget(target);
}

void ActionManager::tidy(Element& e) {
    if (m_updating || !e.target) return;
    e.actions.erase(std::remove(e.actions.begin(), e.actions.end(), nullptr), e.actions.end());
    if (!e.actions.empty() || e.paused) return;
    // Dropped from the index now, so the target's next action gets a new record at the end, as
    // if the vector had been compacted; the vector itself is compacted once enough are dropped.
    m_index.erase(e.target);
    e.target = nullptr;
    if (++m_dropped * 2 > m_elements.size()) compact();
}

void ActionManager::finishRemoval(std::vector<Action*>& gone, bool stop, Element* e) {
    if (gone.empty()) return;
    if (!m_updating) {
        if (e)
            tidy(*e);
        else
            compact();
    }
    if (stop)
        for (Action* a : gone) a->stop();
    for (Action* a : gone) a->release();
}

void ActionManager::removeAction(Action* action) {
    auto owner = m_owner.find(action);
    if (!action || owner == m_owner.end()) return;
    Element* e = find(owner->second);
    if (!e) return;
    std::vector<Action*> gone;
    for (auto& a : e->actions)
        if (a == action) {
            clearSlot(a);
            gone.push_back(action);
            break;
        }
    finishRemoval(gone, true, e);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e) return;
    std::vector<Action*> gone;
    for (auto& a : e->actions)
        if (a && a->getTag() == tag) {
            gone.push_back(a);
            clearSlot(a);
            break;
        }
    finishRemoval(gone, true, e);
}

std::vector<Action*> ActionManager::takeAll(Element& e) {
    std::vector<Action*> gone;
    for (auto& a : e.actions)
        if (a) {
            gone.push_back(a);
            clearSlot(a);
        }
    return gone;
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    std::vector<Action*> gone = takeAll(*e);
    finishRemoval(gone, true, e);
}

void ActionManager::purgeTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    std::vector<Action*> gone = takeAll(*e);
    // Cleared and out of the index, the record matches nothing if the address is reused before
    // compact() drops it.
    e->paused = false;
    m_index.erase(target);
    e->target = nullptr;
    ++m_dropped;
    if (!m_updating && m_dropped * 2 > m_elements.size()) compact();
    // No stop(): the node is being destroyed, and stop() may touch it.
    for (Action* a : gone) a->release();
}

void ActionManager::removeAllActions() {
    std::vector<Action*> gone;
    for (auto& e : m_elements)
        for (auto& a : e.actions)
            if (a) {
                gone.push_back(a);
                a = nullptr;
            }
    m_owner.clear();
    finishRemoval(gone, true, nullptr);
}

Action* ActionManager::getActionByTag(int tag, Node* target) const {
    const Element* e = find(target);
    if (!e) return nullptr;
    for (Action* a : e->actions)
        if (a && a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(Node* target) const {
    const Element* e = find(target);
    if (!e) return 0;
    return std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a; });
}

void ActionManager::pauseTarget(Node* target) {
    if (Element* e = find(target)) {
        e->paused = true;
    } else {
        m_index[target] = m_elements.size();
        m_elements.push_back(Element{target, {}, true});
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* e = find(target)) {
        e->paused = false;
        tidy(*e);
    }
}

bool ActionManager::isTargetPaused(Node* target) const {
    const Element* e = find(target);
    return e && e->paused;
}

void ActionManager::compact() {
    size_t kept = 0;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        Element& e = m_elements[i];
        e.actions.erase(std::remove(e.actions.begin(), e.actions.end(), nullptr), e.actions.end());
        // Keep paused records of live targets so a paused node's new actions start paused.
        if (!e.target || (e.actions.empty() && !e.paused)) {
            if (e.target) m_index.erase(e.target);
            continue;
        }
        if (kept != i) {
            m_index.find(e.target)->second = kept;
            m_elements[kept] = std::move(e);
        }
        ++kept;
    }
    m_elements.resize(kept);
    m_dropped = 0;
}

void ActionManager::update(float dt) {
    if (m_updating) return;  // a callback cannot run the frame again
    m_updating = true;
    // Only what was there when the step began runs now: slots are not moved during the step
    // (removals leave nulls), so the counts taken here bound the actions added before it.
    std::vector<size_t> counts;
    counts.reserve(m_elements.size());
    for (const auto& e : m_elements) counts.push_back(e.actions.size());
    for (size_t i = 0; i < counts.size(); ++i) {
        if (m_elements[i].paused || !m_elements[i].target) continue;
        Node* target = m_elements[i].target;
        target->retain();
        for (size_t j = 0; j < counts[i]; ++j) {
            Action* a = m_elements[i].actions[j];
            if (!a) continue;
            a->retain();
            a->step(dt);
            // The step may have removed this action (or all of the target's) already.
            if (m_elements[i].actions[j] == a && a->isDone()) {
                clearSlot(m_elements[i].actions[j]);
                a->stop();
                a->release();
            }
            a->release();
            if (m_elements[i].paused || !m_elements[i].target) break;
        }
        target->release();
    }
    m_updating = false;
    compact();
}

}  // namespace bamboo
