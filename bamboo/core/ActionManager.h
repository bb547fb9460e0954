#pragma once
// Runs every node's actions, in the order they were added, once per frame after the scheduler.
// It retains the actions it runs; a target is retained only while its actions are stepped, so a
// callback that removes the node mid-step is safe. Actions added while actions are being stepped
// first run in the next frame. A removed action is stopped (except when its node is destroyed).
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace bamboo {

class Action;
class Node;

class ActionManager {
public:
    ActionManager() = default;
    ~ActionManager();

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    // Drops the target's actions and its paused flag; called when a node is destroyed.
    void purgeTarget(Node* target);
    Action* getActionByTag(int tag, Node* target) const;
    size_t getNumberOfRunningActionsInTarget(Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(Node* target) const;

    void update(float dt);

private:
    struct Element {
        Node* target;                  // null once the record is dropped
        std::vector<Action*> actions;  // null slots are removed after the step
        bool paused = false;
    };
    // The target's live record, through the index; null when it has none.
    Element* find(Node* target);
    const Element* find(Node* target) const;
    // Empties the slot and forgets its action's owner; the caller releases the action.
    void clearSlot(Action*& slot);
    // Empties every slot of e; returns the actions taken, for the caller to release.
    std::vector<Action*> takeAll(Element& e);
    // Outside a step: drops e's empty slots, and e itself once it holds nothing worth keeping
    // (from the index at once, from the vector at the next compact()).
    void tidy(Element& e);
    void compact();
    // Empties slots first and releases afterwards: a release may destroy a node whose destructor
    // comes back here, and must not find the lists half-changed. `e` is the one record touched,
    // or null for all of them.
    void finishRemoval(std::vector<Action*>& gone, bool stop, Element* e);

    // Records in the order they were made: the order the step runs them.
    std::vector<Element> m_elements;
    // Target -> its record's position in m_elements; dropped records are not in it.
    std::unordered_map<Node*, size_t> m_index;
    // Every running action -> its target, so adding and removing need not scan every record.
    std::unordered_map<Action*, Node*> m_owner;
    size_t m_dropped = 0;  // dropped records still in m_elements
    bool m_updating = false;
};

}  // namespace bamboo
