/*
 * Moves a container node inside a fixed window by finger drags, decaying glides and timed eased
 * moves. The touch handlers follow one finger at a time and shift the container directly; update()
 * measures drag speed each frame and, after release, runs either the deceleration or the timed
 * glide. The container's position is the only record of the offset, and changes made here after
 * setup go through moveContainerTo(), which reports them to onScroll() and the delegate. The
 * allowed range is recomputed from the current sizes on each use.
 */
#include "bamboo/services/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "bamboo/core/Director.h"
#include "bamboo/core/Renderer.h"
#include "bamboo/core/Touch.h"

namespace bamboo {

namespace {
// How far dragging may pull the content past an end, as a share of the view.
constexpr float kMaxOvershoot = 0.2f;
// Past an end the content follows the finger at this rate.
constexpr float kResistance = 0.5f;
// Velocity kept per 1/60 s while gliding; below kStopSpeed the glide ends.
constexpr float kDecelerationPerFrame = 0.92f;
constexpr float kStopSpeed = 10.0f;
constexpr float kBounceBackTime = 0.15f;
// Weight of the newest frame in the release velocity.
constexpr float kVelocitySmoothing = 0.6f;

// With lo above hi this returns lo, so callers need an ordered range; minContainerOffset()
// guarantees one.
float clampf(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }
}  // namespace

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    auto* v = new ScrollView();
    if (v->initWithViewSize(viewSize, container)) {
        v->autorelease();
        return v;
    }
    delete v;
    return nullptr;
}

ScrollView::~ScrollView() { BB_SAFE_RELEASE_NULL(m_container); }

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Layer::init()) return false;
    m_container = container ? container : Node::create();
    // This reference is separate from the one addChild() is given the node for; the destructor
    // releases it, so m_container stays valid for the view's whole life.
    m_container->retain();
    m_container->ignoreAnchorPointForPosition(true);
    m_container->setPosition(0, 0);
    addChild(m_container);
    // Must follow the container setup, because setViewSize() reads and clamps the container's
    // position.
    setViewSize(viewSize);
    setTouchEnabled(true);
    return true;
}

void ScrollView::setViewSize(const Size& size) {
    m_viewSize = Size(std::max(0.0f, size.width), std::max(0.0f, size.height));
    Node::setContentSize(m_viewSize);
    moveContainerTo(clampOffset(getContentOffset()));
}

void ScrollView::setContainerSize(const Size& size) {
    m_container->setContentSize(Size(std::max(0.0f, size.width), std::max(0.0f, size.height)));
    moveContainerTo(clampOffset(getContentOffset()));
}

const Size& ScrollView::getContainerSize() const { return m_container->getContentSize(); }
const Vec2& ScrollView::getContentOffset() const { return m_container->getPosition(); }

// The lowest offset shows the content's far end: a view 100 high over content 300 high gives y =
// -200, with 0 as the maximum.
Vec2 ScrollView::minContainerOffset() const {
    const Size& c = getContainerSize();
    Vec2 lo(m_viewSize.width - c.width, m_viewSize.height - c.height);
    Vec2 hi = maxContainerOffset();
    // Content smaller than the view cannot move: it rests at the left, and at the bottom or top.
    if (lo.x > hi.x) lo.x = hi.x;
    // Content 60 high in a view of 100 gives lo.y = 40; it drops to 0, or stays 40 when short
    // content rests at the top, so both limits coincide.
    if (lo.y > hi.y) lo.y = hi.y;
    return lo;
}

Vec2 ScrollView::maxContainerOffset() const {
    const Size& c = getContainerSize();
    float shortTop = m_viewSize.height - c.height;
    return Vec2(0, (m_shortContentAtTop && shortTop > 0) ? shortTop : 0);
}

Vec2 ScrollView::clampOffset(const Vec2& o) const {
    Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    return Vec2(clampf(o.x, lo.x, hi.x), clampf(o.y, lo.y, hi.y));
}

void ScrollView::moveContainerTo(const Vec2& offset) {
    // Unchanged offsets return early, so onScroll() and the delegate hear only of real movement.
    if (offset == m_container->getPosition()) return;
    m_container->setPosition(offset);
    onScroll();
}

