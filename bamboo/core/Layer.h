#pragma once
// A full-screen node that can take touches and the Back key. Touches and keys are registered
// with the director's dispatchers only while the layer is running and switched on.
#include "bamboo/core/Node.h"
#include "bamboo/core/TouchDispatcher.h"

namespace bamboo {

class Layer : public Node, public TouchDelegate, public KeypadDelegate {
public:
    static Layer* create();
    bool init() override;
    ~Layer() override;

    // Touches on/off; priority lower = earlier; a swallowing layer hides claimed touches.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return m_touchEnabled; }
    void setTouchPriority(int priority);
    int getTouchPriority() const { return m_touchPriority; }
    void setSwallowsTouches(bool swallows);
    bool isSwallowsTouches() const { return m_swallows; }
    // Back key on/off; keyBackClicked() is called when on.
    virtual void setKeypadEnabled(bool enabled);
    bool isKeypadEnabled() const { return m_keypadEnabled; }
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}

    void onEnter() override;
    void onExit() override;
    Node* touchDelegateNode() override { return this; }
    bool onKeyBack() override;
    bool onKeyMenu() override;

protected:
    Layer() = default;
    // Registers this layer as a touch handler; subclasses may choose another priority.
    virtual void registerWithTouchDispatcher();

    bool m_touchEnabled = false;
    int m_touchPriority = 0;
    bool m_swallows = true;
    bool m_keypadEnabled = false;
};

// A layer filled with one colour (with opacity).
class LayerColor : public Layer {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color, float width, float height);
    void draw(Renderer& renderer, const AffineTransform& world, uint8_t opacity,
              const Color3B& color) override;

protected:
    LayerColor() = default;
};

}  // namespace bamboo
