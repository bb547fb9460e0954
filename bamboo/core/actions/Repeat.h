#pragma once
// Runs an action again and again: a number of times, or forever. The inner action is restarted
// on the node at each round (a relative move goes on from where the last round ended), and time
// left over at the end of a round flows into the next one in the same frame.
#include "bamboo/core/actions/ActionInterval.h"

namespace bamboo {

class Repeat : public ActionInterval {
public:
    // Null (logged) when action is null; zero times is done at once.
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;
    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return m_count >= m_times; }
    void update(float t) override { advanceTo(t); }
    FiniteTimeAction* getInnerAction() const { return m_inner; }
    // Rounds completed so far.
    unsigned getCount() const { return m_count; }

protected:
    Repeat() = default;
    bool initWithAction(FiniteTimeAction* action, unsigned times);

    FiniteTimeAction* m_inner = nullptr;  // retained
    unsigned m_times = 0;
    unsigned m_count = 0;
    bool m_innerRunning = false;
};

// Never done; stop it by tag or with stopAllActions. An inner action that takes no time runs
// once per frame.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(FiniteTimeAction* action);
    ~RepeatForever() override;
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    // Has no end to move towards; under an ease it holds still.
    void update(float t) override {}
    double getOvershoot() const override { return 0; }
    FiniteTimeAction* getInnerAction() const { return m_inner; }

protected:
    RepeatForever() = default;
    FiniteTimeAction* m_inner = nullptr;  // retained
    bool m_innerRunning = false;
};

}  // namespace bamboo
