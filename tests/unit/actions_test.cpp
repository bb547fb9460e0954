/*
 * Runs actions on nodes by stepping a director by hand, in frames of 1/60 s or of a chosen length,
 * and checks what the nodes look like after a counted number of steps. Durations are picked so
 * that the expected frame can be worked out: 0.5 s is 30 steps, 0.1 s is 6. Two tables drive the
 * checks of end values and of reversed actions, and the tests after them cover timing, leftovers,
 * call-backs, repeats, tags, pausing, clones and frame animation. Exact comparison is used where
 * the end value must be set outright, a tolerance where it is summed up from steps.
 */
#include "bamboo/core/Actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/Texture2D.h"
#include "scene_fixture.h"

using namespace bamboo;

namespace {

using scene_test::kDt;

// Adds one helper to the scene fixture, so that a test starts with a node already on stage.
class ActionsTest : public scene_test::SceneTest {
protected:
    // The position is set before any action starts, so relative moves count from it. The scene
    // holds the node from here on, which is why tests keep only a bare pointer across steps.
    Node* addNode(Vec2 pos = Vec2()) {
        Node* n = Node::create();
        n->setPosition(pos);
        scene->addChild(n);
        return n;
    }
};

}  // namespace

// 0.5 s at 60 frames a second is 30 steps, taken as 15 + 14 + 1 to look at the middle, the last
// frame before the end, and the end itself.
TEST_F(ActionsTest, MoveToLandsExactlyOnItsTargetAfterThirtyFrames) {
    Node* n = addNode(Vec2(3, 4));
    const Vec2 target(100.3f, -7.7f);
    n->runAction(MoveTo::create(0.5f, target));
    steps(15);
    // Half of the way from 3 to 100.3 is 48.65, so x should be near 51.65.
    EXPECT_NEAR(n->getPositionX(), 3 + (100.3f - 3) / 2, 1e-3);
    steps(14);
    // One frame short of the end the action must neither have landed nor have been dropped from
    // the node.
    EXPECT_NE(n->getPosition(), target);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    steps(1);
    EXPECT_EQ(n->getPosition().x, target.x);  // bit-exact, not interpolated
    EXPECT_EQ(n->getPosition().y, target.y);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// 60 units in 0.1 s are six frames of 10 each. An action that used its first step just to start
// its clock would still be at 0 here.
TEST_F(ActionsTest, FirstStepGetsTheWholeFrame) {
    Node* n = addNode();
    n->runAction(MoveBy::create(0.1f, Vec2(60, 0)));
    steps(1);
    EXPECT_NEAR(n->getPositionX(), 10, 1e-3);
}

// ---- end states, one table for the simple actions ----

struct EndCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // nothing but letters, digits and underscores.
    const char* name;
    // Puts the node into the state the action starts from; a null entry leaves it as the test made
    // it.
    std::function<void(Node*)> setup;
    // A function and not a ready action, because the table is built during static initialization,
    // before any fixture exists, while the action has to be made inside the running test.
    std::function<FiniteTimeAction*()> make;
    int frames;  // frames of 1/60 s after which the action must have just finished
    std::function<void(Node*)> check;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct, so it has to stay in the namespace of EndCase.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ActionEndState : public ActionsTest, public ::testing::WithParamInterface<EndCase> {};

// Steps to one frame before the stated end, sees the action still running, then takes the last
// frame and expects it gone. This catches an action that ends a frame early as well as one that
// ends late.
TEST_P(ActionEndState, FinishesOnTimeWithTheExactEndValue) {
    const EndCase& c = GetParam();
    // The table's expected values build on this start: MoveBy (7, -3) from (10, 20) has to give
    // (17, 17).
    Node* n = addNode(Vec2(10, 20));
    if (c.setup) c.setup(n);
    n->runAction(c.make());
    // Instant and zero-time actions finish in their first frame, so for them there is no earlier
    // frame to look at.
    if (c.frames > 1) {
        steps(c.frames - 1);
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u) << "finished early";
    }
    steps(1);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u) << "not finished on time";
    c.check(n);
}