void ScrollView::onScroll() {
    if (m_delegate) m_delegate->scrollViewDidScroll(this);
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    stopMotion();
    // Clamped before the glide starts, so an animated move also ends inside the range.
    Vec2 target = clampOffset(offset);
    if (animated)
        startGlideTo(target, kBounceBackTime * 2);
    else
        moveContainerTo(target);
}

void ScrollView::stopMotion() {
    m_decelerating = false;
    m_animating = false;
    m_velocity = Vec2();
}

// Replaces any deceleration or earlier glide. Being at the target already counts as finished,
// which leaves no motion running.
void ScrollView::startGlideTo(const Vec2& target, float duration) {
    m_decelerating = false;
    if (target == getContentOffset()) {
        m_animating = false;
        return;
    }
    m_animating = true;
    m_glideFrom = getContentOffset();
    m_glideTo = target;
    m_glideTime = 0;
    m_glideDuration = duration;
}

bool ScrollView::isWorldPointVisible(const Vec2& world) const {
    if (!m_clipping) return true;
    Vec2 local = convertToNodeSpace(world);
    return Rect(0, 0, m_viewSize.width, m_viewSize.height).containsPoint(local);
}

// Decides whether a touch may start here: the view must be running, the point inside its window,
// and this node and its ancestors visible. Ancestors that clip touches must also show the point,
// so a view nested in another scroll view ignores touches on its scrolled-away part.
bool ScrollView::reachableAt(const Vec2& world) const {
    if (!m_running) return false;
    Vec2 local = convertToNodeSpace(world);
    if (!Rect(0, 0, m_viewSize.width, m_viewSize.height).containsPoint(local)) return false;
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
        if (n == this) continue;
        if (auto* clipper = dynamic_cast<const TouchClipper*>(n))
            if (!clipper->isWorldPointVisible(world)) return false;
    }
    return true;
}

bool ScrollView::onTouchBegan(Touch* touch, Event*) {
    // A second finger is refused while one is tracked; later events are matched by touch ID.
    if (m_touching || !reachableAt(touch->getLocation())) return false;
    m_touching = true;
    m_touchId = touch->getID();
    m_dragging = false;
    m_pendingMove = Vec2();
    // A finger on gliding content stops it where it is.
    if (m_decelerating) stopMotion();
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*) {
    if (!m_touching || touch->getID() != m_touchId) return;
    if (!m_dragging) {
        // Travel up to the threshold is not applied afterwards: dragging starts with the current
        // event's delta, so the content does not jump by 12 points.
        if (touch->getLocation().distance(touch->getStartLocation()) <= DRAG_THRESHOLD) return;
        m_dragging = true;
        stopMotion();
        m_velocity = Vec2();
    }
    // The finger's travel in this node's space (the view may be scaled).
    Vec2 delta = convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
    if (m_direction == ScrollViewDirection::VERTICAL) delta.x = 0;
    if (m_direction == ScrollViewDirection::HORIZONTAL) delta.y = 0;
    m_pendingMove += delta;

    Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    Vec2 cur = getContentOffset();
    Vec2 next = cur + delta;
    auto rubber = [&](float c, float n, float l, float h, float view) {
        if (!m_bounceable) return clampf(n, l, h);
        // Past an end the content lags behind the finger, up to a small overshoot.
        if (n > h && n > c) n = c + (n - c) * kResistance;
        if (n < l && n < c) n = c + (n - c) * kResistance;
        float over = view * kMaxOvershoot;
        return clampf(n, l - over, h + over);
    };
    // With a view 100 wide, the right limit 0 and the content at 0, a 10 point pull moves it 5,
    // and it can go no further than 20. Moving back towards the range is not slowed.
    next.x = rubber(cur.x, next.x, lo.x, hi.x, m_viewSize.width);
    next.y = rubber(cur.y, next.y, lo.y, hi.y, m_viewSize.height);
    moveContainerTo(next);
}

