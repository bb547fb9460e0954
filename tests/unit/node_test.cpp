/*
 * Checks the node tree from its child lists up to its memory. The fixture runs a scene in the
 * director, and the tests hang small trees under it, advance whole frames and then read back
 * order, positions, inherited opacity and colour, or counts of live objects. The transform cases
 * share one test body and differ only in a table of points. The memory tests tear the fixture's
 * director down first, take a count as their baseline, and expect the same count at the end.
 */
#include <gtest/gtest.h>

#include "bamboo/core/AutoreleasePool.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Scene.h"

using namespace bamboo;

TEST(Node, PushPopLeavesNoNodes) {
    Director* d = Director::getInstance();
    // A baseline and not zero, since other nodes may be alive in the process.
    int64_t before = Node::liveNodes();
    Scene* root = Scene::create();
    d->runWithScene(root);
    d->step(1 / 60.f);
    // A thousand rounds make even one node kept per round stand out clearly in the count.
    for (int i = 0; i < 1000; ++i) {
        Scene* s = Scene::create();
        s->addChild(Layer::create());
        d->pushScene(s);
        // A frame after each push and each pop lets the scene change take place before the next
        // one is asked for.
        d->step(1 / 60.f);
        d->popScene();
        d->step(1 / 60.f);
    }
    // Only root is left; each pushed scene and its layer are gone.
    EXPECT_EQ(Node::liveNodes(), before + 1);
    // The director held the last reference to root, so the count returns to the baseline.
    Director::destroyInstance();
    EXPECT_EQ(Node::liveNodes(), before);
}

#include <functional>
#include <string>
#include <vector>

#include "bamboo/core/Actions.h"
#include "bamboo/core/Renderer.h"
#include "scene_fixture.h"

namespace {

using scene_test::kDt;

class NodeTest : public scene_test::SceneTest {
protected:
    // The node is autoreleased, so it has to be added to a parent or retained before a frame runs.
    static Node* make(const std::string& name, int tag = Node::INVALID_TAG) {
        Node* n = Node::create();
        n->setName(name);
        n->setTag(tag);
        return n;
    }
    // Lists the names in the order of the child list, so one comparison checks the whole order.
    static std::vector<std::string> names(const Node* parent) {
        std::vector<std::string> out;
        for (const Node* c : parent->getChildren()) out.push_back(c->getName());
        return out;
    }
};

// Records what visit() hands to draw().
class Probe : public Node {
public:
    // Follows the usual create pattern: the node starts with one reference and autorelease gives
    // it back later, so the parent ends up as its owner.
    static Probe* create() {
        auto* p = new Probe();
        p->init();
        p->autorelease();
        return p;
    }
    void draw(Renderer&, const AffineTransform&, uint8_t opacity, const Color3B& color) override {
        drawnOpacity = opacity;
        drawnColor = color;
    }
    // Outside the range of a drawn opacity, so a node that was never drawn cannot pass for one
    // drawn at 0.
    int drawnOpacity = -1;
    Color3B drawnColor;
};

}  // namespace

TEST_F(NodeTest, ChildrenGoByZOrderThenInsertion) {
    Node* p = make("p");
    scene->addChild(p);
    p->addChild(make("a"), 1);
    p->addChild(make("b"), -1);
    p->addChild(make("c"), 1);
    p->addChild(make("d"), 0);
    // b has -1 and d has 0; a and c share 1, and a was added first.
    EXPECT_EQ(names(p), (std::vector<std::string>{"b", "d", "a", "c"}));
    // Reordering to the same z moves a child behind its equals, as if just added.
    p->reorderChild(p->getChildByName("a"), 1);
    EXPECT_EQ(names(p), (std::vector<std::string>{"b", "d", "c", "a"}));
    // Setting the z value moves the child in its parent's list at once, with no frame in between.
    p->getChildByName("c")->setLocalZOrder(-5);
    EXPECT_EQ(names(p), (std::vector<std::string>{"c", "b", "d", "a"}));
    EXPECT_EQ(p->getChildByName("c")->getLocalZOrder(), -5);
}

TEST_F(NodeTest, DrawingOrderPutsNegativeZBeforeTheParent) {
    Node* p = make("p");
    scene->addChild(p);
    Node* back = make("back");
    Node* front = make("front");
    Node* front2 = make("front2");
    // Added after front, so that only its z value can put it first.
    p->addChild(front, 0);
    p->addChild(back, -1);
    p->addChild(front2, 0);
    // The draw order numbers are given out while the tree is visited, so a frame has to run before
    // they are compared.
    d->step(kDt);
    EXPECT_LT(back->getDrawOrder(), p->getDrawOrder());
    EXPECT_LT(p->getDrawOrder(), front->getDrawOrder());
    EXPECT_LT(front->getDrawOrder(), front2->getDrawOrder());
}

