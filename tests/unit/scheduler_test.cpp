/*
 * Drives the scheduler through a running director in fixed steps of 1/60 s and checks in which
 * frames timers and per-frame updates fire. Ticker nodes count their callbacks, append them to a
 * log shared by the fixture, and run optional hooks that change the schedule from inside a
 * callback. The expected numbers are frame counts: 0.1 s is 6 frames, so 60 frames give 10
 * firings. The cases cover intervals, delays and repeats, then changes made during a callback,
 * ordering, and what pausing or leaving the scene does to time already counted.
 */
#include "bamboo/core/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"
#include "scene_fixture.h"

using namespace bamboo;

namespace {

using scene_test::kDt;

// A node that records which of its timers fired, and in which frame.
class Ticker : public Node {
public:
    // The node comes back autoreleased: unless a parent or a retain() takes hold of it, it goes
    // when the pool is drained. The log is borrowed and may be null, which turns recording off.
    static Ticker* create(std::vector<std::string>* log = nullptr, const std::string& name = "") {
        auto* t = new Ticker();
        t->init();
        t->autorelease();
        t->m_log = log;
        t->m_name = name;
        return t;
    }
    void update(float dt) override {
        ++updates;
        if (m_log) m_log->push_back(m_name + ".update");
        // The hook comes last, here and in tick(), because it may remove the node; no member is
        // touched after it returns.
        if (onUpdate) onUpdate();
    }
    void tick(float dt) {
        ++ticks;
        lastDt = dt;
        if (m_log) m_log->push_back(m_name + ".tick");
        if (onTick) onTick();
    }
    void other(float) {
        ++others;
        if (m_log) m_log->push_back(m_name + ".other");
    }
    int updates = 0, ticks = 0, others = 0;
    float lastDt = 0;
    std::function<void()> onTick, onUpdate;

private:
    std::vector<std::string>* m_log = nullptr;
    std::string m_name;
};

class SchedulerTest : public scene_test::SceneTest {
protected:
    Ticker* addTicker(const std::string& name = "") {
        Ticker* t = Ticker::create(&log, name);
        scene->addChild(t);
        return t;
    }
    // Steps n frames; returns the frames (1-based) in which `count` went up.
    std::vector<int> framesWhere(int n, const int& count) {
        std::vector<int> frames;
        for (int i = 1; i <= n; ++i) {
            int before = count;
            d->step(kDt);
            if (count != before) frames.push_back(i);
        }
        return frames;
    }
    std::vector<std::string> log;
};

}  // namespace

struct IntervalCase {
    float interval;
    int frames;
    int expected;
};

// Has to sit in the namespace of IntervalCase, where gtest finds it by argument type; failures
// then show this text instead of raw bytes.
void PrintTo(const IntervalCase& c, std::ostream* os) {
    *os << "every " << c.interval << " s for " << c.frames << " frames";
}

class SchedulerIntervals : public SchedulerTest, public ::testing::WithParamInterface<IntervalCase> {};