// The frame count is the duration times 60, so 0.75 s gives 45, and 1 for actions that take no
// time. Relative actions are checked against the start the test or the setup gives: RotateBy 240
// from 30 ends at 270. RotateTo from 350 must read exactly 10 at the end, not 370.
static const EndCase kEndCases[] = {
    {"MoveBy", nullptr, [] { return MoveBy::create(0.5f, Vec2(7, -3)); }, 30,
     [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(17, 17)); }},
    {"MoveToZeroTime", nullptr, [] { return MoveTo::create(0, Vec2(-5, 5)); }, 1,
     [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(-5, 5)); }},
    {"ScaleToXY", nullptr, [] { return ScaleTo::create(0.2f, 0.6f, 1.8f); }, 12,
     [](Node* n) {
         // 0.6 and 1.8 have no exact float form, so equality holds only if the end state is the
         // given float itself and not a sum of small steps.
         EXPECT_EQ(n->getScaleX(), 0.6f);
         EXPECT_EQ(n->getScaleY(), 1.8f);
     }},
    {"ScaleBy", [](Node* n) { n->setScale(2, 3); }, [] { return ScaleBy::create(0.2f, 0.5f, 0.1f); }, 12,
     [](Node* n) {
         // The factors multiply the scale from the setup: 2 x 0.5 = 1 and 3 x 0.1 = 0.3.
         EXPECT_EQ(n->getScaleX(), 1.0f);
         EXPECT_EQ(n->getScaleY(), 3 * 0.1f);
     }},
    {"RotateTo", [](Node* n) { n->setRotation(350); }, [] { return RotateTo::create(0.5f, 10); }, 30,
     [](Node* n) { EXPECT_EQ(n->getRotation(), 10); }},
    {"RotateBy", [](Node* n) { n->setRotation(30); }, [] { return RotateBy::create(1, 240); }, 60,
     [](Node* n) { EXPECT_EQ(n->getRotation(), 270); }},
    {"FadeIn", [](Node* n) { n->setOpacity(0); }, [] { return FadeIn::create(0.75f); }, 45,
     [](Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
    {"FadeOut", nullptr, [] { return FadeOut::create(0.5f); }, 30,
     [](Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
    {"FadeTo", nullptr, [] { return FadeTo::create(0.5f, 77); }, 30,
     [](Node* n) { EXPECT_EQ(n->getOpacity(), 77); }},
    {"BezierTo", nullptr,
     [] {
         // The first point is where the curve ends, the other two are its control points; the
         // check below expects the first one.
         return BezierTo::create(1.5f, BezierConfig{Vec2(320, 300), Vec2(10, 20), Vec2(200, 40)});
     },
     90, [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(320, 300)); }},
    {"BezierBy", nullptr,
     [] {
         // Here the points are offsets from the node's start: (10, 20) plus (30, -20) ends at (40,
         // 0).
         return BezierBy::create(0.5f, BezierConfig{Vec2(30, -20), Vec2(0, 50), Vec2(30, 50)});
     },
     30, [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(40, 0)); }},
    {"DelayTime", nullptr, [] { return DelayTime::create(1); }, 60,
     [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(10, 20)); }},
    {"Place", nullptr, [] { return Place::create(Vec2(1, 2)); }, 1,
     [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(1, 2)); }},
    {"Hide", nullptr, [] { return Hide::create(); }, 1, [](Node* n) { EXPECT_FALSE(n->isVisible()); }},
    {"Show", [](Node* n) { n->setVisible(false); }, [] { return Show::create(); }, 1,
     [](Node* n) { EXPECT_TRUE(n->isVisible()); }},
    {"ToggleVisibility", nullptr, [] { return ToggleVisibility::create(); }, 1,
     [](Node* n) { EXPECT_FALSE(n->isVisible()); }},
    {"EaseInMoveTo", nullptr, [] { return EaseIn::create(MoveTo::create(0.5f, Vec2(0.1f, 0.7f)), 2); }, 30,
     [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(0.1f, 0.7f)); }},
    {"EaseInOutMoveBy", nullptr, [] { return EaseInOut::create(MoveBy::create(0.5f, Vec2(20, 0)), 3); }, 30,
     [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(30, 20)); }},
    {"SequenceOfMoves", nullptr,
     [] {
         // The second move is absolute, so the result is (0, 0) wherever the first one left the
         // node.
         return Sequence::create(MoveBy::create(0.25f, Vec2(5, 0)), MoveTo::create(0.25f, Vec2(0, 0)),
                                 nullptr);
     },
     30, [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(0, 0)); }},
    {"SpawnLastsTheLongest", nullptr,
     [] { return Spawn::create(MoveBy::create(0.25f, Vec2(5, 0)), FadeTo::create(0.5f, 9), nullptr); }, 30,
     [](Node* n) {
         // The move is over after 15 frames and must hold its 10 + 5 = 15 while the fade uses the
         // other 15.
         EXPECT_EQ(n->getPosition(), Vec2(15, 20));
         EXPECT_EQ(n->getOpacity(), 9);
     }},
    {"RepeatOfMoveBy", nullptr, [] { return Repeat::create(MoveBy::create(0.1f, Vec2(1, 0)), 5); }, 30,
     [](Node* n) { EXPECT_NEAR(n->getPositionX(), 15, 1e-4); }},
    {"EasedSequence", nullptr,
     [] {
         // The ease wraps the whole sequence and not each move. At full progress both moves must
         // be complete, 20 + 4 + 6 = 30, within a tolerance since the two parts add up.
         return EaseOut::create(
             Sequence::create(MoveBy::create(0.25f, Vec2(0, 4)), MoveBy::create(0.25f, Vec2(0, 6)), nullptr),
             2);
     },
     30, [](Node* n) { EXPECT_NEAR(n->getPositionY(), 30, 1e-4); }},
};

// The function at the end names each test after its table entry, so a failure shows MoveBy and not
// a bare index.
INSTANTIATE_TEST_SUITE_P(Actions, ActionEndState, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& i) {
                             return std::string(i.param.name);
                         });

// From 350 to 10 the short way is +20 degrees, so half-way the angle reads 360: it is not wrapped
// while the turn runs.
TEST_F(ActionsTest, RotateToTakesTheShorterWay) {
    Node* n = addNode();
    n->setRotation(350);
    n->runAction(RotateTo::create(1, 10));
    steps(30);
    EXPECT_NEAR(n->getRotation(), 360, 1e-3);  // through 0, not back through 180
    Node* m = addNode();
    m->setRotation(10);
    // From 10 to -60 is a turn of -70, so half a second in it stands at 10 - 35 = -25.
    m->runAction(RotateTo::create(1, -60));
    steps(30);
    EXPECT_NEAR(m->getRotation(), -25, 1e-3);
}

