#include "bamboo/core/ActionManager.h"

#include <algorithm>

#include "bamboo/core/Action.h"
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
    Element* e = find(target);
    if (!e) {
        m_elements.push_back(Element{target, {}, paused});
        e = &m_elements.back();
    }
    action->retain();
    e->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    for (auto& e : m_elements)
        for (auto& a : e.actions)
            if (a == action) {
                a = nullptr;
                action->release();
                if (!m_updating) compact();
                return;
            }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e) return;
    for (auto& a : e->actions)
        if (a && a->getTag() == tag) {
            Action* gone = a;
            a = nullptr;
            gone->release();
            break;
        }
    if (!m_updating) compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    for (auto& a : e->actions)
        if (a) {
            Action* gone = a;
            a = nullptr;
            gone->release();
        }
    if (!m_updating) compact();
}

void ActionManager::purgeTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    removeAllActionsFromTarget(target);
    e = find(target);
    if (!e) return;
    e->paused = false;  // compact() now drops the record
    if (!m_updating) compact();
}

void ActionManager::removeAllActions() {
    for (auto& e : m_elements)
        for (auto& a : e.actions)
            if (a) {
                Action* gone = a;
                a = nullptr;
                gone->release();
            }
    if (!m_updating) compact();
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
                                    [](const Element& e) { return e.actions.empty() && !e.paused; }),
                     m_elements.end());
}

void ActionManager::update(float dt) {
    m_updating = true;
    // Indexes, not iterators: actions added during a step append to the lists.
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (m_elements[i].paused) continue;
        Node* target = m_elements[i].target;
        target->retain();
        for (size_t j = 0; j < m_elements[i].actions.size(); ++j) {
            Action* a = m_elements[i].actions[j];
            if (!a) continue;
            a->retain();
            a->step(dt);
            // The step may have removed this action (or all of the target's) already.
            if (j < m_elements[i].actions.size() && m_elements[i].actions[j] == a && a->isDone()) {
                a->stop();
                m_elements[i].actions[j] = nullptr;
                a->release();
            }
            a->release();
            if (m_elements[i].paused) break;
        }
        target->release();
    }
    m_updating = false;
    compact();
}

}  // namespace bamboo