TEST_F(NodeTest, TagsFindAndRemoveChildren) {
    Node* p = make("p");
    scene->addChild(p);
    p->addChild(make("x"), 0, 100);
    // The tag comes with the node here; adding it without naming a tag keeps the one it has.
    p->addChild(make("y", 101));
    EXPECT_EQ(p->getChildByTag(100)->getName(), "x");
    EXPECT_EQ(p->getChildByTag(101)->getName(), "y");
    EXPECT_EQ(p->getChildByTag(7), nullptr);
    p->removeChildByTag(100);
    p->removeChildByTag(7);  // no such child: nothing happens
    EXPECT_EQ(p->getChildByTag(100), nullptr);
    EXPECT_EQ(p->getChildrenCount(), 1u);
}

TEST_F(NodeTest, AChildHasOneParent) {
    Node* a = make("a");
    Node* b = make("b");
    Node* c = make("c");
    scene->addChild(a);
    scene->addChild(b);
    a->addChild(c);
    b->addChild(c);  // refused and logged
    a->addChild(a);  // refused
    // The first parent wins: c stays where it was, and a's count of one is c alone, not a itself.
    EXPECT_EQ(c->getParent(), a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
    EXPECT_EQ(a->getChildrenCount(), 1u);
}

TEST_F(NodeTest, RemovalWithoutCleanupKeepsActionsForTheReturn) {
    Node* n = make("n");
    // Removal drops the parent's reference, so the test needs its own to keep the node for its
    // return.
    n->retain();
    scene->addChild(n);
    n->runAction(MoveBy::create(1, Vec2(60, 0)));
    steps(30);
    // False leaves the actions attached and merely halted.
    scene->removeChild(n, false);
    EXPECT_FALSE(n->isRunning());
    steps(30);
    // Half of the one-second move was done after 30 frames, and the 30 frames outside the scene
    // added nothing.
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3);
    scene->addChild(n);
    steps(30);
    // Compared exactly, because a finished move has to land on its target without rounding left
    // over.
    EXPECT_EQ(n->getPositionX(), 60);
    n->release();
}

TEST_F(NodeTest, RemovalWithCleanupEndsActionsAndTimersOfTheSubtree) {
    Node* n = make("n");
    Node* kid = make("kid");
    n->retain();
    n->addChild(kid);
    scene->addChild(n);
    int ticks = 0;
    kid->runAction(MoveBy::create(1, Vec2(60, 0)));
    // An interval of 0 ticks once per frame.
    kid->schedule([&](float) { ++ticks; }, 0, "tick");
    steps(30);
    // Called for the parent only; the checks are on the child, so the cleanup has to go down the
    // tree.
    scene->removeChild(n, true);
    EXPECT_EQ(kid->getNumberOfRunningActions(), 0u);
    scene->addChild(n);
    // Back in the scene for as long as before: a surviving action would reach 60, and a surviving
    // timer would double the ticks.
    steps(30);
    EXPECT_NEAR(kid->getPositionX(), 30, 1e-3);
    EXPECT_EQ(ticks, 30);
    n->release();
}

// ---- transforms ----

struct TransformCase {
    // Names the case in the test list and in failure messages.
    const char* name;
    Vec2 position, anchor;
    Size size;
    float scaleX, scaleY, rotation;
    bool ignoreAnchor;
    Vec2 local, world;  // a point in the node and where it lands on screen
    // 0 shows the rotation as it is. It is last and has a default, so only the cases about steps
    // need to give it.
    float rotationStep = 0;
};

// gtest finds this by its name and prints the case's label instead of the bytes of the struct.
void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