// With rate 2 and progress t, ease-in gives t squared, ease-out the square root of t, and
// ease-in-out joins two such curves at the middle. At t = 0.5 that is 25, about 70.7 and 50 of 100
// units.
TEST_F(ActionsTest, EaseReshapesProgress) {
    Node* in = addNode();
    in->runAction(EaseIn::create(MoveBy::create(1, Vec2(100, 0)), 2));
    Node* out = addNode();
    out->runAction(EaseOut::create(MoveBy::create(1, Vec2(100, 0)), 2));
    Node* inOut = addNode();
    inOut->runAction(EaseInOut::create(MoveBy::create(1, Vec2(100, 0)), 2));
    steps(30);
    EXPECT_NEAR(in->getPositionX(), 25, 1e-2);
    EXPECT_NEAR(out->getPositionX(), 100 * std::sqrt(0.5f), 1e-2);
    EXPECT_NEAR(inOut->getPositionX(), 50, 1e-2);
    steps(15);
    // In the second half the curve is 1 - 0.5 x (2 - 2t)^2. At t = 0.75 that is 1 - 0.5 x 0.25 =
    // 0.875, so x is 87.5.
    EXPECT_NEAR(inOut->getPositionX(), 100 - 0.5f * 0.25f * 100, 1e-2);
}

// The curve starts at (0, 0) and ends at (100, 0), with both control points at height 100.
TEST_F(ActionsTest, BezierFollowsTheCubicCurve) {
    Node* n = addNode(Vec2(0, 0));
    n->runAction(BezierTo::create(1, BezierConfig{Vec2(100, 0), Vec2(0, 100), Vec2(100, 100)}));
    steps(30);
    // At t = 0.5 a cubic curve is at (p0 + 3 c1 + 3 c2 + p3) / 8.
    EXPECT_NEAR(n->getPositionX(), 50, 1e-3);
    // x is (0 + 0 + 300 + 100) / 8 = 50 and y is (0 + 300 + 300 + 0) / 8 = 75.
    EXPECT_NEAR(n->getPositionY(), 75, 1e-3);
}

// Both moves write the same position. If each set its own start plus progress, one would wipe out
// the other's share; the result (11, 21) needs both to add to what is there. The second ends after
// 15 frames, and its 20 units must survive the rest of the first.
TEST_F(ActionsTest, TwoMoveByOnOneNodeBothApply) {
    Node* n = addNode(Vec2(1, 1));
    n->runAction(MoveBy::create(0.5f, Vec2(10, 0)));
    n->runAction(MoveBy::create(0.25f, Vec2(0, 20)));
    steps(30);
    EXPECT_NEAR(n->getPositionX(), 11, 1e-4);
    EXPECT_NEAR(n->getPositionY(), 21, 1e-4);
}

TEST_F(ActionsTest, MoveByKeepsAMoveMadeByOthersMeanwhile) {
    Node* n = addNode();
    n->runAction(MoveBy::create(0.5f, Vec2(10, 0)));
    steps(10);
    // Changes y alone, a third of the way through the move. The remaining 20 frames must go on
    // from the new place and not pull the node back to y = 0.
    n->setPosition(n->getPositionX(), 50);
    steps(20);
    EXPECT_NEAR(n->getPositionX(), 10, 1e-4);
    EXPECT_EQ(n->getPositionY(), 50);
}

// ---- reverse ----

struct ReverseCase {
    const char* name;
    // Called inside the test, so that each run gets an action that has never been started.
    std::function<FiniteTimeAction*()> make;
};

void PrintTo(const ReverseCase& c, std::ostream* os) { *os << c.name; }

class ActionReverse : public ActionsTest, public ::testing::WithParamInterface<ReverseCase> {};

// Runs an action and its reverse as one sequence and expects each property back at its start. The
// reverse is made before the action has ever run, so it can't depend on a start state recorded
// while running.
TEST_P(ActionReverse, ForthThenReverseReturnsToTheStart) {
    Node* n = addNode(Vec2(10, 20));
    // Values other than the defaults make a reverse that resets to 1 or 0 degrees show up as a
    // failure.
    n->setScale(2, 3);
    n->setRotation(15);
    // FadeIn's way back ends at opacity 0, so the node has to start there for the last check to
    // hold.
    n->setOpacity(0);
    FiniteTimeAction* forth = GetParam().make();
    FiniteTimeAction* back = forth->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getDuration(), forth->getDuration());
    n->runAction(Sequence::create(forth, back, nullptr));
    // Frames for both halves, rounded up, plus one spare against float rounding: 0.2 s gives 24 +
    // 1 = 25.
    int frames = static_cast<int>(std::ceil(forth->getDuration() * 2 * 60)) + 1;
    steps(frames);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_NEAR(n->getPositionX(), 10, 1e-3);
    EXPECT_NEAR(n->getPositionY(), 20, 1e-3);
    EXPECT_NEAR(n->getScaleX(), 2, 1e-5);
    EXPECT_NEAR(n->getScaleY(), 3, 1e-5);
    EXPECT_NEAR(n->getRotation(), 15, 1e-3);
    EXPECT_EQ(n->getOpacity(), 0);
}

