#pragma once
// Runs actions one after another. Time left over when one ends flows into the next in the same
// frame, and instant actions whose turn comes run in that frame too. Stopping the sequence from
// inside one of its callbacks ends it at once: nothing after that callback runs.
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "bamboo/core/actions/ActionInterval.h"

namespace bamboo {

class Sequence : public ActionInterval {
public:
    // The actions in order; a null entry ends the list (lists written C-style finish with
    // nullptr). Null, logged, when no action is given.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions) {
        return create(std::vector<FiniteTimeAction*>(actions));
    }
    template <typename... More>
    static Sequence* create(FiniteTimeAction* first, More... more) {
        return create(std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(more)...});
    }
    static Sequence* createWithTwoActions(FiniteTimeAction* a, FiniteTimeAction* b) { return create({a, b}); }
    ~Sequence() override;

    Sequence* clone() const override;
    // Each action reversed, in reverse order; null (logged) if one of them has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return m_current >= m_actions.size(); }
    void update(float t) override { advanceTo(t); }
    size_t getActionCount() const { return m_actions.size(); }

protected:
    Sequence() = default;
    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);

    std::vector<FiniteTimeAction*> m_actions;  // retained
    size_t m_current = 0;
    bool m_currentStarted = false;
};

}  // namespace bamboo
