/*
 * Covers the window with a tint, a spinner and a caption, and ticks a timer meanwhile.
 * initWithColor builds the children and starts the timer, each tick passes through cfWaiting to
 * the virtual waitingProc, and finish stops the timer before detaching the layer.
 */
#include "Screens/CWaitingLayer.h"

#include "App/CConstants.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Renderer.h"
#include "bamboo/core/Sprite.h"

const float CWaitingLayer::WAITING_INTERVAL = 0.1f;
const float CWaitingLayer::SPIN_TIME = 2.0f;

namespace {
constexpr int Z_CONTENT = 301;
// Design heights of the spinner's and the caption's centres.
constexpr float SPINNER_Y = 580, CAPTION_Y = 400;
}  // namespace

CWaitingLayer* CWaitingLayer::create(const bamboo::Color4B& colour) {
    CWaitingLayer* p = new CWaitingLayer();
    if (p->initWithColor(colour)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

bool CWaitingLayer::initWithColor(const bamboo::Color4B& colour) {
    const bamboo::Size win = bamboo::Director::getInstance()->getWinSize();
    if (!bamboo::LayerColor::initWithColor(colour, win.width, win.height)) return false;
    // Converts design heights to window heights: a ratio of 0.5 would put the spinner at 290 and
    // the caption at 200.
    const float yScale = CConstants::SCALE_Y / CConstants::POSITION_SCALE;

    m_pSpinner = bamboo::Sprite::createWithSpriteFrameName("waiting_roteimage.png");
    // A single factor keeps the spinner's proportions as it turns, while the caption stretches
    // separately in x and y.
    m_pSpinner->setScale(CConstants::SCALE);
    m_pSpinner->setPosition(win.width / 2, SPINNER_Y * yScale);
    addChild(m_pSpinner, Z_CONTENT);
    m_pSpinner->runAction(bamboo::RepeatForever::create(bamboo::RotateBy::create(SPIN_TIME, 360)));

    m_pCaption = bamboo::Sprite::createWithSpriteFrameName("waiting_connecting.png");
    m_pCaption->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    m_pCaption->setPosition(win.width / 2, CAPTION_Y * yScale);
    addChild(m_pCaption, Z_CONTENT);

    schedule(schedule_selector(CWaitingLayer::cfWaiting), WAITING_INTERVAL);
    return true;
}

void CWaitingLayer::draw(bamboo::Renderer& renderer, const bamboo::AffineTransform& world, uint8_t opacity,
                         const bamboo::Color3B& color) {
    const bamboo::Size win = bamboo::Director::getInstance()->getWinSize();
    // The corners are window coordinates and `world` is left unused, so a parent's offset cannot
    // move the tint.
    bamboo::Vec2 corners[4] = {{0, 0}, {win.width, 0}, {0, win.height}, {win.width, win.height}};
    renderer.drawSolidQuad(corners, bamboo::Color4B(color, opacity));
}

void CWaitingLayer::cfWaiting(float dt) { waitingProc(dt); }

void CWaitingLayer::finish() {
    unschedule(schedule_selector(CWaitingLayer::cfWaiting));
    // Removal may destroy this object, so it has to be the last step.
    if (getParent()) removeFromParentAndCleanup(true);
}