// Lists actions that have a reverse. The containers at the end must reverse what they hold, and
// the sequence its order too.
static const ReverseCase kReverseCases[] = {
    {"MoveBy", [] { return MoveBy::create(0.3f, Vec2(-12.5f, 40)); }},
    {"ScaleBy", [] { return ScaleBy::create(0.2f, 0.6f, 1.7f); }},
    {"RotateBy", [] { return RotateBy::create(0.4f, -240); }},
    {"BezierBy",
     [] {
         return BezierBy::create(0.5f, BezierConfig{Vec2(30, -20), Vec2(0, 50), Vec2(30, 50)});
     }},
    {"FadeIn", [] { return FadeIn::create(0.75f); }},
    {"DelayTime", [] { return DelayTime::create(0.2f); }},
    {"Sequence",
     [] { return Sequence::create(MoveBy::create(0.1f, Vec2(5, 0)), RotateBy::create(0.2f, 30), nullptr); }},
    {"Spawn",
     [] { return Spawn::create(MoveBy::create(0.1f, Vec2(5, 0)), ScaleBy::create(0.3f, 2), nullptr); }},
    {"Repeat", [] { return Repeat::create(MoveBy::create(0.05f, Vec2(3, 4)), 4); }},
    {"EaseIn", [] { return EaseIn::create(MoveBy::create(0.3f, Vec2(9, 9)), 2); }},
};

INSTANTIATE_TEST_SUITE_P(Actions, ActionReverse, ::testing::ValuesIn(kReverseCases),
                         [](const ::testing::TestParamInfo<ReverseCase>& i) {
                             return std::string(i.param.name);
                         });

// MoveTo knows its goal but not where it came from, and undoing a scale by 0 would need a division
// by zero. One part without a reverse is enough to leave the whole sequence without one.
TEST_F(ActionsTest, ActionsWithoutAReverseSayNull) {
    EXPECT_EQ(MoveTo::create(1, Vec2())->reverse(), nullptr);
    EXPECT_EQ(ScaleBy::create(1, 0)->reverse(), nullptr);
    EXPECT_EQ(Sequence::create(MoveBy::create(1, Vec2()), MoveTo::create(1, Vec2()), nullptr)->reverse(),
              nullptr);
}

// ---- sequences: leftovers and call-backs ----

TEST_F(ActionsTest, SequenceCallbackRunsInTheFrameItsTurnComes) {
    Node* n = addNode();
    // -1 stays if the call never happens, so a missing call can't pass for one in a real frame.
    int frame = 0, calledAt = -1;
    n->runAction(
        Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { calledAt = frame; }), nullptr));
    // The loop variable is the one the call-back captured by reference, so the call-back notes the
    // very step it runs in.
    for (frame = 1; frame <= 10; ++frame) d->step(kDt);
    EXPECT_EQ(calledAt, 6);  // six frames of 1/60 s make 0.1 s
}

// Each call stores frame x 10 + its own number, so one value tells both when and which: 33 is the
// third call, in frame 3.
TEST_F(ActionsTest, CallbacksBackToBackRunInOneFrame) {
    Node* n = addNode();
    std::vector<int> order;
    int frame = 0;
    n->runAction(Sequence::create(CallFunc::create([&] { order.push_back(frame * 10 + 1); }),
                                  CallFunc::create([&] { order.push_back(frame * 10 + 2); }),
                                  MoveBy::create(0.05f, Vec2(1, 0)),
                                  CallFunc::create([&] { order.push_back(frame * 10 + 3); }), nullptr));
    for (frame = 1; frame <= 5; ++frame) d->step(kDt);
    // 0.05 s is three frames: the call after the move runs in the third.
    EXPECT_EQ(order, (std::vector<int>{11, 12, 33}));
}

