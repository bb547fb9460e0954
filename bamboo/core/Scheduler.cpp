/*
 * Runs per-frame updates and timers over lists that callbacks may change while they are being
 * walked. Removal only marks an entry dead, and additions made during update() wait in pending
 * lists; sweep() and the end of update() then bring the main lists up to date. Pause state is kept
 * per target, apart from the entries, and covers both kinds of callback. Targets are held as raw
 * pointers and retained only around their callbacks, so a target must be unscheduled before it is
 * destroyed.
 */
#include "bamboo/core/Scheduler.h"

#include <algorithm>

namespace bamboo {

namespace {
// Frame deltas are float sums; without slack, six 1/60 s frames fall just short of 0.1 s.
constexpr double kSlack = 1e-6;
}  // namespace

Scheduler::~Scheduler() = default;

// A target with no entry in the map counts as running.
bool Scheduler::paused(Ref* target) const {
    auto it = m_paused.find(target);
    return it != m_paused.end() && it->second;
}

// Any earlier update of the target is marked dead first, which keeps one live entry per target.
// The paused flag applies only if the target has no pause state yet; an existing state wins.
void Scheduler::scheduleUpdate(Ref* target, int priority, bool pausedFlag, Callback fn) {
    unscheduleUpdate(target);
    if (m_paused.find(target) == m_paused.end()) m_paused[target] = pausedFlag;
    UpdateEntry e{target, priority, m_seq++, std::move(fn)};
    if (m_updating) {
        m_pendingUpdates.push_back(std::move(e));
        return;
    }
    // The growing sequence number breaks ties, so a new entry with priority 0 goes after the
    // existing zeros and before a 5.
    auto pos = std::upper_bound(
        m_updates.begin(), m_updates.end(), e, [](const UpdateEntry& a, const UpdateEntry& b) {
            return a.priority < b.priority || (a.priority == b.priority && a.seq < b.seq);
        });
    m_updates.insert(pos, std::move(e));
}

// The pending list is searched too, so an update added and removed within one frame never runs.
// The target's pause state stays.
void Scheduler::unscheduleUpdate(Ref* target) {
    for (auto* list : {&m_updates, &m_pendingUpdates})
        for (auto& e : *list)
            if (e.target == target && !e.dead) {
                e.dead = true;
                m_needsSweep = true;
            }
    // Erasing during update() would shift the entries under its index loops, so the sweep then
    // waits until they end.
    if (!m_updating) sweep();
}

// Selector timers carry an empty key and keyed timers a null selector, so comparing both fields
// keeps the two kinds apart. The pointer is good only until the lists next change.
Scheduler::Timer* Scheduler::findTimer(Ref* target, SEL_SCHEDULE selector, const std::string& key) {
    for (auto* list : {&m_timers, &m_pendingTimers})
        for (auto& t : *list)
            if (!t.dead && t.target == target && t.selector == selector && t.key == key) return &t;
    return nullptr;
}

const Scheduler::Timer* Scheduler::findTimer(Ref* target, SEL_SCHEDULE selector,
                                             const std::string& key) const {
    return const_cast<Scheduler*>(this)->findTimer(target, selector, key);
}

// An existing timer keeps its callback, elapsed time, delay and repeat count; only the interval is
// replaced.
void Scheduler::addTimer(Timer t, bool pausedFlag) {
    if (Timer* existing = findTimer(t.target, t.selector, t.key)) {
        existing->interval = t.interval;
        return;
    }
    if (m_paused.find(t.target) == m_paused.end()) m_paused[t.target] = pausedFlag;
    if (m_updating)
        m_pendingTimers.push_back(std::move(t));
    else
        m_timers.push_back(std::move(t));
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned repeat, float delay,
                         bool pausedFlag) {
    Timer t;
    t.target = target;
    t.selector = selector;
    t.fn = [target, selector](float dt) { (target->*selector)(dt); };
    t.interval = std::max(0.0f, interval);
    t.delay = std::max(0.0f, delay);
    t.repeat = repeat;
    addTimer(std::move(t), pausedFlag);
}

void Scheduler::schedule(Callback fn, Ref* target, float interval, unsigned repeat, float delay,
                         bool pausedFlag, const std::string& key) {
    Timer t;
    t.target = target;
    t.key = key;
    t.fn = std::move(fn);
    t.interval = std::max(0.0f, interval);
    t.delay = std::max(0.0f, delay);
    t.repeat = repeat;
    addTimer(std::move(t), pausedFlag);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (Timer* t = findTimer(target, selector, std::string())) {
        t->dead = true;
        m_needsSweep = true;
    }
    if (!m_updating) sweep();
}

void Scheduler::unschedule(const std::string& key, Ref* target) {
    if (Timer* t = findTimer(target, nullptr, key)) {
        t->dead = true;
        m_needsSweep = true;
    }
    if (!m_updating) sweep();
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, Ref* target) const {
    return findTimer(target, selector, std::string()) != nullptr;
}

bool Scheduler::isScheduled(const std::string& key, Ref* target) const {
    return findTimer(target, nullptr, key) != nullptr;
}

void Scheduler::unscheduleAllTimers(Ref* target) {
    for (auto* list : {&m_timers, &m_pendingTimers})
        for (auto& t : *list)
            if (t.target == target) t.dead = true;
    m_needsSweep = true;
    if (!m_updating) sweep();
}

// Also forgets the pause state, so a later schedule call takes its paused flag afresh.
// unscheduleAllTimers() leaves that state in place.
void Scheduler::unscheduleAllForTarget(Ref* target) {
    for (auto* list : {&m_timers, &m_pendingTimers})
        for (auto& t : *list)
            if (t.target == target) t.dead = true;
    for (auto* list : {&m_updates, &m_pendingUpdates})
        for (auto& e : *list)
            if (e.target == target) e.dead = true;
    m_paused.erase(target);
    m_needsSweep = true;
    if (!m_updating) sweep();
}

void Scheduler::unscheduleAll() {
    for (auto& t : m_timers) t.dead = true;
    for (auto& t : m_pendingTimers) t.dead = true;
    for (auto& e : m_updates) e.dead = true;
    for (auto& e : m_pendingUpdates) e.dead = true;
    m_paused.clear();
    m_needsSweep = true;
    if (!m_updating) sweep();
}

// Works for targets with nothing scheduled yet: the stored state then overrides the flag passed
// when something is.
void Scheduler::pauseTarget(Ref* target) { m_paused[target] = true; }
void Scheduler::resumeTarget(Ref* target) { m_paused[target] = false; }
bool Scheduler::isTargetPaused(Ref* target) const { return paused(target); }

void Scheduler::sweep() {
    if (!m_needsSweep) return;
    auto deadU = [](const UpdateEntry& e) { return e.dead; };
    auto deadT = [](const Timer& t) { return t.dead; };
    m_updates.erase(std::remove_if(m_updates.begin(), m_updates.end(), deadU), m_updates.end());
    m_pendingUpdates.erase(std::remove_if(m_pendingUpdates.begin(), m_pendingUpdates.end(), deadU),
                           m_pendingUpdates.end());
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), deadT), m_timers.end());
    m_pendingTimers.erase(std::remove_if(m_pendingTimers.begin(), m_pendingTimers.end(), deadT),
                          m_pendingTimers.end());
    m_needsSweep = false;
}