void ScrollView::onTouchEnded(Touch* touch, Event*) {
    if (!m_touching || touch->getID() != m_touchId) return;
    m_touching = false;
    if (!m_dragging) {
        onTap(touch->getLocation());
        return;
    }
    m_dragging = false;
    // Travel since the last frame counts too (the release arrives before that frame's update).
    float dt = Director::getInstance()->getDeltaTime();
    // Same smoothing as update(): 10 points pending at dt = 1/60 with a previous velocity of 100
    // gives 10 * 36 + 100 * 0.4 = 400 points per second. With nothing pending, the velocity from
    // the last update() stands.
    if (dt > 0 && m_pendingMove != Vec2())
        m_velocity = m_pendingMove * (kVelocitySmoothing / dt) + m_velocity * (1 - kVelocitySmoothing);
    m_pendingMove = Vec2();
    Vec2 offset = getContentOffset();
    Vec2 clamped = clampOffset(offset);
    // Content released past an end only returns to it; the release velocity is used just for
    // offsets within the range.
    if (clamped != offset) {
        startGlideTo(clamped, kBounceBackTime);
    } else if (m_velocity.length() > kStopSpeed) {
        m_decelerating = true;
    }
}

void ScrollView::onTouchCancelled(Touch* touch, Event*) {
    if (!m_touching || touch->getID() != m_touchId) return;
    m_touching = false;
    m_dragging = false;
    startGlideTo(clampOffset(getContentOffset()), kBounceBackTime);
}

void ScrollView::update(float dt) {
    if (dt <= 0) return;
    if (m_dragging) {
        // A frame without finger travel feeds in zero, so holding still before release shrinks the
        // velocity to 40% per frame and prevents a fling.
        Vec2 now = m_pendingMove * (1.0f / dt);
        m_velocity = now * kVelocitySmoothing + m_velocity * (1 - kVelocitySmoothing);
        m_pendingMove = Vec2();
        return;
    }
    if (m_decelerating) {
        Vec2 next = getContentOffset() + m_velocity * dt;
        Vec2 clamped = clampOffset(next);
        // Scaling the exponent by dt makes the slowdown independent of frame rate: a 1/30 s frame
        // keeps 0.92 squared, about 0.85, the same as two 1/60 s frames.
        m_velocity = m_velocity * std::pow(kDecelerationPerFrame, dt * 60);
        // Reaching an end stops the glide there: released content never rests past an end.
        if (clamped != next || m_velocity.length() < kStopSpeed) stopMotion();
        moveContainerTo(clamped);
        return;
    }
    if (m_animating) {
        m_glideTime += dt;
        float t = std::min(1.0f, m_glideTime / m_glideDuration);
        // Quadratic ease-out: halfway through the time, 75% of the distance is covered.
        float eased = 1 - (1 - t) * (1 - t);
        moveContainerTo(m_glideFrom + (m_glideTo - m_glideFrom) * eased);
        if (t >= 1) m_animating = false;
    }
}

void ScrollView::onEnter() {
    Layer::onEnter();
    // Here rather than in init: a cleanup on removal unschedules it.
    scheduleUpdate();
}

void ScrollView::onExit() {
    // A finger held when the view leaves never comes back to it.
    if (m_touching) {
        m_touching = false;
        m_dragging = false;
        // Snaps into range at once instead of starting a glide, since stopMotion() below would end
        // it.
        moveContainerTo(clampOffset(getContentOffset()));
    }
    stopMotion();
    Layer::onExit();
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity,
                       const Color3B& parentColor) {
    if (!m_clipping || !m_visible) {
        Layer::visit(renderer, parentTransform, parentOpacity, parentColor);
        return;
    }
    AffineTransform world = getNodeToParentTransform().concat(parentTransform);
    // The clip rectangle is passed in world space, so the node's own transform is combined with
    // the parent's first. The pop after the children are drawn keeps the clip from affecting later
    // nodes.
    renderer.pushClipRect(world.applyRect(Rect(0, 0, m_viewSize.width, m_viewSize.height)));
    Layer::visit(renderer, parentTransform, parentOpacity, parentColor);
    renderer.popClipRect();
}

}  // namespace bamboo