TEST_F(ActionsTest, LeftoverTimeFlowsIntoTheNextActionOfASequence) {
    Node* n = addNode();
    n->runAction(
        Sequence::create(MoveBy::create(0.1f, Vec2(10, 0)), MoveBy::create(0.1f, Vec2(0, 10)), nullptr));
    // 0.1 s of this finish the first move and the other 0.05 s go to the second, which is then
    // half-way at 5. Dropping the leftover would leave y at 0.
    d->step(0.15f);
    EXPECT_NEAR(n->getPositionX(), 10, 1e-4);
    EXPECT_NEAR(n->getPositionY(), 5, 1e-4);
    d->step(0.05f);
    EXPECT_NEAR(n->getPositionY(), 10, 1e-4);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, OneLongFrameRunsAWholeSequence) {
    Node* n = addNode();
    int calls = 0;
    n->runAction(Sequence::create(MoveBy::create(0.1f, Vec2(1, 0)), CallFunc::create([&] { ++calls; }),
                                  MoveBy::create(0.1f, Vec2(0, 1)), CallFunc::create([&] { ++calls; }),
                                  nullptr));
    // A single step far longer than the 0.2 s of the sequence. Both moves must still reach their
    // ends and both calls must run, each once.
    d->step(1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(n->getPosition(), Vec2(1, 1));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

namespace {
// A node whose call-backs are member functions, as the game's screens write them.
class Piece : public Node {
public:
    // The new piece belongs to the autorelease pool alone, so a caller must add it to a parent or
    // let something retain it before the next step drains the pool.
    static Piece* create() {
        auto* p = new Piece();
        p->init();
        p->autorelease();
        return p;
    }
    void cfCount() { ++count; }
    void cfWithNode(Node* n) { seen = n; }
    // Cleanup also stops the node's actions, here from inside one of them.
    void cfRemoveSelf() { removeFromParentAndCleanup(true); }
    void cfStopAll() { stopAllActions(); }
    int count = 0;
    Node* seen = nullptr;
};
}  // namespace

// The target and the node running the action differ on purpose: the count goes up on p, while the
// call that takes a node receives the one the action runs on. Both calls are instant, so one step
// does both.
TEST_F(ActionsTest, SelectorCallbacksReachTheirTarget) {
    Piece* p = Piece::create();
    scene->addChild(p);
    Node* other = addNode();
    other->runAction(Sequence::create(CallFunc::create(p, callfunc_selector(Piece::cfCount)),
                                      CallFuncN::create(p, callfuncN_selector(Piece::cfWithNode)), nullptr));
    steps(1);
    EXPECT_EQ(p->count, 1);
    EXPECT_EQ(p->seen, other);
}

TEST_F(ActionsTest, CallFuncKeepsItsTargetAlive) {
    Node* n = addNode();
    // Taken before the piece exists but after n, so the later counts differ by the piece alone.
    int64_t before = Node::liveNodes();
    Piece* p = Piece::create();
    CallFunc* call = CallFunc::create(p, callfunc_selector(Piece::cfCount));
    // Without this the pool would drop the call-back in the next step, and the piece with it.
    call->retain();
    steps(1);  // the pool lets go of the piece: only the call-back holds it now
    EXPECT_EQ(Node::liveNodes(), before + 1);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    n->runAction(call);
    steps(1);
    EXPECT_EQ(p->count, 1);
    call->release();  // and the piece goes with it
    EXPECT_EQ(Node::liveNodes(), before);
}

// The call removes the node in the middle of its own sequence. What follows in the sequence must
// not run, and the node must not die under the action that is still on the stack.
TEST_F(ActionsTest, CallbackThatRemovesItsOwnNodeIsSafe) {
    int64_t nodesBefore = Node::liveNodes();
    Piece* p = Piece::create();
    scene->addChild(p);
    int after = 0;
    p->runAction(Sequence::create(
        DelayTime::create(0.05f), CallFunc::create(p, callfunc_selector(Piece::cfRemoveSelf)),
        CallFunc::create([&] { ++after; }), MoveBy::create(1, Vec2(1, 1)), nullptr));
    // A second action on the same node, so the removal has to end more than the sequence it was
    // called from.
    p->runAction(RepeatForever::create(RotateBy::create(0.1f, 10)));
    // 0.05 s are three frames, so the removal comes in the last of these.
    steps(3);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(after, 0);  // the removal with cleanup ended the sequence
    steps(2);
    EXPECT_EQ(Node::liveNodes(), nodesBefore);  // nothing kept it alive
}

TEST_F(ActionsTest, CallbackStoppingItsActionsEndsTheSequence) {
    Piece* p = Piece::create();
    scene->addChild(p);
    int after = 0;
    // The stop comes from the first part of a running sequence, whose next part would be due in
    // the same frame.
    p->runAction(Sequence::create(CallFunc::create(p, callfunc_selector(Piece::cfStopAll)),
                                  CallFunc::create([&] { ++after; }), nullptr));
    // Started after the sequence, so it is stopped before its first step and x stays exactly 0.
    p->runAction(MoveBy::create(1, Vec2(60, 0)));
    steps(3);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(p->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(p->getPositionX(), 0);
    // Stopping actions, unlike removing with cleanup, leaves the node in the scene.
    EXPECT_EQ(p->getParent(), scene);
}

TEST_F(ActionsTest, RemoveSelfTakesTheNodeOut) {
    Node* n = addNode();
    // The move takes six frames and the removal, being instant, happens in the sixth: after five
    // the node is still there.
    n->runAction(Sequence::create(MoveBy::create(0.1f, Vec2(1, 0)), RemoveSelf::create(), nullptr));
    steps(5);
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    steps(1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(ActionsTest, ActionStartedFromACallbackBeginsNextFrameWithTheFullDt) {
    Node* n = addNode();
    Node* m = addNode();
    // m comes later in the step order, so a same-frame start would show here.
    n->runAction(Sequence::create(DelayTime::create(0.05f),
                                  CallFunc::create([m] { m->runAction(MoveBy::create(0.1f, Vec2(60, 0))); }),
                                  nullptr));
    // The delay ends in the third frame and the call starts m's move there, yet m must not move in
    // that frame.
    steps(3);
    EXPECT_EQ(m->getPositionX(), 0);
    // One full frame of a 0.1 s move over 60 units is 10.
    steps(1);
    EXPECT_NEAR(m->getPositionX(), 10, 1e-3);
}

// ---- repeats ----

TEST_F(ActionsTest, RepeatRunsExactlyNTimes) {
    Node* n = addNode();
    int rounds = 0;
    // A round is 0.1 s, six frames, so five rounds end at frame 30 and only four are complete at
    // frame 29.
    n->runAction(Repeat::create(
        Sequence::create(MoveBy::create(0.1f, Vec2(1, 0)), CallFunc::create([&] { ++rounds; }), nullptr), 5));
    steps(29);
    EXPECT_EQ(rounds, 4);
    steps(1);
    EXPECT_EQ(rounds, 5);
    // One more second shows that no sixth round starts.
    steps(60);
    EXPECT_EQ(rounds, 5);
    EXPECT_NEAR(n->getPositionX(), 5, 1e-4);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, RepeatCarriesLeftoversAcrossRounds) {
    Node* n = addNode();
    n->runAction(Repeat::create(MoveBy::create(0.1f, Vec2(10, 0)), 3));
    // Two whole rounds make 20, and the 0.05 s left over is half of the third: 25.
    d->step(0.25f);
    EXPECT_NEAR(n->getPositionX(), 25, 1e-3);
    // The last round needs just 0.05 s of this; the surplus must not push x past 30.
    d->step(0.25f);
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, RepeatOfAnInstantActionRunsEveryRoundAtOnce) {
    Node* n = addNode();
    int calls = 0;
    n->runAction(Repeat::create(CallFunc::create([&] { ++calls; }), 4));
    // The inner action takes no time, so all four rounds fit in one frame and are not spread over
    // four.
    steps(1);
    EXPECT_EQ(calls, 4);
}

TEST_F(ActionsTest, RepeatForeverKeepsGoingAfterManyCycles) {
    Node* n = addNode(Vec2(100, 100));
    int cycles = 0;
    // The piece's shake: out and back, forever.
    Action* shake = RepeatForever::create(Sequence::create(MoveBy::create(0.05f, Vec2(-5, 5)),
                                                           MoveBy::create(0.05f, Vec2(5, -5)),
                                                           CallFunc::create([&] { ++cycles; }), nullptr));
    shake->setTag(205);
    n->runAction(shake);
    // Each cycle is six frames, which makes 1000 cycles. Time lost or gained by rounding in each
    // round would add up here and shift the count or the position.
    steps(6000);  // 100 s
    EXPECT_EQ(cycles, 1000);
    EXPECT_FALSE(shake->isDone());
    EXPECT_EQ(n->getActionByTag(205), shake);
    EXPECT_NEAR(n->getPositionX(), 100, 1e-3);
    EXPECT_NEAR(n->getPositionY(), 100, 1e-3);
    // The way out lasts three frames, so after two the node is 5 x 2 / 3 = 3.33 to the left, near
    // 96.67.
    steps(2);  // mid-cycle: two thirds of the way out
    EXPECT_NEAR(n->getPositionX(), 100 - 5 * 2 / 3.f, 1e-3);
    n->stopActionByTag(205);
    steps(10);
    EXPECT_NEAR(n->getPositionX(), 100 - 5 * 2 / 3.f, 1e-3);  // the shake keeps the offset it had
    EXPECT_EQ(n->getActionByTag(205), nullptr);
}

TEST_F(ActionsTest, RepeatForeverCarriesLeftoversAcrossRounds) {
    Node* n = addNode();
    n->runAction(RepeatForever::create(MoveBy::create(0.1f, Vec2(10, 0))));
    // Three full rounds and half of a fourth in one step: 30 + 5.
    d->step(0.35f);
    EXPECT_NEAR(n->getPositionX(), 35, 1e-3);
}

TEST_F(ActionsTest, RepeatForeverOfSequenceWithPauseLoops) {
    // The grass of the menus: frames, then a pause, forever.
    Node* n = addNode();
    int rounds = 0;
    // The call heads the round, so the first one comes in frame 1 and each next one when a pause
    // ends.
    n->runAction(RepeatForever::create(
        Sequence::create(CallFunc::create([&] { ++rounds; }), DelayTime::create(1), nullptr)));
    steps(1);
    EXPECT_EQ(rounds, 1);
    steps(58);
    EXPECT_EQ(rounds, 1);
    steps(1);  // the pause ends in frame 60 and the next round's call runs in it
    EXPECT_EQ(rounds, 2);
    // 600 frames are ten more pauses of 60, so ten more calls: 2 + 10 = 12.
    steps(600);
    EXPECT_EQ(rounds, 12);
}

// ---- spawn ----

TEST_F(ActionsTest, SpawnRunsSideBySideAndLastsTheLongest) {
    Node* n = addNode();
    n->runAction(Spawn::create(MoveBy::create(0.5f, Vec2(30, 0)), RotateBy::create(1, 90), nullptr));
    // The move ends here while the turn is half-way; the spawn counts as one action and stays
    // until its longest part is done.
    steps(30);
    EXPECT_EQ(n->getPositionX(), 30);
    EXPECT_NEAR(n->getRotation(), 45, 1e-3);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    steps(30);
    EXPECT_EQ(n->getRotation(), 90);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

// ---- tags, pausing, clones ----

TEST_F(ActionsTest, StopActionByTagStopsOnlyThatAction) {
    Node* n = addNode();
    // runAction hands back the action it was given, so it can be tagged and compared later.
    Action* move = n->runAction(MoveBy::create(1, Vec2(60, 0)));
    move->setTag(10);
    Action* turn = n->runAction(RotateBy::create(1, 60));
    turn->setTag(11);
    steps(30);
    EXPECT_EQ(n->getActionByTag(10), move);
    n->stopActionByTag(10);
    n->stopActionByTag(999);  // unknown tags are harmless
    EXPECT_EQ(n->getActionByTag(10), nullptr);
    EXPECT_EQ(n->getActionByTag(11), turn);
    steps(30);
    // The move was stopped half-way and keeps its 30, while the turn goes on to its end.
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3);
    EXPECT_EQ(n->getRotation(), 60);
}

// Half of a 1 s move, a long pause, then the other half. The timer fires every six frames, so five
// times in each half.
TEST_F(ActionsTest, PausedNodeFreezesActionsAndTimersAndResumesWhereItWas) {
    Node* n = addNode();
    int ticks = 0;
    n->runAction(MoveBy::create(1, Vec2(60, 0)));
    n->schedule([&](float) { ++ticks; }, 0.1f, "tick");
    steps(30);
    EXPECT_EQ(ticks, 5);
    float x = n->getPositionX();
    n->pauseSchedulerAndActions();
    // Two seconds, more than the move has left, so a pause that didn't hold would finish it.
    steps(120);
    EXPECT_EQ(n->getPositionX(), x);
    EXPECT_EQ(ticks, 5);
    n->resumeSchedulerAndActions();
    // 30 + 29 frames are one short of the whole second: the paused time must not count at all.
    steps(29);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    steps(1);
    EXPECT_EQ(n->getPositionX(), 60);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(ticks, 10);
}

TEST_F(ActionsTest, ActionRunOnAPausedNodeWaitsForResume) {
    Node* n = addNode();
    // The node is paused before it has any action, so the pause has to apply to one added later.
    n->pauseSchedulerAndActions();
    n->runAction(MoveBy::create(0.5f, Vec2(10, 0)));
    steps(30);
    EXPECT_EQ(n->getPositionX(), 0);
    n->resumeSchedulerAndActions();
    steps(30);
    EXPECT_EQ(n->getPositionX(), 10);
}

TEST_F(ActionsTest, ClonesRunOnTheirOwn) {
    Node* a = addNode();
    Node* b = addNode();
    auto* seq =
        Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), MoveBy::create(0.5f, Vec2(0, 10)), nullptr);
    a->runAction(seq);
    steps(30);
    // Cloned while the original is half-way; the copy has to start from the first move and not
    // take over the progress.
    b->runAction(seq->clone());
    steps(30);
    EXPECT_EQ(a->getPosition(), Vec2(10, 10));
    EXPECT_EQ(b->getPositionX(), 10);
    EXPECT_NEAR(b->getPositionY(), 0, 1e-5);  // its second move has just begun
}

// An action keeps its progress and target in itself, so it can serve one node at a time. The
// second call must leave b still and must not disturb a, which lands on time after 30 frames.
TEST_F(ActionsTest, RunningTheSameActionTwiceIsRefused) {
    Node* a = addNode();
    Node* b = addNode();
    Action* move = MoveBy::create(0.5f, Vec2(10, 0));
    a->runAction(move);
    b->runAction(move);
    steps(30);
    EXPECT_EQ(a->getPositionX(), 10);
    EXPECT_EQ(b->getPositionX(), 0);
}

// Creating an action from nothing usable gives null: an empty list, a list holding just null, an
// empty function, a missing inner action or animation. Running null gives null back.
TEST_F(ActionsTest, BadInputIsRefusedWithoutACrash) {
    EXPECT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{}), nullptr);
    EXPECT_EQ(Spawn::create(std::vector<FiniteTimeAction*>{nullptr}), nullptr);
    EXPECT_EQ(Repeat::create(nullptr, 3), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(CallFunc::create(std::function<void()>()), nullptr);
    EXPECT_EQ(CallFunc::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    Node* n = addNode();
    EXPECT_EQ(n->runAction(nullptr), nullptr);
    // A negative duration is taken as none: the move lands at once.
    n->runAction(MoveTo::create(-1, Vec2(4, 4)));
    steps(1);
    EXPECT_EQ(n->getPosition(), Vec2(4, 4));
}

// ---- frame animation ----

namespace {
// n frames side by side in one texture, held for the whole test.
struct Frames {
    Texture2D* texture = nullptr;
    std::vector<SpriteFrame*> frames;
    // Builds one strip of 16 x 16 cells, all bytes 255: three frames need 48 x 16 x 4 = 3072
    // bytes. The cells look alike, so tests tell them apart by frame and not by pixels.
    explicit Frames(int n) {
        Image img;
        img.width = 16 * n;
        img.height = 16;
        img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 255);
        texture = Texture2D::createWithImage(img);
        // Held by hand, as are the frames, because tests use them across many steps and the pool
        // would let go of them in the first; the destructor gives the references back.
        texture->retain();
        for (int i = 0; i < n; ++i) {
            frames.push_back(SpriteFrame::createWithTexture(texture, Rect(16.f * i, 0, 16, 16)));
            frames.back()->retain();
        }
    }
    ~Frames() {
        for (SpriteFrame* f : frames) f->release();
        texture->release();
    }
    // Index of the frame the sprite shows now, or -1 when it is none of these.
    int shown(Sprite* s) const {
        for (size_t i = 0; i < frames.size(); ++i)
            if (s->isFrameDisplayed(frames[i])) return static_cast<int>(i);
        return -1;
    }
};
}  // namespace

TEST_F(ActionsTest, AnimateShowsEachFrameForItsDelayAndEndsOnTheLast) {
    Frames f(3);
    Sprite* s = Sprite::create();
    scene->addChild(s);
    // "mainmenu_grass": three frames of 0.2 s.
    Animate* anim = Animate::create(Animation::createWithSpriteFrames(f.frames, 0.2f));
    ASSERT_NE(anim, nullptr);
    EXPECT_FLOAT_EQ(anim->getDuration(), 0.6f);
    s->runAction(anim);
    std::vector<int> seen;
    // The animation ends after 36 steps; the four more check that the last frame stays. A frame
    // changes in the step that reaches its time, so the 12th step, at 0.2 s, already shows frame
    // 1.
    for (int i = 0; i < 40; ++i) {
        d->step(kDt);
        seen.push_back(f.shown(s));
    }
    for (int i = 0; i < 40; ++i) {
        // After step s (s / 60 s) frame s / 12 shows: a new one every twelve steps.
        int expected = (i + 1) < 12 ? 0 : (i + 1) < 24 ? 1 : 2;
        EXPECT_EQ(seen[i], expected) << "step " << i + 1;
    }
    EXPECT_EQ(s->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, AnimateLoopsAndRestoresTheOriginalFrame) {
    Frames f(3);
    // The sprite starts on a frame the animation doesn't contain, so seeing it again at the end
    // can only come from restoring it.
    Sprite* s = Sprite::createWithSpriteFrame(f.frames[2]);
    scene->addChild(s);
    Animation* animation = Animation::createWithSpriteFrames({f.frames[0], f.frames[1]}, 0.1f, 2);
    animation->setRestoreOriginalFrame(true);
    s->runAction(Animate::create(animation));
    std::vector<int> seen;
    // Looks once every 0.1 s, four times in all, which covers two loops of two frames.
    for (int i = 0; i < 24; i += 6) {
        steps(6);
        seen.push_back(f.shown(s));
    }
    // 0.1 s frames, two loops: at 0.1, 0.2, 0.3 s the next frame; at 0.4 s the end brings back frame 2.
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 2}));
}