// Most cases end exactly on a firing: 0.3 s is 18 frames, so the tenth is due on frame 180 itself.
// A timer that slipped by one frame through float rounding would come out one short.
TEST_P(SchedulerIntervals, FireTheRightNumberOfTimes) {
    const IntervalCase& c = GetParam();
    Ticker* t = addTicker();
    t->schedule(schedule_selector(Ticker::tick), c.interval);
    steps(c.frames);
    EXPECT_EQ(t->ticks, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Scheduler, SchedulerIntervals,
                         ::testing::Values(IntervalCase{0.1f, 60, 10},    // 1 s
                                           IntervalCase{0.1f, 600, 100},  // 10 s
                                           IntervalCase{0.1f, 5, 0},      // not yet 0.1 s
                                           IntervalCase{0, 60, 60},       // every frame
                                           IntervalCase{0.25f, 600, 40}, IntervalCase{0.3f, 180, 10},
                                           IntervalCase{1, 600, 10},
                                           IntervalCase{0.05f, 600, 200}));  // 3 frames each

TEST_F(SchedulerTest, IntervalFiresEverySixthFrame) {
    Ticker* t = addTicker();
    t->schedule(schedule_selector(Ticker::tick), 0.1f);
    EXPECT_EQ(framesWhere(30, t->ticks), (std::vector<int>{6, 12, 18, 24, 30}));
    EXPECT_FLOAT_EQ(t->lastDt, 0.1f);  // a timer's callback gets its interval
}

// The delay stands in for the first interval and is not added to it: 0.5 s puts the first firing
// on frame 30, not 36, and every sixth frame follows.
TEST_F(SchedulerTest, DelayThenInterval) {
    Ticker* t = addTicker();
    t->schedule(schedule_selector(Ticker::tick), 0.1f, Scheduler::REPEAT_FOREVER, 0.5f);
    EXPECT_EQ(framesWhere(60, t->ticks), (std::vector<int>{30, 36, 42, 48, 54, 60}));
}

struct RepeatCase {
    // Counts the firings after the first, so 0 still fires once.
    unsigned repeat;
    float delay;
    std::vector<int> frames;
};

void PrintTo(const RepeatCase& c, std::ostream* os) {
    *os << "repeat " << c.repeat << " after " << c.delay << " s";
}

class SchedulerRepeats : public SchedulerTest, public ::testing::WithParamInterface<RepeatCase> {};

// With no delay the first firing waits one interval, frame 6. A delay replaces that wait: 0.05 s
// gives frame 3, then 9, 15, 21 and 27, five firings for a repeat of 4. The timer must be gone
// once the last has fired.
TEST_P(SchedulerRepeats, FireRepeatPlusOneTimes) {
    const RepeatCase& c = GetParam();
    Ticker* t = addTicker();
    t->schedule(schedule_selector(Ticker::tick), 0.1f, c.repeat, c.delay);
    EXPECT_EQ(framesWhere(120, t->ticks), c.frames);
    EXPECT_FALSE(t->isScheduled(schedule_selector(Ticker::tick)));
}

INSTANTIATE_TEST_SUITE_P(Scheduler, SchedulerRepeats,
                         ::testing::Values(RepeatCase{0, 0, {6}}, RepeatCase{2, 0, {6, 12, 18}},
                                           RepeatCase{2, 1, {60, 66, 72}},
                                           RepeatCase{4, 0.05f, {3, 9, 15, 21, 27}}));

TEST_F(SchedulerTest, OneShotTimersFireOnce) {
    Ticker* t = addTicker();
    t->scheduleOnce(schedule_selector(Ticker::tick), 0.1f);
    int fn = 0;
    // The callback form has no selector to identify it, so it is given a key.
    t->scheduleOnce([&](float) { ++fn; }, 1, "once");
    EXPECT_TRUE(t->isScheduled(schedule_selector(Ticker::tick)));
    steps(600);
    EXPECT_EQ(t->ticks, 1);
    EXPECT_EQ(fn, 1);
    EXPECT_FALSE(t->isScheduled(schedule_selector(Ticker::tick)));
}

TEST_F(SchedulerTest, OneShotWithNoDelayFiresNextFrame) {
    Ticker* t = addTicker();
    t->scheduleOnce(schedule_selector(Ticker::tick), 0);
    EXPECT_EQ(framesWhere(10, t->ticks), (std::vector<int>{1}));
}

TEST_F(SchedulerTest, LongFrameCatchesUp) {
    Ticker* t = addTicker();
    t->schedule(schedule_selector(Ticker::tick), 0.1f);
    // One step owes ten intervals, and the callback runs once for each, not once with a long dt.
    d->step(1.0f);
    EXPECT_EQ(t->ticks, 10);
    d->step(0.05f);
    EXPECT_EQ(t->ticks, 10);
    d->step(0.05f);
    EXPECT_EQ(t->ticks, 11);  // the remainder carried over
}

TEST_F(SchedulerTest, UnschedulingItselfFromItsCallback) {
    Ticker* t = addTicker();
    t->onTick = [t] { t->unschedule(schedule_selector(Ticker::tick)); };
    t->schedule(schedule_selector(Ticker::tick), 0.1f);
    // The nine intervals still owed in this step must be dropped as well.
    d->step(1.0f);  // ten intervals due, but it went after the first
    steps(60);
    EXPECT_EQ(t->ticks, 1);
}

TEST_F(SchedulerTest, UnschedulingAnotherFromACallback) {
    Ticker* a = addTicker("a");
    Ticker* b = addTicker("b");
    // Both are due on frame 6 and a runs first, so b's timer disappears while the scheduler is
    // still working through that frame.
    a->onTick = [b] { b->unschedule(schedule_selector(Ticker::tick)); };
    a->schedule(schedule_selector(Ticker::tick), 0.1f);
    b->schedule(schedule_selector(Ticker::tick), 0.1f);  // due in the same frame, after a
    steps(60);
    EXPECT_EQ(a->ticks, 10);
    EXPECT_EQ(b->ticks, 0);
}

TEST_F(SchedulerTest, UnschedulingAllFromACallbackIsSafe) {
    Ticker* a = addTicker("a");
    Ticker* b = addTicker("b");
    // In frame 1 b's update has already run when a's tick clears everything; a's second timer, due
    // in the same frame, must not fire.
    a->onTick = [this] { d->getScheduler()->unscheduleAll(); };
    a->schedule(schedule_selector(Ticker::tick), 0);
    a->schedule(schedule_selector(Ticker::other), 0);
    b->scheduleUpdate();
    steps(5);
    EXPECT_EQ(a->ticks, 1);
    EXPECT_EQ(a->others, 0);
    EXPECT_EQ(b->updates, 1);  // updates run before timers
}

TEST_F(SchedulerTest, CallbackThatRemovesItsOwnNodeIsSafe) {
    int64_t before = Node::liveNodes();
    Ticker* t = addTicker();
    // The running lambda is stored in the node it removes, so the node has to survive until the
    // callback returns. Afterwards t may dangle, which is why the check uses the live node count
    // and not t's counters.
    t->onTick = [t] { t->removeFromParentAndCleanup(true); };
    t->schedule(schedule_selector(Ticker::tick), 0);
    t->schedule(schedule_selector(Ticker::other), 0);
    steps(3);
    EXPECT_EQ(Node::liveNodes(), before);
}

TEST_F(SchedulerTest, SchedulingFromACallbackRunsFromTheNextFrame) {
    Ticker* a = addTicker("a");
    Ticker* b = addTicker("b");
    Ticker* c = addTicker("c");
    // Declared outside the loop because the hooks below read it as the current frame number.
    int frame = 0;
    int bFirst = -1, cFirst = -1;
    a->onTick = [&] {
        b->schedule(schedule_selector(Ticker::tick), 0);
        c->scheduleUpdate();
        a->schedule(schedule_selector(Ticker::other), 0);  // a second timer on the same node
    };
    b->onTick = [&] {
        if (bFirst < 0) bFirst = frame;
    };
    c->onUpdate = [&] {
        if (cFirst < 0) cFirst = frame;
    };
    // Fires on frame 6; everything scheduled in that callback must wait for frame 7, although its
    // interval is 0.
    a->scheduleOnce(schedule_selector(Ticker::tick), 0.1f);
    for (frame = 1; frame <= 10; ++frame) d->step(kDt);
    EXPECT_EQ(a->ticks, 1);
    EXPECT_EQ(bFirst, 7);
    EXPECT_EQ(cFirst, 7);
    EXPECT_EQ(a->others, 4);  // frames 7 to 10
}

// Lower priorities run first and equal ones in the order they were scheduled. Timers come after
// all updates, even those of a node with an early update.
TEST_F(SchedulerTest, UpdatesRunByPriorityThenOrderOfScheduling) {
    Ticker* late = addTicker("late");
    Ticker* early = addTicker("early");
    Ticker* zero1 = addTicker("zero1");
    Ticker* zero2 = addTicker("zero2");
    late->scheduleUpdateWithPriority(5);
    zero1->scheduleUpdate();
    early->scheduleUpdateWithPriority(-3);
    zero2->scheduleUpdate();
    zero1->schedule(schedule_selector(Ticker::tick), 0);
    steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"early.update", "zero1.update", "zero2.update", "late.update",
                                             "zero1.tick"}));
    log.clear();
    zero1->scheduleUpdateWithPriority(10);  // scheduling again moves it
    steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"early.update", "zero2.update", "late.update", "zero1.update",
                                             "zero1.tick"}));
}

