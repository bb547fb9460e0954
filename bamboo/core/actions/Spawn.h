#pragma once
// Runs actions side by side, all starting together; done when the longest is done.
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "bamboo/core/actions/ActionInterval.h"

namespace bamboo {

class Spawn : public ActionInterval {
public:
    // A null entry ends the list; null, logged, when no action is given.
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions) {
        return create(std::vector<FiniteTimeAction*>(actions));
    }
    template <typename... More>
    static Spawn* create(FiniteTimeAction* first, More... more) {
        return create(std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(more)...});
    }
    static Spawn* createWithTwoActions(FiniteTimeAction* a, FiniteTimeAction* b) { return create({a, b}); }
    ~Spawn() override;

    Spawn* clone() const override;
    // Each action reversed; null (logged) if one has no reverse. Shorter actions are reversed
    // in place, so they play at the start of the reverse rather than at its end.
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    void update(float t) override { advanceTo(t); }

protected:
    Spawn() = default;
    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);

    std::vector<FiniteTimeAction*> m_actions;  // retained
    std::vector<bool> m_running;               // started and not yet done
};

}  // namespace bamboo