TEST_F(ActionsTest, AnimateForeverOnTwoSpritesAtOnce) {
    Frames f(4);
    // Kept like the animation factory keeps its built copies; each sprite runs a clone.
    Animate* proto = Animate::create(Animation::createWithSpriteFrames(f.frames, 0.05f));
    // Used again after six steps, so it needs a reference of its own; the release at the end
    // matches this one.
    proto->retain();
    Sprite* a = Sprite::create();
    Sprite* b = Sprite::create();
    scene->addChild(a);
    scene->addChild(b);
    a->runAction(RepeatForever::create(proto->clone()));
    steps(6);
    // Starts six frames after the first. At the end a is 0.2 s in, four frames of 0.05 s, so back
    // at 0, and b is 0.1 s in, at frame 2. Shared progress would show them the same.
    b->runAction(RepeatForever::create(proto->clone()));
    steps(6);
    EXPECT_EQ(f.shown(a), 0);  // 0.2 s: a second round began
    EXPECT_EQ(f.shown(b), 2);
    EXPECT_EQ(a->getNumberOfRunningActions(), 1u);
    proto->release();
}

TEST_F(ActionsTest, AnimateOnAPlainNodeOnlyTakesItsTime) {
    Frames f(2);
    Node* n = addNode();
    n->runAction(Animate::create(Animation::createWithSpriteFrames(f.frames, 0.1f)));
    steps(12);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, AnimateReversedPlaysBackwards) {
    Frames f(3);
    Sprite* s = Sprite::create();
    scene->addChild(s);
    // Plays 2, 1, 0. The first step is still within frame 2, and the 18th reaches 0.3 s and ends
    // on frame 0.
    s->runAction(Animate::create(Animation::createWithSpriteFrames(f.frames, 0.1f))->reverse());
    steps(1);
    EXPECT_EQ(f.shown(s), 2);
    steps(17);
    EXPECT_EQ(f.shown(s), 0);
}

