// Targeted touch dispatch: priority order, claiming, swallowing, several fingers, handlers that
// change the handler list while a touch is being delivered, and ties broken by drawing order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/TouchDispatcher.h"

using namespace bamboo;

namespace {

// Appends "<name>:<phase><id>" to a shared log, e.g. "a:b0" for began of finger 0.
struct Recorder : TouchDelegate {
    // The log is borrowed. Each test declares it before its recorders, so it outlives them. The
    // claim argument is what onTouchBegan will return.
    Recorder(std::string n, std::vector<std::string>* l, bool claim = true)
        : name(std::move(n)), log(l), claims(claim) {}
    // Like a layer, a handler leaves the dispatcher when it dies.
    ~Recorder() override {
        // Asks for the Director only if there is one, so that a recorder dying late does not bring
        // a new Director to life.
        if (Director* d = Director::getInstanceIfAlive()) d->getTouchDispatcher()->removeDelegate(this);
    }
    bool onTouchBegan(Touch* t, Event*) override {
        log->push_back(name + ":b" + std::to_string(t->getID()));
        // Runs after the entry is logged and before the claim is returned. A hook that removes its
        // own recorder therefore still leaves "a:b0" in the log, and its claim comes back for a
        // handler that is no longer listed.
        if (onBegan) onBegan(t);
        return claims;
    }
    void onTouchMoved(Touch* t, Event*) override { log->push_back(name + ":m" + std::to_string(t->getID())); }
    void onTouchEnded(Touch* t, Event*) override {
        log->push_back(name + ":e" + std::to_string(t->getID()));
        lastEnded = t->getLocation();
    }
    void onTouchCancelled(Touch* t, Event*) override {
        log->push_back(name + ":c" + std::to_string(t->getID()));
    }

