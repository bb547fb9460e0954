/*
 * Implements the scene tree: placing nodes, owning children, passing on lifecycle events and
 * drawing. A parent holds one reference to each child, while m_parent is a plain back pointer
 * cleared on removal. Entering a running tree sets m_running and resumes the node's timers and
 * actions; leaving pauses them, and cleanup removes them. Insertion and reordering only mark the
 * child list dirty, and it is sorted when getChildren or visit next needs the order. visit carries
 * transform, opacity and colour down the tree, while the getters work out the same values by
 * climbing the parents.
 */
#include "bamboo/core/Node.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "bamboo/base/Log.h"
#include "bamboo/core/Action.h"
#include "bamboo/core/ActionManager.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Renderer.h"
#include "bamboo/core/Scheduler.h"
#include "bamboo/core/Touch.h"

namespace bamboo {

namespace {
std::atomic<int64_t> g_liveNodes{0};
// One counter shared by all nodes; it only grows, so a later insertion or reorder gets a higher
// number.
uint64_t g_orderOfArrival = 0;
}  // namespace

int64_t Node::liveNodes() { return g_liveNodes.load(); }

Node::Node() { ++g_liveNodes; }

Node* Node::create() {
    Node* n = new Node();
    if (n->init()) {
        n->autorelease();
        return n;
    }
    delete n;
    return nullptr;
}

Node::~Node() {
    for (Node* c : m_children) {
        // A child retained elsewhere outlives this node and must not keep a pointer to it.
        c->m_parent = nullptr;
        c->release();
    }
    m_children.clear();
    BB_SAFE_RELEASE_NULL(m_userObject);
    // The scheduler's update function captures this as a raw pointer, so the entries must go
    // before the memory does. With no director alive there is nothing to unregister from.
    if (Director* d = Director::getInstanceIfAlive()) {
        d->getScheduler()->unscheduleAllForTarget(this);
        d->getActionManager()->purgeTarget(this);
    }
    --g_liveNodes;
}

// ---- transform ----

void Node::setPosition(const Vec2& p) { m_position = p; }
void Node::setAnchorPoint(const Vec2& a) { m_anchorPoint = a; }
Vec2 Node::getAnchorPointInPoints() const {
    return {m_anchorPoint.x * m_contentSize.width, m_anchorPoint.y * m_contentSize.height};
}
void Node::setContentSize(const Size& s) { m_contentSize = s; }
void Node::setScale(float s) { m_scaleX = m_scaleY = s; }
void Node::setScale(float sx, float sy) {
    m_scaleX = sx;
    m_scaleY = sy;
}
void Node::setScaleX(float s) { m_scaleX = s; }
void Node::setScaleY(float s) { m_scaleY = s; }
void Node::setRotation(float degrees) { m_rotation = degrees; }
void Node::ignoreAnchorPointForPosition(bool ignore) { m_ignoreAnchor = ignore; }

AffineTransform Node::getNodeToParentTransform() const {
    float cs = 1, sn = 0;
    // Skipping the trigonometry keeps the matrix of an unturned node exact.
    if (m_rotation != 0) {
        float r = m_rotation * static_cast<float>(M_PI) / 180.0f;
        cs = std::cos(r);
        sn = std::sin(r);
    }
    // A point maps to x' = a*x + c*y + tx and y' = b*x + d*y + ty. At 90 degrees and scale 1, (1,
    // 0) goes to about (0, -1), which is clockwise with y pointing up.
    AffineTransform t;
    t.a = m_scaleX * cs;
    t.b = -m_scaleX * sn;
    t.c = m_scaleY * sn;
    t.d = m_scaleY * cs;
    // The anchor is the pivot of scale and rotation. Normally it sits at the position; when the
    // anchor is ignored the bottom-left corner does, and the pivot stays at the anchor's place.
    Vec2 ap = getAnchorPointInPoints();
    // Where scale and rotation alone would carry the anchor; the translation below makes up for
    // that movement.
    Vec2 shift(t.a * ap.x + t.c * ap.y, t.b * ap.x + t.d * ap.y);
    if (m_ignoreAnchor) {
        // Written as ap - shift so that an unscaled, unturned node keeps its exact position.
        t.tx = m_position.x + (ap.x - shift.x);
        t.ty = m_position.y + (ap.y - shift.y);
    } else {
        // Size 100x40, anchor (0.5, 0.5), scale 2 and position (200, 100) give a shift of (100,
        // 40) and a translation of (100, 60). With the anchor ignored it would be (150, 80).
        t.tx = m_position.x - shift.x;
        t.ty = m_position.y - shift.y;
    }
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // The innermost transform comes first and each ancestor's is applied after it. Nothing is
    // cached, so each call walks up to the root.
    for (const Node* p = m_parent; p; p = p->m_parent) t = t.concat(p->getNodeToParentTransform());
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().invert(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // The result is measured from the anchor point instead of the bottom-left corner.
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyRect(Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

// ---- appearance ----

uint8_t Node::getDisplayedOpacity() const {
    // A parent that does not cascade ends the climb, so the ancestors above it have no effect
    // either.
    unsigned parent = (m_parent && m_parent->m_cascadeOpacity) ? m_parent->getDisplayedOpacity() : 255;
    // Integer division rounds down: 128 under a cascading parent at 128 gives 16384 / 255 = 64.
    // visit uses the same formula, and the two must agree.
    return static_cast<uint8_t>(m_opacity * parent / 255);
}

Color3B Node::getDisplayedColor() const {
    Color3B parent =
        (m_parent && m_parent->m_cascadeColor) ? m_parent->getDisplayedColor() : Color3B::white();
    return {static_cast<uint8_t>(m_color.r * parent.r / 255),
            static_cast<uint8_t>(m_color.g * parent.g / 255),
            static_cast<uint8_t>(m_color.b * parent.b / 255)};
}

// ---- tree ----

void Node::addChild(Node* child) {
    // The short forms pass on the child's own z-order and tag, so adding a node again keeps both.
    addChild(child, child ? child->m_localZOrder : 0, child ? child->m_tag : INVALID_TAG);
}
void Node::addChild(Node* child, int zOrder) { addChild(child, zOrder, child ? child->m_tag : INVALID_TAG); }

void Node::addChild(Node* child, int zOrder, int tag) {
    if (!child || child == this) return;
    if (child->m_parent) {
        BBLOG("addChild: node already has a parent; ignored");
        return;
    }
    child->m_tag = tag;
    insertChild(child, zOrder);
    child->m_parent = this;
    // Under a running parent the child enters at once, already linked, so its handlers can use
    // getParent. Otherwise it waits for the parent's onEnter.
    if (m_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::insertChild(Node* child, int z) {
    // The parent's reference, given back by removeChild, removeAllChildrenWithCleanup or the
    // destructor.
    child->retain();
    child->m_localZOrder = z;
    child->m_orderOfArrival = ++g_orderOfArrival;
    m_children.push_back(child);
    m_childrenDirty = true;
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    // Exit and cleanup run while the child is still attached, so their handlers can reach the
    // parent. Without cleanup, timers and actions are merely paused, and onEnter resumes them if
    // the node is added again.
    if (child->m_running) child->onExit();
    if (cleanup) child->cleanup();
    // Find again: onExit handlers may have changed the list.
    it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    m_children.erase(it);
    child->m_parent = nullptr;
    // Comes last because it may destroy the child.
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> children;
    // Handlers called below see an empty list and cannot disturb this loop; a child they add lands
    // in the new list and stays.
    children.swap(m_children);
    for (Node* c : children) {
        if (c->m_running) c->onExit();
        if (cleanup) c->cleanup();
        c->m_parent = nullptr;
        c->release();
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (m_parent) m_parent->removeChild(this, cleanup);
}

void Node::reorderChild(Node* child, int zOrder) {
    if (!child || child->m_parent != this) return;
    child->m_localZOrder = zOrder;
    // The fresh number puts the child after siblings of equal z-order, even when its own z-order
    // has not changed.
    child->m_orderOfArrival = ++g_orderOfArrival;
    m_childrenDirty = true;
}

void Node::setLocalZOrder(int z) {
    // Goes through the parent so that its list is marked for sorting.
    if (m_parent)
        m_parent->reorderChild(this, z);
    else
        m_localZOrder = z;
}

// Searches direct children only and does not sort first, so with duplicate tags the match depends
// on the list's current order.
Node* Node::getChildByTag(int tag) const {
    for (Node* c : m_children)
        if (c->m_tag == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : m_children)
        if (c->m_name == name) return c;
    return nullptr;
}

void Node::sortChildrenIfNeeded() const {
    if (!m_childrenDirty) return;
    // Children with (z, arrival) of (0, 5), (-1, 9) and (0, 3) end up as (-1, 9), (0, 3), (0, 5).
    std::stable_sort(m_children.begin(), m_children.end(), [](const Node* a, const Node* b) {
        return a->m_localZOrder < b->m_localZOrder ||
               (a->m_localZOrder == b->m_localZOrder && a->m_orderOfArrival < b->m_orderOfArrival);
    });
    m_childrenDirty = false;
}

const std::vector<Node*>& Node::getChildren() const {
    sortChildrenIfNeeded();
    // This is the live list, not a copy: adding or removing children while iterating over it
    // invalidates the iterators.
    return m_children;
}

void Node::setUserObject(Ref* obj) {
    // Retaining before releasing keeps the object alive when the same one is set again.
    BB_SAFE_RETAIN(obj);
    BB_SAFE_RELEASE_NULL(m_userObject);
    m_userObject = obj;
}

// ---- lifecycle ----

// Lifecycle walks iterate over a retained copy: a handler may add or remove siblings.
template <typename F>
static void forEachChildSafely(const std::vector<Node*>& children, F f) {
    std::vector<Node*> copy(children);
    // The references keep a child alive when a handler removes it during the walk. It still gets
    // its call, but children added meanwhile do not.
    for (Node* c : copy) c->retain();
    for (Node* c : copy) f(c);
    for (Node* c : copy) c->release();
}

void Node::onEnter() {
    // Set before the walk, so a child added by a handler is entered by addChild. The m_running
    // test below skips children that have already entered.
    m_running = true;
    resumeSchedulerAndActions();
    forEachChildSafely(getChildren(), [](Node* c) {
        if (!c->m_running) c->onEnter();
    });
}

void Node::onEnterTransitionDidFinish() {
    forEachChildSafely(getChildren(), [](Node* c) { c->onEnterTransitionDidFinish(); });
}

void Node::onExit() {
    pauseSchedulerAndActions();
    // Cleared before the children exit, so a node added by one of their handlers is not entered
    // under a parent that is leaving.
    m_running = false;
    forEachChildSafely(getChildren(), [](Node* c) {
        if (c->m_running) c->onExit();
    });
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    unscheduleUpdate();
    forEachChildSafely(getChildren(), [](Node* c) { c->cleanup(); });
}

// ---- actions ----

Scheduler* Node::getScheduler() const { return Director::getInstance()->getScheduler(); }
ActionManager* Node::getActionManager() const { return Director::getInstance()->getActionManager(); }

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // An action started on a node outside the running scene is added paused, and onEnter resumes
    // it. The timers below pass !m_running for the same reason.
    getActionManager()->addAction(action, this, !m_running);
    return action;
}

void Node::stopAction(Action* action) { getActionManager()->removeAction(action); }
void Node::stopActionByTag(int tag) { getActionManager()->removeActionByTag(tag, this); }
void Node::stopAllActions() { getActionManager()->removeAllActionsFromTarget(this); }
Action* Node::getActionByTag(int tag) const {
    return getActionManager()->getActionByTag(tag, const_cast<Node*>(this));
}
size_t Node::getNumberOfRunningActions() const {
    return getActionManager()->getNumberOfRunningActionsInTarget(const_cast<Node*>(this));
}

// ---- timers ----

void Node::scheduleUpdateWithPriority(int priority) {
    // The lambda calls the virtual update through a raw this, so the entry must not outlive the
    // node; the destructor removes it.
    getScheduler()->scheduleUpdate(this, priority, !m_running, [this](float dt) { update(dt); });
}
void Node::unscheduleUpdate() { getScheduler()->unscheduleUpdate(this); }

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, Scheduler::REPEAT_FOREVER, 0);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay) {
    getScheduler()->schedule(selector, this, interval, repeat, delay, !m_running);
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) {
    // Zero interval and zero repeats leave a single call after the delay.
    getScheduler()->schedule(selector, this, 0, 0, delay, !m_running);
}

void Node::unschedule(SEL_SCHEDULE selector) { getScheduler()->unschedule(selector, this); }
bool Node::isScheduled(SEL_SCHEDULE selector) const {
    return getScheduler()->isScheduled(selector, const_cast<Node*>(this));
}

void Node::schedule(std::function<void(float)> fn, float interval, const std::string& key) {
    getScheduler()->schedule(std::move(fn), this, interval, Scheduler::REPEAT_FOREVER, 0, !m_running, key);
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key) {
    getScheduler()->schedule(std::move(fn), this, 0, 0, delay, !m_running, key);
}

void Node::unschedule(const std::string& key) { getScheduler()->unschedule(key, this); }

void Node::unscheduleAllSelectors() { getScheduler()->unscheduleAllTimers(this); }

void Node::pauseSchedulerAndActions() {
    getScheduler()->pauseTarget(this);
    getActionManager()->pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
    getScheduler()->resumeTarget(this);
    getActionManager()->resumeTarget(this);
}

// ---- drawing ----

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity,
                 const Color3B& parentColor) {
    // Hides the whole subtree and leaves m_drawOrder at its value from the last time the node was
    // drawn.
    if (!m_visible) return;
    AffineTransform world = getNodeToParentTransform().concat(parentTransform);
    uint8_t opacity = static_cast<uint8_t>(m_opacity * parentOpacity / 255);
    Color3B color(static_cast<uint8_t>(m_color.r * parentColor.r / 255),
                  static_cast<uint8_t>(m_color.g * parentColor.g / 255),
                  static_cast<uint8_t>(m_color.b * parentColor.b / 255));
    // Without cascading the children start again from 255, so the ancestors' opacity does not
    // reach them either. Colour works the same way with white.
    uint8_t childOpacity = m_cascadeOpacity ? opacity : 255;
    Color3B childColor = m_cascadeColor ? color : Color3B::white();

    sortChildrenIfNeeded();
    size_t i = 0;
    // The list is sorted, so this loop stops at the first child with z-order 0 or more, and the
    // last loop carries on from there. For -1, 0 and 2 the order is -1, this node, 0, 2.
    for (; i < m_children.size() && m_children[i]->m_localZOrder < 0; ++i)
        m_children[i]->visit(renderer, world, childOpacity, childColor);
    // Taken between the two loops, so the number falls after the children behind this node and
    // before those in front.
    m_drawOrder = renderer.nextDrawOrder();
    draw(renderer, world, opacity, color);
    for (; i < m_children.size(); ++i) m_children[i]->visit(renderer, world, childOpacity, childColor);
}

}  // namespace bamboo