// Nodes' actions run in the order the nodes started them: a node whose actions are all gone
// (ended in a step, or stopped between steps) starts at the back when it runs a new one.
struct RestartCase {
    const char* name;
    // Picks how the node loses its first action: by stopAllActions between steps, or by an instant
    // action that ends inside one.
    bool stopBetweenSteps;  // else the first action ends by itself in the step
};

class RestartOrder : public ActionsTest, public ::testing::WithParamInterface<RestartCase> {};

// The first step logs c, a, in the order they started and not in the order they joined the scene.
// Then a has no action left, b starts, and a starts again behind it, so the second step logs c, b,
// a.
TEST_P(RestartOrder, ANodeStartingAgainRunsAfterTheNodesThatStartedMeanwhile) {
    std::vector<std::string> log;
    auto logs = [&log](const char* who) { return CallFunc::create([&log, who] { log.push_back(who); }); };
    Node* a = addNode();
    Node* b = addNode();
    Node* c = addNode();
    // The long delay keeps an action on c throughout, and with it c's place at the front.
    c->runAction(Sequence::create(logs("c"), DelayTime::create(10), nullptr));
    if (GetParam().stopBetweenSteps)
        a->runAction(Sequence::create(logs("a"), DelayTime::create(10), nullptr));
    else
        a->runAction(logs("a"));
    steps(1);
    if (GetParam().stopBetweenSteps) a->stopAllActions();
    EXPECT_EQ(a->getNumberOfRunningActions(), 0u);
    // b must start before a does again; the other way round the test could not tell a kept place
    // from a new one.
    b->runAction(logs("b"));
    a->runAction(logs("a"));
    c->runAction(logs("c"));  // c kept its place: its new action runs first
    steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "c", "b", "a"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartOrder,
                         ::testing::Values(RestartCase{"EndedInAStep", false},
                                           RestartCase{"StoppedBetweenSteps", true}),
                         [](const ::testing::TestParamInfo<RestartCase>& i) {
                             return std::string(i.param.name);
                         });