// Adds the frame's time and fires as often as it allows. With interval 0.1 and dt 0.25 the
// callback runs twice with 0.1 each, and 0.05 carries over to the next frame.
void Scheduler::runTimer(Timer& t, double dt) {
    t.elapsed += dt;
    if (t.interval <= 0 && t.delay <= 0) {
        // Every frame, once, with the frame's time.
        ++t.timesFired;
        t.fn(static_cast<float>(dt));
        // The count was raised before the callback, so repeat = 2 ends the timer after its third
        // call.
        if (!t.dead && t.repeat != REPEAT_FOREVER && t.timesFired > t.repeat) t.dead = true;
        return;
    }
    // Catch up when a frame spans several intervals; stop as soon as the timer is removed.
    while (!t.dead) {
        // The delay replaces the interval for the first firing only: delay 0.5 with interval 0.1
        // is due at 0.5, then 0.6, 0.7 and so on.
        double due = t.timesFired == 0 ? (t.delay > 0 ? t.delay : t.interval) : t.interval;
        // Reached with interval 0 once the delay has passed; the frame's own time becomes the
        // step, and the break below limits it to one call per frame.
        if (due <= 0) due = dt > 0 ? dt : kSlack;
        if (t.elapsed + kSlack < due) break;
        t.elapsed -= due;
        // The slack lets a timer fire slightly early, which can leave a tiny negative remainder.
        if (t.elapsed < 0) t.elapsed = 0;
        ++t.timesFired;
        t.fn(static_cast<float>(due));
        if (t.repeat != REPEAT_FOREVER && t.timesFired > t.repeat) t.dead = true;
        if (t.interval <= 0) break;
    }
    if (t.dead) m_needsSweep = true;
}

// The time scale is applied here once, for updates and timers alike. At scale 0, unpaused
// per-frame updates still run, with dt 0.
void Scheduler::update(float frameDt) {
    double dt = static_cast<double>(frameDt) * m_timeScale;
    m_updating = true;
    for (size_t i = 0; i < m_updates.size(); ++i) {
        if (m_updates[i].dead || paused(m_updates[i].target)) continue;
        Ref* target = m_updates[i].target;
        Callback fn = m_updates[i].fn;  // the entry may move if the list changes in the callback
        // The callback may drop the last outside reference to its target; this one keeps the
        // object alive until the call returns.
        target->retain();
        fn(static_cast<float>(dt));
        target->release();
    }
    for (size_t i = 0; i < m_timers.size(); ++i) {
        if (m_timers[i].dead || paused(m_timers[i].target)) continue;
        Ref* target = m_timers[i].target;
        target->retain();
        // Passing a reference into the list is sound because additions go to the pending list and
        // erasing is put off while m_updating is set.
        runTimer(m_timers[i], dt);
        target->release();
    }
    // Must be cleared before the merge below, or scheduleUpdate() would send the entries straight
    // back to the pending list.
    m_updating = false;
    std::vector<UpdateEntry> newUpdates;
    newUpdates.swap(m_pendingUpdates);
    std::vector<Timer> newTimers;
    newTimers.swap(m_pendingTimers);
    m_needsSweep = true;
    sweep();
    // Goes through scheduleUpdate() to land in priority order; timers need no sorting and are
    // appended with their state intact. Entries cancelled during the frame are dropped here.
    for (auto& e : newUpdates)
        if (!e.dead) scheduleUpdate(e.target, e.priority, paused(e.target), std::move(e.fn));
    for (auto& t : newTimers)
        if (!t.dead) m_timers.push_back(std::move(t));
}

}  // namespace bamboo
