#include "Screens/CGameOverlay.h"

#include "App/CConstants.h"
#include "Screens/CLayout.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Renderer.h"

bool CGameOverlay::initWithColour(const bamboo::Color4B& colour) {
    const bamboo::Size win = bamboo::Director::getInstance()->getWinSize();
    return bamboo::LayerColor::initWithColor(colour, win.width, win.height);
}

void CGameOverlay::slideIn() {
    const float drop = SLIDE_DISTANCE * CConstants::SCALE_Y;
    setPosition(0, -drop);
    runAction(bamboo::MoveBy::create(SLIDE_TIME, bamboo::Vec2(0, drop + CLayout::lengthY(CLayout::LIFT))));
}

bamboo::FiniteTimeAction* CGameOverlay::slideOutAction() {
    return bamboo::MoveBy::create(SLIDE_TIME, bamboo::Vec2(0, -SLIDE_DISTANCE * CConstants::SCALE_Y));
}

void CGameOverlay::draw(bamboo::Renderer& renderer, const bamboo::AffineTransform& world, uint8_t opacity,
                        const bamboo::Color3B& color) {
    const bamboo::Size& s = m_contentSize;
    const float bottom = -CLayout::lengthY(CLayout::LIFT);
    bamboo::Vec2 corners[4] = {world.apply({0, bottom}), world.apply({s.width, bottom}),
                               world.apply({0, s.height}), world.apply({s.width, s.height})};
    renderer.drawSolidQuad(corners, bamboo::Color4B(color, opacity));
}