class NodeTransform : public NodeTest, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(NodeTransform, MapsPointsBothWays) {
    const TransformCase& c = GetParam();
    Node* parent = make("parent");
    // The offset shows that the world conversion goes through the parent. The table leaves it out,
    // and the checks add 100 and 200.
    parent->setPosition(100, 200);  // anchor (0, 0): a plain offset
    scene->addChild(parent);
    Node* n = make("n");
    n->setPosition(c.position);
    n->setAnchorPoint(c.anchor);
    n->setContentSize(c.size);
    n->setScale(c.scaleX, c.scaleY);
    n->setRotation(c.rotation);
    n->setRotationStep(c.rotationStep);
    n->ignoreAnchorPointForPosition(c.ignoreAnchor);
    parent->addChild(n);
    // The step changes only how the node is shown; 130 is still read back as 130.
    EXPECT_EQ(n->getRotation(), c.rotation) << "the rotation itself is kept exact";
    Vec2 w = n->convertToWorldSpace(c.local);
    EXPECT_NEAR(w.x, c.world.x + 100, 1e-3);
    EXPECT_NEAR(w.y, c.world.y + 200, 1e-3);
    // Takes the computed point and not the table's, so this is a true round trip.
    Vec2 back = n->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, c.local.x, 1e-3);
    EXPECT_NEAR(back.y, c.local.y, 1e-3);
    // AR: relative to the anchor point.
    Vec2 ar = n->convertToNodeSpaceAR(w);
    // The anchor lies at anchor times size: for a 40 x 20 node with a centre anchor, local (0, 0)
    // becomes (-20, -10).
    EXPECT_NEAR(ar.x, c.local.x - c.anchor.x * c.size.width, 1e-3);
    EXPECT_NEAR(ar.y, c.local.y - c.anchor.y * c.size.height, 1e-3);
}

// Each world point is (local - anchor * size), scaled, then turned clockwise, then moved to where
// the anchor sits. ScaledAboutTheAnchor: (0 - 20) * 2 + 100 = 60 and (0 - 10) * 3 + 50 = 20.
// TurnShownInStepsUp: 140 / 90 is about 1.56, rounded to 2 steps or 180 degrees, so (1, 0) becomes
// (-1, 0) and lands at (9, 10). With the anchor ignored the position is the unscaled corner, so
// the pivot is (10 + 50, 20 + 25) = (60, 45), and doubling puts the corner at 60 - 100 = -40 and
// 45 - 50 = -5.
INSTANTIATE_TEST_SUITE_P(
    Node, NodeTransform,
    ::testing::Values(
        TransformCase{"Plain", {10, 20}, {0, 0}, {40, 20}, 1, 1, 0, false, {5, 5}, {15, 25}},
        TransformCase{"CentreAnchor", {100, 50}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, false, {0, 0}, {80, 40}},
        TransformCase{
            "CentreAnchorFarCorner", {100, 50}, {0.5f, 0.5f}, {40, 20}, 1, 1, 0, false, {40, 20}, {120, 60}},
        TransformCase{
            "ScaledAboutTheAnchor", {100, 50}, {0.5f, 0.5f}, {40, 20}, 2, 3, 0, false, {0, 0}, {60, 20}},
        TransformCase{
            "AnchorStaysPut", {100, 50}, {0.5f, 0.5f}, {40, 20}, 2, 3, 37, false, {20, 10}, {100, 50}},
        TransformCase{"RotatedClockwise", {10, 10}, {0, 0}, {10, 10}, 1, 1, 90, false, {1, 0}, {10, 9}},
        // Shown turned to the nearest whole step: 100 and 130 degrees show as 90, 140 as 180.
        TransformCase{
            "TurnShownInStepsDown", {10, 10}, {0, 0}, {10, 10}, 1, 1, 130, false, {1, 0}, {10, 9}, 90},
        TransformCase{
            "TurnShownInStepsUp", {10, 10}, {0, 0}, {10, 10}, 1, 1, 140, false, {1, 0}, {9, 10}, 90},
        TransformCase{
            "RotatedAboutTheCentre", {0, 0}, {0.5f, 0.5f}, {10, 10}, 1, 1, 180, false, {0, 0}, {5, 5}},
        TransformCase{"IgnoredAnchorSitsAtItsCorner",
                      {10, 20},
                      {0.5f, 0.5f},
                      {100, 50},
                      1,
                      1,
                      0,
                      true,
                      {0, 0},
                      {10, 20}},
        // Ignored anchor: still the pivot of scale, at its unscaled place.
        TransformCase{"IgnoredAnchorScalesAboutIt",
                      {10, 20},
                      {0.5f, 0.5f},
                      {100, 50},
                      2,
                      2,
                      0,
                      true,
                      {0, 0},
                      {-40, -5}},
        TransformCase{"IgnoredAnchorPivotFixed",
                      {10, 20},
                      {0.5f, 0.5f},
                      {100, 50},
                      2,
                      2,
                      90,
                      true,
                      {50, 25},
                      {60, 45}}),
    [](const ::testing::TestParamInfo<TransformCase>& i) { return std::string(i.param.name); });

TEST_F(NodeTest, UnscaledLayerKeepsItsExactPosition) {
    // Layers ignore their centre anchor; a fractional lift must survive the maths bit for bit.
    Node* n = make("layer");
    n->setContentSize(Size(640, 1136));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->ignoreAnchorPointForPosition(true);
    n->setPosition(0.1f, 66.07f);
    AffineTransform t = n->getNodeToParentTransform();
    // An exact comparison. Adding the pivot of 320 or 568 and taking it off again in float would
    // lose low bits of 0.1 and 66.07, so an unscaled, unturned node has to avoid that detour.
    EXPECT_EQ(t.tx, 0.1f);
    EXPECT_EQ(t.ty, 66.07f);
}

