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
        Node* target;
        std::vector<Action*> actions;  // null slots are removed after the step
        bool paused = false;
    };
    Element* find(Node* target);
    const Element* find(Node* target) const;
    void compact();
    // Empties slots first and releases afterwards: a release may destroy a node whose destructor
    // comes back here, and must not find the lists half-changed.
    void finishRemoval(std::vector<Action*>& gone, bool stop);

    std::vector<Element> m_elements;
    bool m_updating = false;
};

}  // namespace bamboo
