#include "bamboo/core/ActionManager.h"

#include <algorithm>

#include "bamboo/core/Action.h"
#include "bamboo/core/Log.h"
#include "bamboo/core/Node.h"

namespace bamboo {

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Element* ActionManager::find(Node* target) {
    for (auto& e : m_elements)
        if (e.target == target) return &e;
    return nullptr;
}

const ActionManager::Element* ActionManager::find(Node* target) const {
    return const_cast<ActionManager*>(this)->find(target);
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    for (const auto& e : m_elements)
        if (std::find(e.actions.begin(), e.actions.end(), action) != e.actions.end()) {
            BBLOG("runAction: this action is already running; run a clone instead");
            return;
        }
    Element* e = find(target);
    if (!e) {
        m_elements.push_back(Element{target, {}, paused});
        e = &m_elements.back();
    }
    action->retain();
    e->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::finishRemoval(std::vector<Action*>& gone, bool stop) {
    if (gone.empty()) return;
    if (!m_updating) compact();
    if (stop)
        for (Action* a : gone) a->stop();
    for (Action* a : gone) a->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    std::vector<Action*> gone;
    for (auto& e : m_elements)
        for (auto& a : e.actions)
            if (a == action) {
                a = nullptr;
                gone.push_back(action);
                break;
            }
    finishRemoval(gone, true);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e) return;
    std::vector<Action*> gone;
    for (auto& a : e->actions)
        if (a && a->getTag() == tag) {
            gone.push_back(a);
            a = nullptr;
            break;
        }
    finishRemoval(gone, true);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    std::vector<Action*> gone;
    for (auto& a : e->actions)
        if (a) {
            gone.push_back(a);
            a = nullptr;
        }
    finishRemoval(gone, true);
}

void ActionManager::purgeTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    std::vector<Action*> gone;
    for (auto& a : e->actions)
        if (a) {
            gone.push_back(a);
            a = nullptr;
        }
    // Cleared, the record matches nothing if the address is reused before compact() drops it.
    e->paused = false;
    e->target = nullptr;
    if (!m_updating) compact();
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
    finishRemoval(gone, true);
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
    if (Element* e = find(target))
        e->paused = true;
    else
        m_elements.push_back(Element{target, {}, true});
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(Node* target) const {
    const Element* e = find(target);
    return e && e->paused;
}

void ActionManager::compact() {
    for (auto& e : m_elements)
        e.actions.erase(std::remove(e.actions.begin(), e.actions.end(), nullptr), e.actions.end());
    // Keep paused records of live targets so a paused node's new actions start paused.
    m_elements.erase(std::remove_if(m_elements.begin(), m_elements.end(),
                                    [](const Element& e) {
                                        return !e.target || (e.actions.empty() && !e.paused);
                                    }),
                     m_elements.end());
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
                m_elements[i].actions[j] = nullptr;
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
