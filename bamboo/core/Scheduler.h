#pragma once
// Time-driven callbacks. Each frame the director calls update(dt): first the per-frame updates
// in priority order (lower first, ties in order of scheduling), then the timers in order of
// scheduling. Paused targets are skipped. Adding or removing entries from inside a callback is
// safe; entries added during a frame first run in the next one.
#include <climits>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bamboo/core/Ref.h"

namespace bamboo {

class Scheduler {
public:
    static constexpr unsigned REPEAT_FOREVER = UINT_MAX - 1;
    using Callback = std::function<void(float)>;

    Scheduler() = default;
    ~Scheduler();

    // Calls fn(dt) every frame for target (one per target; scheduling again changes priority).
    void scheduleUpdate(Ref* target, int priority, bool paused, Callback fn);
    void unscheduleUpdate(Ref* target);

    // A timer on a member function: fires after `delay` (or `interval` when delay is 0), then
    // every `interval`, `repeat + 1` times in all (REPEAT_FOREVER for no end). An interval of 0
    // fires every frame. Scheduling the same selector again only updates its interval.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned repeat, float delay,
                  bool paused);
    // The same for a function, identified by key within the target.
    void schedule(Callback fn, Ref* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    void unschedule(const std::string& key, Ref* target);
    bool isScheduled(SEL_SCHEDULE selector, Ref* target) const;
    bool isScheduled(const std::string& key, Ref* target) const;
    // Removes the target's timers but keeps its per-frame update.
    void unscheduleAllTimers(Ref* target);
    // Removes the target's timers and its per-frame update.
    void unscheduleAllForTarget(Ref* target);
    void unscheduleAll();

    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(Ref* target) const;

    // Scales every dt handed to callbacks (1 is real time).
    void setTimeScale(float s) { m_timeScale = s; }
    float getTimeScale() const { return m_timeScale; }

    void update(float dt);

private:
    struct UpdateEntry {
        Ref* target;
        int priority;
        uint64_t seq;
        Callback fn;
        bool dead = false;
    };
    struct Timer {
        Ref* target;
        SEL_SCHEDULE selector = nullptr;
        std::string key;
        Callback fn;
        double interval;
        double delay;
        unsigned repeat;
        unsigned timesFired = 0;
        double elapsed = 0;
        bool dead = false;
    };

    Timer* findTimer(Ref* target, SEL_SCHEDULE selector, const std::string& key);
    const Timer* findTimer(Ref* target, SEL_SCHEDULE selector, const std::string& key) const;
    void addTimer(Timer t, bool paused);
    void sweep();
    bool paused(Ref* target) const;
    void runTimer(Timer& t, double dt);

    std::vector<UpdateEntry> m_updates;
    std::vector<Timer> m_timers;
    std::vector<UpdateEntry> m_pendingUpdates;
    std::vector<Timer> m_pendingTimers;
    std::unordered_map<Ref*, bool> m_paused;
    uint64_t m_seq = 0;
    bool m_updating = false;
    bool m_needsSweep = false;
    float m_timeScale = 1.0f;
};

}  // namespace bamboo
