/*
 * Layers cover the window by default and connect themselves to the touch and keypad dispatchers;
 * LayerColor adds a filled rectangle. The enabled flags, priority and swallowing are remembered at
 * all times, but setters reach a dispatcher only while the layer is running. onEnter() registers
 * according to the flags and onExit() unregisters without clearing them, so a layer that enters
 * again gets its input back.
 */
#include "bamboo/core/Layer.h"

#include "bamboo/core/Director.h"
#include "bamboo/core/Renderer.h"

namespace bamboo {

Layer* Layer::create() {
    auto* l = new Layer();
    if (l->init()) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

// The window size is read once here, so the Director must be usable before a layer is created.
bool Layer::init() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

Layer::~Layer() {
    // A dispatcher entry must not outlive the layer. The null check covers layers destroyed when
    // no Director is left.
    if (Director* d = Director::getInstanceIfAlive()) {
        d->getTouchDispatcher()->removeDelegate(this);
        d->getKeypadDispatcher()->removeDelegate(this);
    }
}

// Also runs for a layer that is already registered, when its priority or swallowing changes, so
// addTargetedDelegate() has to cope with repeats.
void Layer::registerWithTouchDispatcher() {
    Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(this, m_touchPriority, m_swallows);
}

void Layer::setTouchEnabled(bool enabled) {
    if (m_touchEnabled == enabled) return;
    m_touchEnabled = enabled;
    // Before onEnter() storing the flag is enough; registering here would deliver touches to a
    // layer that is not on stage.
    if (!m_running) return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        Director::getInstance()->getTouchDispatcher()->removeDelegate(this);
}

void Layer::setTouchPriority(int priority) {
    m_touchPriority = priority;
    if (m_running && m_touchEnabled) registerWithTouchDispatcher();
}

void Layer::setSwallowsTouches(bool swallows) {
    m_swallows = swallows;
    if (m_running && m_touchEnabled) registerWithTouchDispatcher();
}

void Layer::setKeypadEnabled(bool enabled) {
    if (m_keypadEnabled == enabled) return;
    m_keypadEnabled = enabled;
    if (!m_running) return;
    if (enabled)
        Director::getInstance()->getKeypadDispatcher()->addDelegate(this);
    else
        Director::getInstance()->getKeypadDispatcher()->removeDelegate(this);
}

void Layer::onEnter() {
    if (m_touchEnabled) registerWithTouchDispatcher();
    if (m_keypadEnabled) Director::getInstance()->getKeypadDispatcher()->addDelegate(this);
    Node::onEnter();
}

void Layer::onExit() {
    // Removal ignores the flags, so it also runs for a layer that never registered.
    Director::getInstance()->getTouchDispatcher()->removeDelegate(this);
    Director::getInstance()->getKeypadDispatcher()->removeDelegate(this);
    Node::onExit();
}

bool Layer::onKeyBack() {
    // False means the key was not used: keyBackClicked() does not run for a hidden layer or one
    // with the keypad off.
    if (!m_keypadEnabled || !m_visible) return false;
    keyBackClicked();
    return true;
}

bool Layer::onKeyMenu() {
    if (!m_keypadEnabled) return false;
    keyMenuClicked();
    return true;
}

LayerColor* LayerColor::create() { return create(Color4B(0, 0, 0, 0)); }

LayerColor* LayerColor::create(const Color4B& color) {
    Size s = Director::getInstance()->getWinSize();
    return create(color, s.width, s.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* l = new LayerColor();
    if (l->initWithColor(color, width, height)) {
        l->autorelease();
        return l;
    }
    delete l;
    return nullptr;
}

// Layer::init() sets the window size, so the requested size has to come after it. The colour's
// alpha becomes the node's opacity.
bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    setContentSize(Size(width, height));
    return true;
}

// Uses the colour and opacity passed in, not the layer's own. The corners go bottom-left,
// bottom-right, top-left, top-right.
void LayerColor::draw(Renderer& renderer, const AffineTransform& world, uint8_t opacity,
                      const Color3B& color) {
    const Size& s = m_contentSize;
    Vec2 corners[4] = {world.apply({0, 0}), world.apply({s.width, 0}), world.apply({0, s.height}),
                       world.apply({s.width, s.height})};
    renderer.drawSolidQuad(corners, Color4B(color, opacity));
}

}  // namespace bamboo