TEST_F(SchedulerTest, PausedTargetIsSkippedAndResumesWhereItWas) {
    Ticker* t = addTicker();
    Ticker* other = addTicker();
    t->scheduleUpdate();
    t->schedule(schedule_selector(Ticker::tick), 0.1f);
    other->schedule(schedule_selector(Ticker::tick), 0.1f);
    steps(9);  // half way to the second tick
    EXPECT_EQ(t->ticks, 1);
    t->pauseSchedulerAndActions();
    steps(60);
    EXPECT_EQ(t->updates, 9);
    EXPECT_EQ(t->ticks, 1);
    // The other ticker ran for 69 frames, 11 full intervals. The paused one had 3 of 6 frames
    // behind it, so it fires 3 frames after resuming.
    EXPECT_EQ(other->ticks, 11);
    t->resumeSchedulerAndActions();
    EXPECT_EQ(framesWhere(9, t->ticks), (std::vector<int>{3, 9}));
    EXPECT_EQ(t->updates, 18);
}

TEST_F(SchedulerTest, NodeOutsideTheRunningSceneWaits) {
    Ticker* t = Ticker::create();
    // With no parent yet, the autoreleased node would be freed during the steps; once added, the
    // scene keeps it and this hold is given back.
    t->retain();
    t->schedule(schedule_selector(Ticker::tick), 0.1f);
    steps(30);
    EXPECT_EQ(t->ticks, 0);
    scene->addChild(t);
    t->release();
    steps(30);
    // Only the 30 frames inside the scene count; time spent outside is not made up.
    EXPECT_EQ(t->ticks, 5);
}