TEST_F(NodeTest, TransformsChainThroughParents) {
    Node* a = make("a");
    a->setPosition(100, 100);
    a->setScale(2);
    Node* b = make("b");
    b->setPosition(10, 0);
    b->setRotation(90);
    Node* c = make("c");
    c->setPosition(0, 5);
    scene->addChild(a);
    a->addChild(b);
    b->addChild(c);
    // c's origin: (0, 5) in b, turned clockwise by 90 -> (5, 0), plus b's (10, 0) -> (15, 0) in a,
    // doubled and offset -> (130, 100).
    Vec2 w = c->convertToWorldSpace(Vec2());
    EXPECT_NEAR(w.x, 130, 1e-3);
    EXPECT_NEAR(w.y, 100, 1e-3);
    // The way back undoes the steps from the outermost parent inwards: offset, scale, then
    // rotation.
    Vec2 local = c->convertToNodeSpace(Vec2(130, 100));
    EXPECT_NEAR(local.x, 0, 1e-3);
    EXPECT_NEAR(local.y, 0, 1e-3);
}

TEST_F(NodeTest, BoundingBoxIsInTheParentsCoordinates) {
    Node* n = make("n");
    n->setContentSize(Size(40, 20));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(100, 50);
    // With the centre at (100, 50), half of 40 x 20 puts the lower left corner at (80, 40).
    Rect r = n->getBoundingBox();
    EXPECT_NEAR(r.origin.x, 80, 1e-4);
    EXPECT_NEAR(r.origin.y, 40, 1e-4);
    EXPECT_NEAR(r.size.width, 40, 1e-4);
    EXPECT_NEAR(r.size.height, 20, 1e-4);
    n->setScale(2, 1);
    n->setRotation(90);  // 80 x 20, turned upright: 20 wide, 80 tall, same centre
    // The box is the upright rectangle around the turned node: 100 - 20 / 2 = 90 and 50 - 80 / 2 =
    // 10.
    r = n->getBoundingBox();
    EXPECT_NEAR(r.origin.x, 90, 1e-3);
    EXPECT_NEAR(r.origin.y, 10, 1e-3);
    EXPECT_NEAR(r.size.width, 20, 1e-3);
    EXPECT_NEAR(r.size.height, 80, 1e-3);
}

// ---- cascade ----

TEST_F(NodeTest, OpacityAndColourCascadeOnlyWhereSwitchedOn) {
    Node* top = make("top");
    top->setOpacity(128);
    top->setColor(Color3B(255, 0, 128));
    Probe* kid = Probe::create();
    kid->setOpacity(128);
    kid->setColor(Color3B(128, 255, 255));
    Probe* grandkid = Probe::create();
    scene->addChild(top);
    top->addChild(kid);
    kid->addChild(grandkid);

    // The drawn values are recorded during the visit, so each change of a switch needs a frame
    // before they are read.
    d->step(kDt);
    EXPECT_EQ(kid->getDisplayedOpacity(), 128);  // cascade off: own values only
    EXPECT_EQ(kid->drawnOpacity, 128);
    EXPECT_EQ(kid->drawnColor, Color3B(128, 255, 255));

    // The switch belongs to the parent that hands its values down, not to the child that receives
    // them.
    top->setCascadeOpacityEnabled(true);
    top->setCascadeColorEnabled(true);
    d->step(kDt);
    EXPECT_EQ(kid->getDisplayedOpacity(), 64);  // 128 * 128 / 255
    EXPECT_EQ(kid->drawnOpacity, 64);
    // Per channel: 255 * 128 / 255 = 128, 0 * 255 / 255 = 0, and 128 * 255 / 255 = 128.
    EXPECT_EQ(kid->getDisplayedColor(), Color3B(128, 0, 128));
    EXPECT_EQ(kid->drawnColor, Color3B(128, 0, 128));
    // The kid does not cascade, so the grandchild sees nothing of either.
    EXPECT_EQ(grandkid->getDisplayedOpacity(), 255);
    EXPECT_EQ(grandkid->drawnOpacity, 255);

    // Opacity alone is switched on, so the grandchild takes the kid's displayed 64 but stays
    // white.
    kid->setCascadeOpacityEnabled(true);
    d->step(kDt);
    EXPECT_EQ(grandkid->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandkid->drawnOpacity, 64);
    EXPECT_EQ(grandkid->drawnColor, Color3B::white());
}