    std::string name;
    std::vector<std::string>* log;
    bool claims;
    std::function<void(Touch*)> onBegan;
    Vec2 lastEnded;
};

using Log = std::vector<std::string>;

// The Director is a singleton, so destroying it after each test keeps handlers and held touches
// from leaking into the next one. Recorders are locals of the test body and die before TearDown,
// while the dispatcher they leave still exists.
class TouchTest : public ::testing::Test {
protected:
    void TearDown() override { Director::destroyInstance(); }
    TouchDispatcher& td() { return *Director::getInstance()->getTouchDispatcher(); }
};

struct PriorityCase {
    const char* label;
    int prioA, prioB, prioC;
    bool swallowA, swallowB, swallowC;
    Log expectedBegan;
};

class TouchPriority : public TouchTest, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(TouchPriority, BeganReachesHandlersInPriorityOrderUntilOneSwallows) {
    const PriorityCase& c = GetParam();
    Log log;
    // All three claim by default, so the swallow flag alone decides whether the handlers after one
    // are still reached.
    Recorder a("a", &log), b("b", &log), cc("c", &log);
    td().addTargetedDelegate(&a, c.prioA, c.swallowA);
    td().addTargetedDelegate(&b, c.prioB, c.swallowB);
    td().addTargetedDelegate(&cc, c.prioC, c.swallowC);
    td().touchBegan(0, {10, 10});
    EXPECT_EQ(log, c.expectedBegan);
}

// In the first row the priorities 5, -128 and 0 put b first, then c, then a. In the second b has
// -1 and swallows, so a and c hear nothing. In the third a swallows but its 3 comes last, so
// nobody is left to be stopped.
INSTANTIATE_TEST_SUITE_P(
    Table, TouchPriority,
    ::testing::Values(
        PriorityCase{"lowest_value_first", 5, -128, 0, false, false, false, {"b:b0", "c:b0", "a:b0"}},
        PriorityCase{"swallower_stops_the_rest", 0, -1, 1, false, true, false, {"b:b0"}},
        PriorityCase{"swallower_last_sees_all", 3, 1, 2, true, false, false, {"b:b0", "c:b0", "a:b0"}},
        PriorityCase{
            "equal_priority_registration_order", 0, 0, 0, false, false, false, {"a:b0", "b:b0", "c:b0"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TouchTest, ClaimedTouchFollowsTheFingerAnywhereUntilItEnds) {
    Log log;
    Recorder a("a", &log);
    td().addTargetedDelegate(&a, 0, true);
    td().touchBegan(0, {10, 10});
    td().touchMoved(0, {5000, -300});  // far outside any node
    td().touchEnded(0, {6000, -400});
    EXPECT_EQ(log, (Log{"a:b0", "a:m0", "a:e0"}));
    EXPECT_EQ(a.lastEnded, Vec2(6000, -400));
    EXPECT_EQ(td().activeTouches(), 0u);
}

// The decliner has the lower priority value and is asked first. Its refusal does not end the
// touch: the claimer is asked next, and from then on moved and cancelled go to the claimer alone.
TEST_F(TouchTest, HandlerThatDeclinedGetsNothingMore) {
    Log log;
    Recorder claimer("a", &log, true), decliner("b", &log, false);
    td().addTargetedDelegate(&decliner, -1, false);
    td().addTargetedDelegate(&claimer, 0, false);
    td().touchBegan(0, {1, 1});
    td().touchMoved(0, {2, 2});
    td().touchCancelled(0, {2, 2});
    EXPECT_EQ(log, (Log{"b:b0", "a:b0", "a:m0", "a:c0"}));
}

TEST_F(TouchTest, UnclaimedTouchIsForgotten) {
    Log log;
    Recorder decliner("b", &log, false);
    td().addTargetedDelegate(&decliner, 0, false);
    td().touchBegan(3, {1, 1});
    // The count is already 0 before any ended arrives: a touch that nobody claims is dropped as
    // soon as the began has gone round, so the moved and ended below find no touch with id 3.
    EXPECT_EQ(td().activeTouches(), 0u);
    td().touchMoved(3, {2, 2});
    td().touchEnded(3, {2, 2});
    EXPECT_EQ(log, (Log{"b:b3"}));
}

TEST_F(TouchTest, SecondFingerHasItsOwnIdWhileTheFirstIsHeld) {
    Log log;
    Recorder a("a", &log);
    // Swallowing works per touch: finger 0 being held and swallowed does not keep finger 1 from
    // being offered and claimed.
    td().addTargetedDelegate(&a, 0, true);
    td().touchBegan(0, {10, 10});
    td().touchBegan(1, {50, 50});
    EXPECT_EQ(td().activeTouches(), 2u);
    td().touchMoved(1, {55, 55});
    td().touchEnded(0, {10, 10});
    td().touchMoved(0, {11, 11});  // finger 0 is gone: dropped
    td().touchEnded(1, {60, 60});
    EXPECT_EQ(log, (Log{"a:b0", "a:b1", "a:m1", "a:e0", "a:e1"}));
    EXPECT_EQ(a.lastEnded, Vec2(60, 60));
}

TEST_F(TouchTest, DirectorConvertsFramePixelsToDesignPoints) {
    Director* d = Director::getInstance();
    d->setFrameSize(Size(320, 568));  // half the design size: one pixel is two points
    Log log;
    Recorder a("a", &log);
    td().addTargetedDelegate(&a, 0, true);
    // The braces zero the event, and the finger id is left as it is, hence the 0 in the log.
    InputEvent e{};
    e.type = InputEvent::TouchBegan;
    e.x = 10;
    e.y = 0;
    d->queueEvent(e);
    e.type = InputEvent::TouchEnded;
    d->queueEvent(e);
    // Queued events wait for the step, and this single step delivers both in the order queued. x
    // is 10 * 2 = 20; y is flipped as well as scaled, (568 - 0) * 2 = 1136.
    d->step(1 / 60.f);
    EXPECT_EQ(log, (Log{"a:b0", "a:e0"}));
    EXPECT_FLOAT_EQ(a.lastEnded.x, 20);
    EXPECT_FLOAT_EQ(a.lastEnded.y, 1136);  // pixel row 0 is the top
}

// ---- the handler list changing during dispatch ----

TEST_F(TouchTest, HandlerRemovingItselfInBeganGetsNoMoreOfTheTouch) {
    Log log;
    Recorder a("a", &log), b("b", &log, false);
    // The recorder leaves the list while its own began is running, then still returns true. That
    // claim must not count, so no "a:m0" follows, and the shrunken list must not make the
    // dispatcher pass over b.
    a.onBegan = [&](Touch*) { td().removeDelegate(&a); };
    td().addTargetedDelegate(&a, 0, false);
    td().addTargetedDelegate(&b, 1, false);
    td().touchBegan(0, {1, 1});
    td().touchMoved(0, {2, 2});
    td().touchEnded(0, {2, 2});
    td().touchBegan(1, {1, 1});
    EXPECT_EQ(log, (Log{"a:b0", "b:b0", "b:b1"}));
    EXPECT_FALSE(td().hasDelegate(&a));
}

// Handler b would claim and swallow, so if it were still called the touch would stop there. Being
// removed before its turn, it neither logs nor keeps the touch from c.
TEST_F(TouchTest, HandlerRemovingTheNextOneSkipsIt) {
    Log log;
    Recorder a("a", &log, false), b("b", &log), c("c", &log, false);
    a.onBegan = [&](Touch*) { td().removeDelegate(&b); };
    td().addTargetedDelegate(&a, 0, false);
    td().addTargetedDelegate(&b, 1, true);
    td().addTargetedDelegate(&c, 2, false);
    td().touchBegan(0, {1, 1});
    EXPECT_EQ(log, (Log{"a:b0", "c:b0"}));
}

TEST_F(TouchTest, ClaimerRemovedByALaterHandlerGetsNoMoved) {
    Log log;
    Recorder a("a", &log), b("b", &log, false);
    // By the time b runs, a has already claimed the touch. The removal has to take back that
    // recorded claim as well as the place in the list, or the moved would go to a removed handler.
    b.onBegan = [&](Touch*) { td().removeDelegate(&a); };
    td().addTargetedDelegate(&a, 0, false);
    td().addTargetedDelegate(&b, 1, false);
    td().touchBegan(0, {1, 1});
    td().touchMoved(0, {2, 2});
    td().touchEnded(0, {2, 2});
    EXPECT_EQ(log, (Log{"a:b0", "b:b0"}));
    EXPECT_EQ(td().activeTouches(), 0u);
}

TEST_F(TouchTest, HandlerAddedDuringDispatchStartsWithTheNextTouch) {
    Log log;
    Recorder a("a", &log, false), added("n", &log);
    // The hook runs for the second touch too; the flag keeps it from adding the same handler
    // twice.
    bool once = false;
    a.onBegan = [&](Touch*) {
        if (!once) td().addTargetedDelegate(&added, 10, true);
        once = true;
    };
    td().addTargetedDelegate(&a, 0, false);
    // The new handler's priority 10 places it after a, where this pass has yet to go, but it is
    // not called for touch 0. It takes part from touch 1 on, which it claims, so only n gets the
    // ended.
    td().touchBegan(0, {1, 1});
    td().touchEnded(0, {1, 1});
    td().touchBegan(1, {1, 1});
    td().touchEnded(1, {1, 1});
    EXPECT_EQ(log, (Log{"a:b0", "a:b1", "n:b1", "n:e1"}));
}

TEST_F(TouchTest, HandlerRemovedWhileHoldingATouchGetsNoEnd) {
    Log log;
    Recorder a("a", &log);
    td().addTargetedDelegate(&a, 0, true);
    td().touchBegan(0, {1, 1});
    // Removal drops the claim silently: the handler is not sent a cancelled either, so it has to
    // clean up by itself.
    td().removeDelegate(&a);
    td().touchMoved(0, {2, 2});
    td().touchEnded(0, {2, 2});
    EXPECT_EQ(log, (Log{"a:b0"}));
}

TEST_F(TouchTest, RemoveAllDelegatesRemovesEveryOne) {
    Log log;
    Recorder a("a", &log, false), b("b", &log, false), c("c", &log, false), e("e", &log, false);
    // Four handlers of equal priority, so that a removal loop which skips the neighbour of each
    // removed entry would leave some behind and fail the check.
    for (Recorder* r : {&a, &b, &c, &e}) td().addTargetedDelegate(r, 0, false);
    td().removeAllDelegates();
    for (Recorder* r : {&a, &b, &c, &e}) EXPECT_FALSE(td().hasDelegate(r)) << r->name;
    td().touchBegan(0, {1, 1});
    EXPECT_TRUE(log.empty());
}

// ---- ties between equal priorities ----

// A touch-enabled layer reporting to the log.
class LoggingLayer : public Layer {
public:
    // Name and log are set before touches are enabled, so onTouchBegan cannot meet the null m_log.
    // Swallowing is off so that one layer cannot hide the others. The new layer is autoreleased,
    // so callers do not delete it.
    static LoggingLayer* create(const std::string& name, Log* log) {
        auto* l = new LoggingLayer();
        l->init();
        l->m_name2 = name;
        l->m_log = log;
        l->setTouchEnabled(true);
        l->setSwallowsTouches(false);
        l->autorelease();
        return l;
    }
    bool onTouchBegan(Touch*, Event*) override {
        m_log->push_back(m_name2);
        // Declining passes the touch on, so one began records the whole order, one name per layer.
        return false;
    }

private:
    std::string m_name2;
    Log* m_log = nullptr;
};

TEST_F(TouchTest, EqualPriorityGoesToTheNodeDrawnOnTopFirst) {
    Director* d = Director::getInstance();
    Log log;
    Scene* scene = Scene::create();
    LoggingLayer* back = LoggingLayer::create("back", &log);
    LoggingLayer* front = LoggingLayer::create("front", &log);
    LoggingLayer* middle = LoggingLayer::create("middle", &log);
    // Added in this order but drawn back, middle, front because of the z-orders.
    scene->addChild(front, 5);
    scene->addChild(back, -1);
    scene->addChild(middle, 0);
    d->runWithScene(scene);
    d->step(1 / 60.f);  // draws once, so draw orders exist
    td().touchBegan(0, {100, 100});
    EXPECT_EQ(log, (Log{"front", "middle", "back"}));

    // Raising the back layer takes effect after the next frame is drawn.
    log.clear();
    back->setLocalZOrder(10);
    d->step(1 / 60.f);
    // The z-orders are now 10, 5 and 0 for back, front and middle, and the touch order follows
    // them.
    td().touchBegan(1, {100, 100});
    EXPECT_EQ(log, (Log{"back", "front", "middle"}));
}

}  // namespace
