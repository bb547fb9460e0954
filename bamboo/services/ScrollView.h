#pragma once
// A window onto a larger container node that the finger drags. While dragging, the content may
// go past its ends by a little (with resistance); after release it glides to a stop and never
// rests past an end. All motion is driven by the frame step. Drawing is clipped to the view.
#include "bamboo/core/Layer.h"
#include "bamboo/core/Menu.h"

namespace bamboo {

class ScrollView;

enum class ScrollViewDirection { HORIZONTAL, VERTICAL, BOTH };

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // After every change of the content offset.
    virtual void scrollViewDidScroll(ScrollView* view) {}
    // Zooming is not offered; kept for delegates written against the usual interface.
    virtual void scrollViewDidZoom(ScrollView* view) {}
};

class ScrollView : public Layer, public TouchClipper {
public:
    // A finger that travels more than this many points is dragging, not tapping.
    static constexpr float DRAG_THRESHOLD = 12;

    // container may be null (an empty node is made); it is added as the only child.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    bool initWithViewSize(const Size& viewSize, Node* container);
    ~ScrollView() override;

    // The visible window, in this node's coordinates from its origin (bottom-left).
    void setViewSize(const Size& size);
    const Size& getViewSize() const { return m_viewSize; }
    Node* getContainer() const { return m_container; }
    // The scrollable extent; re-clamps the offset.
    void setContainerSize(const Size& size);
    const Size& getContainerSize() const;
    void setDirection(ScrollViewDirection d) { m_direction = d; }
    ScrollViewDirection getDirection() const { return m_direction; }
    void setDelegate(ScrollViewDelegate* d) { m_delegate = d; }
    ScrollViewDelegate* getDelegate() const { return m_delegate; }
    // Whether dragging may pull the content past its ends.
    void setBounceable(bool b) { m_bounceable = b; }
    bool isBounceable() const { return m_bounceable; }
    void setClippingToBounds(bool clip) { m_clipping = clip; }
    bool isClippingToBounds() const { return m_clipping; }

    // The container's position. Unanimated offsets are clamped to the allowed range; animated
    // ones glide there within a fraction of a second.
    void setContentOffset(const Vec2& offset, bool animated = false);
    const Vec2& getContentOffset() const;
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    bool isDragging() const { return m_dragging; }
    // Gliding after release or moving to an animated offset.
    bool isMoving() const { return m_decelerating || m_animating; }

    bool isWorldPointVisible(const Vec2& world) const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity,
               const Color3B& parentColor) override;

protected:
    ScrollView() = default;
    // Called after every offset change; subclasses refresh what is shown.
    virtual void onScroll();
    // A touch that ended without dragging, at the given world point.
    virtual void onTap(const Vec2& world) {}
    // Moves the container without clamping (rubber band while dragging).
    void moveContainerTo(const Vec2& offset);
    Vec2 clampOffset(const Vec2& offset) const;
    void stopMotion();
    void startGlideTo(const Vec2& target, float duration);
    bool reachableAt(const Vec2& world) const;

    Size m_viewSize;
    Node* m_container = nullptr;
    ScrollViewDirection m_direction = ScrollViewDirection::BOTH;
    ScrollViewDelegate* m_delegate = nullptr;
    bool m_bounceable = true;
    bool m_clipping = true;
    // Short content rests at the top of the view instead of the bottom.
    bool m_shortContentAtTop = false;

    int m_touchId = -1;
    bool m_touching = false;
    bool m_dragging = false;
    Vec2 m_pendingMove;  // finger travel since the last frame, for the release velocity
    Vec2 m_velocity;     // points per second
    bool m_decelerating = false;
    bool m_animating = false;
    Vec2 m_glideFrom, m_glideTo;
    float m_glideTime = 0, m_glideDuration = 0;
};

}  // namespace bamboo