TEST_F(SchedulerTest, DirectorPauseStopsTimers) {
    Ticker* t = addTicker();
    t->schedule(schedule_selector(Ticker::tick), 0.1f);
    d->pause();
    steps(60);
    EXPECT_EQ(t->ticks, 0);
    d->resume();
    steps(60);
    EXPECT_EQ(t->ticks, 10);
}

TEST_F(SchedulerTest, SchedulingTheSameSelectorAgainOnlyChangesItsInterval) {
    Ticker* t = addTicker();
    t->schedule(schedule_selector(Ticker::tick), 0.1f);
    t->schedule(schedule_selector(Ticker::tick), 0.5f);
    steps(60);
    // The new interval replaces the old: 60 frames hold two of 0.5 s. A second timer beside the
    // first would have given 12.
    EXPECT_EQ(t->ticks, 2);
}

TEST_F(SchedulerTest, CleanupRemovesTimersAndUpdate) {
    Ticker* t = addTicker();
    t->retain();
    t->scheduleUpdate();
    t->schedule(schedule_selector(Ticker::tick), 0);
    steps(1);
    // Removal with cleanup discards the timer and the update, so adding the node again revives
    // neither and both counters stay at 1.
    scene->removeChild(t, true);
    scene->addChild(t);
    t->release();
    steps(10);
    EXPECT_EQ(t->updates, 1);
    EXPECT_EQ(t->ticks, 1);
}

TEST_F(SchedulerTest, RemovalWithoutCleanupKeepsTimersForTheReturn) {
    Ticker* t = addTicker();
    t->retain();
    t->schedule(schedule_selector(Ticker::tick), 0.1f);
    steps(3);
    scene->removeChild(t, false);
    steps(30);
    EXPECT_EQ(t->ticks, 0);
    scene->addChild(t);
    t->release();
    // Three frames had passed before the removal and the 30 outside don't count, so three more
    // complete the interval. The next firing, on frame 9, lies beyond the window.
    EXPECT_EQ(framesWhere(6, t->ticks), (std::vector<int>{3}));
}
