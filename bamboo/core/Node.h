#pragma once
// The scene-graph node: a transform (position, anchor, size, scale, rotation), visibility,
// opacity and colour (optionally cascading to children), children ordered by z-order and then
// by insertion, a tag, and convenience access to the director's scheduler and action manager.
#include <functional>
#include <string>
#include <vector>

#include "bamboo/base/Color.h"
#include "bamboo/base/Geometry.h"
#include "bamboo/core/Ref.h"

namespace bamboo {

class Action;
class Renderer;
class Scheduler;
class ActionManager;
class Touch;

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    // Second-phase construction; subclasses call their parent's init first.
    virtual bool init() { return true; }
    ~Node() override;

    // ---- transform ----
    void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return m_position; }
    void setPositionX(float x) { setPosition(x, m_position.y); }
    void setPositionY(float y) { setPosition(m_position.x, y); }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    // Normalised anchor: (0,0) bottom-left, (0.5,0.5) centre.
    virtual void setAnchorPoint(const Vec2& a);
    const Vec2& getAnchorPoint() const { return m_anchorPoint; }
    Vec2 getAnchorPointInPoints() const;
    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const { return m_contentSize; }
    void setScale(float s);
    void setScale(float sx, float sy);
    void setScaleX(float s);
    void setScaleY(float s);
    // The uniform scale; meaningful when x and y are equal.
    float getScale() const { return m_scaleX; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    // Degrees, clockwise positive (screen convention).
    void setRotation(float degrees);
    float getRotation() const { return m_rotation; }
    // When set, the anchor does not shift the node (scenes and layers sit at their position with
    // their bottom-left corner); scale and rotation still pivot about the anchor.
    void ignoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchor; }

    // Maps this node's coordinates to its parent's.
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    // The node's rectangle in its parent's coordinates.
    Rect getBoundingBox() const;

    // ---- appearance ----
    virtual void setVisible(bool v) { m_visible = v; }
    bool isVisible() const { return m_visible; }
    virtual void setOpacity(uint8_t o) { m_opacity = o; }
    uint8_t getOpacity() const { return m_opacity; }
    // Own opacity times every cascading ancestor's.
    uint8_t getDisplayedOpacity() const;
    virtual void setColor(const Color3B& c) { m_color = c; }
    const Color3B& getColor() const { return m_color; }
    Color3B getDisplayedColor() const;
    void setCascadeOpacityEnabled(bool e) { m_cascadeOpacity = e; }
    bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }
    void setCascadeColorEnabled(bool e) { m_cascadeColor = e; }
    bool isCascadeColorEnabled() const { return m_cascadeColor; }

    // ---- tree ----
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int zOrder);
    virtual void addChild(Node* child, int zOrder, int tag);
    // Removes a child; with cleanup its actions and timers stop for good.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int zOrder);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // Children in drawing order (z-order, then insertion).
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const { return m_children.size(); }
    Node* getParent() const { return m_parent; }
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return m_localZOrder; }
    int getZOrder() const { return m_localZOrder; }
    void setZOrder(int z) { setLocalZOrder(z); }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const std::string& getName() const { return m_name; }
    void setName(const std::string& n) { m_name = n; }
    // An optional retained object the node keeps for its owner.
    void setUserObject(Ref* obj);
    Ref* getUserObject() const { return m_userObject; }
    void setUserData(void* d) { m_userData = d; }
    void* getUserData() const { return m_userData; }

    // ---- lifecycle ----
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    // Stops actions and timers of this node and its descendants.
    virtual void cleanup();
    bool isRunning() const { return m_running; }

    // ---- actions ----
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActions();
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // ---- timers ----
    // Per-frame update(dt), lower priority first.
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt) {}
    void schedule(SEL_SCHEDULE selector) { schedule(selector, 0); }
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    bool isScheduled(SEL_SCHEDULE selector) const;
    // Function timers, named by key.
    void schedule(std::function<void(float)> fn, float interval, const std::string& key);
    void scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllSelectors();
    // Freezes (and resumes) this node's actions and timers; children are untouched.
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();
    void pause() { pauseSchedulerAndActions(); }
    void resume() { resumeSchedulerAndActions(); }

    Scheduler* getScheduler() const;
    ActionManager* getActionManager() const;

    // ---- drawing ----
    // Draws this node and its children: children with negative z first, then the node, then
    // the rest. parentTransform maps the parent's coordinates to the world.
    virtual void visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity,
                       const Color3B& parentColor);
    // Draws the node's own content with its world transform and displayed colour.
    virtual void draw(Renderer& renderer, const AffineTransform& worldTransform, uint8_t opacity,
                      const Color3B& color) {}
    // Position of this node in the last frame's drawing order (higher = drawn later).
    uint64_t getDrawOrder() const { return m_drawOrder; }

    // Number of Node objects alive; tests use it to find leaks.
    static int64_t liveNodes();

protected:
    Node();
    void sortChildrenIfNeeded() const;
    virtual void insertChild(Node* child, int z);

    Vec2 m_position;
    Vec2 m_anchorPoint;
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;
    bool m_ignoreAnchor = false;
    bool m_visible = true;
    uint8_t m_opacity = 255;
    Color3B m_color;
    bool m_cascadeOpacity = false;
    bool m_cascadeColor = false;

    mutable std::vector<Node*> m_children;
    mutable bool m_childrenDirty = false;
    Node* m_parent = nullptr;
    int m_localZOrder = 0;
    uint64_t m_orderOfArrival = 0;
    int m_tag = INVALID_TAG;
    std::string m_name;
    Ref* m_userObject = nullptr;
    void* m_userData = nullptr;
    bool m_running = false;
    uint64_t m_drawOrder = 0;
};

}  // namespace bamboo