TEST_F(NodeTest, FadingAParentFadesItsCascadingChildren) {
    Node* top = make("top");
    top->setCascadeOpacityEnabled(true);
    Probe* kid = Probe::create();
    scene->addChild(top);
    top->addChild(kid);
    top->runAction(FadeTo::create(0.5f, 0));
    steps(30);
    // The kid's own opacity is never changed; the 0 comes from the parent, half a second or 30
    // frames later.
    EXPECT_EQ(kid->drawnOpacity, 0);
}

// ---- memory ----

TEST_F(NodeTest, TreeWithRunningActionsAndTimersLeavesNoRefsWhenRemoved) {
    // Drops the fixture's director and scene, so that the baseline holds nothing of either.
    Director::destroyInstance();
    int64_t start = Ref::liveCount();
    d = Director::getInstance();
    scene = Scene::create();
    d->runWithScene(scene);
    d->step(kDt);
    // Taken after a frame, so that objects waiting for autorelease do not inflate the count.
    int64_t withScene = Ref::liveCount();

    Node* root = Node::create();
    scene->addChild(root);
    int calls = 0;
    for (int i = 0; i < 20; ++i) {
        Node* n = Node::create();
        root->addChild(n, i % 3);
        Node* leaf = Node::create();
        n->addChild(leaf);
        // Call-backs that hold nodes of the tree, forever and once.
        n->runAction(RepeatForever::create(
            Sequence::create(MoveBy::create(0.1f, Vec2(1, 0)), CallFuncN::create([&](Node*) { ++calls; }),
                             CallFunc::create(leaf, callfunc_selector(Node::cleanup)), nullptr)));
        // The leaf's action holds root, which in turn holds the leaf through n. Reference counting
        // alone never frees such a ring; the cleanup on removal has to break it.
        leaf->runAction(Sequence::create(DelayTime::create(5),
                                         CallFunc::create(root, callfunc_selector(Node::cleanup)), nullptr));
        leaf->runAction(Spawn::create(RotateBy::create(10, 90), FadeOut::create(10), nullptr));
        // The timer captures n without holding it, so it must end before n does.
        n->schedule([n](float) { n->setRotation(n->getRotation() + 1); }, 0.05f, "spin");
        leaf->scheduleUpdate();
        n->setUserObject(Node::create());
    }
    steps(30);
    EXPECT_GT(calls, 0);
    // Three nodes in each of twenty rounds and root make 61 before any action is counted, so the
    // tree is known to be alive before it is removed.
    EXPECT_GT(Ref::liveCount(), withScene + 60);

    root->removeFromParentAndCleanup(true);
    // One frame lets go of whatever the removal left to the autorelease pool.
    steps(1);
    EXPECT_EQ(Ref::liveCount(), withScene);
    Director::destroyInstance();
    EXPECT_EQ(Ref::liveCount(), start);
    // The director it pointed to is destroyed, so the fixture must not be left with the old
    // address.
    d = nullptr;
}

TEST_F(NodeTest, DirectorTeardownFreesATreeStillRunning) {
    Director::destroyInstance();
    int64_t start = Ref::liveCount();
    d = Director::getInstance();
    scene = Scene::create();
    d->runWithScene(scene);
    d->step(kDt);
    for (int i = 0; i < 10; ++i) {
        Node* n = Node::create();
        scene->addChild(n);
        // Each node's action holds the node itself, so dropping the scene's reference would not be
        // enough to free it.
        n->runAction(RepeatForever::create(Sequence::create(
            DelayTime::create(0.1f), CallFunc::create(n, callfunc_selector(Node::onEnterTransitionDidFinish)),
            nullptr)));
        n->schedule([](float) {}, 0.1f, "idle");
    }
    // Detached nodes whose own actions hold them: only the teardown can free them, and each one
    // freed drops its record from the action manager while the manager is letting go of actions.
    for (int i = 0; i < 3; ++i) {
        // Never added to the scene, so no removal from a tree will clean it up.
        Node* loner = i == 1 ? Layer::create() : Node::create();  // a layer also leaves the dispatchers
        loner->runAction(RepeatForever::create(
            CallFunc::create(loner, callfunc_selector(Node::onEnterTransitionDidFinish))));
    }
    // After these frames the pool has given up its references, and the loners live only through
    // their own actions.
    steps(10);
    // Nothing is stopped or removed beforehand: the teardown itself has to end the actions and
    // timers and free the nodes.
    Director::destroyInstance();
    EXPECT_EQ(Ref::liveCount(), start);
    d = nullptr;
}
