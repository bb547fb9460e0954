/*
 * Dims the game behind an overlay and moves it with timed relative actions. slideIn parks the
 * layer below its resting place and tags the rise, so that finishSlideIn can find it and jump to
 * its end. Entering and leaving the scene switch the game's prop buttons off and on.
 */
#include "Screens/CGameOverlay.h"

#include "App/CConstants.h"
#include "Board/CGameLayer.h"
#include "Screens/CLayout.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/Renderer.h"

bool CGameOverlay::initWithColour(const bamboo::Color4B& colour) {
    const bamboo::Size win = bamboo::Director::getInstance()->getWinSize();
    return bamboo::LayerColor::initWithColor(colour, win.width, win.height);
}

namespace {
constexpr int TAG_SLIDE_IN = 1;
}  // namespace

void CGameOverlay::slideIn() {
    const float drop = SLIDE_DISTANCE * CConstants::SCALE_Y;
    setPosition(0, -drop);
    // The move is relative, so it covers the drop and the lift: at scale 1 it starts at -400,
    // travels 400 + 88 = 488 and rests at 88.
    bamboo::Action* rise =
        bamboo::MoveBy::create(SLIDE_TIME, bamboo::Vec2(0, drop + CLayout::lengthY(CLayout::LIFT)));
    rise->setTag(TAG_SLIDE_IN);
    runAction(rise);
}

void CGameOverlay::finishSlideIn() {
    // Without this check a call after the rise has ended would still reset the position.
    if (!getActionByTag(TAG_SLIDE_IN)) return;
    stopActionByTag(TAG_SLIDE_IN);
    setPosition(0, CLayout::lengthY(CLayout::LIFT));
}

bamboo::FiniteTimeAction* CGameOverlay::slideOutAction() {
    return bamboo::MoveBy::create(SLIDE_TIME, bamboo::Vec2(0, -SLIDE_DISTANCE * CConstants::SCALE_Y));
}

namespace {
// The prop buttons of the game this overlay covers; null when it covers none.
bamboo::Menu* propsMenuBelow(bamboo::Node* overlay) {
    // The game must share the overlay's parent; otherwise its buttons are left alone.
    CGameLayer* game = CGameLayer::currentGameLayer();
    return game && overlay->getParent() && game->getParent() == overlay->getParent() ? game->m_pPropsMenu
                                                                                     : nullptr;
}
}  // namespace

void CGameOverlay::onEnter() {
    bamboo::LayerColor::onEnter();
    if (bamboo::Menu* props = propsMenuBelow(this)) props->setEnabled(false);
}

void CGameOverlay::onExit() {
    if (bamboo::Menu* props = propsMenuBelow(this)) props->setEnabled(true);
    bamboo::LayerColor::onExit();
}

void CGameOverlay::draw(bamboo::Renderer& renderer, const bamboo::AffineTransform& world, uint8_t opacity,
                        const bamboo::Color3B& color) {
    const bamboo::Size& s = m_contentSize;
    const float bottom = -CLayout::lengthY(CLayout::LIFT);
    // Corner order is bottom-left, bottom-right, top-left, top-right.
    bamboo::Vec2 corners[4] = {world.apply({0, bottom}), world.apply({s.width, bottom}),
                               world.apply({0, s.height}), world.apply({s.width, s.height})};
    renderer.drawSolidQuad(corners, bamboo::Color4B(color, opacity));
}
