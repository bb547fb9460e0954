/*
 * Keeps the shown help page in the middle of the window and parks the others one window width to
 * its left or right. Arrow taps and released drags both end in moveTo, which sets the page, turns
 * the menu off and starts the slides; when the arriving page is in place, actionFinishCallback
 * turns the menu on again. The menu's enabled state doubles as the record of motion: isMoving
 * reads it, and new touches and the Back key are refused while it is off. One finger at a time is
 * followed, from onTouchBegan to endSwipe.
 */
#include "Screens/CHelpLayer.h"

#include <cmath>
#include <string>

#include "Screens/CLayout.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/Touch.h"

namespace {
constexpr float PAGE_Y = 84;
// Tags of the page moves, so a new move replaces one still running.
constexpr int MOVE_TAG = 0x4e1b;
}  // namespace

bamboo::Scene* CHelpLayer::scene() { return CLayout::liftedScene("help", CHelpLayer::create()); }

bool CHelpLayer::init() {
    if (!bamboo::Layer::init()) return false;
    m_size = bamboo::Director::getInstance()->getWinSize();
    m_iCurPage = 1;
    const float half = CLayout::halfWidth();
    const bamboo::Vec2 midBottom(0.5f, 0), bottomLeft(0, 0);
    CLayout::addSprite(this, "helpabout_back.jpg", bottomLeft, 0, -CLayout::LIFT, -1);
    CLayout::addSprite(this, "challenge_lable_back.png", bottomLeft, 0, 680, 0);
    CLayout::addSprite(this, "help_title.png", midBottom, half, 764, 301);
    CLayout::addSprite(this, "helpabout_info_back.png", midBottom, half, 74, -1);
    for (int p = 1; p <= PAGE_COUNT; ++p) {
        m_pPage[p - 1] =
            CLayout::addSprite(this, "help_info_" + std::to_string(p) + ".png", midBottom, 0, PAGE_Y, 301);
        // The resting x comes from the window width, not from a design point, so it replaces the 0
        // given above. m_size must be set before this.
        m_pPage[p - 1]->setPositionX(restX(p, 1));
    }
    m_pLeftArrow = CLayout::button("arrow_left.png", "arrow_left_s.png", this,
                                   menu_selector(CHelpLayer::leftArrowCallback), bottomLeft, 10, 344);
    m_pRightArrow = CLayout::button("arrow_right.png", "arrow_right_s.png", this,
                                    menu_selector(CHelpLayer::rightArrowCallback), bottomLeft, 550, 344);
    bamboo::MenuItemImage* back =
        CLayout::button("coin_return.png", "coin_return_s.png", this,
                        menu_selector(CHelpLayer::returnCallback), bottomLeft, 10, 5);
    m_pMenu = bamboo::Menu::createWithArray({m_pLeftArrow, m_pRightArrow, back});
    m_pMenu->setPosition(0, 0);
    addChild(m_pMenu, 302);
    setArrowsFor(1);

    setTouchPriority(0);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

// Reports the first help layer among the scene's direct children; on a scene without one the
// summary is left untouched.
void CHelpLayer::addSummaryMembers(const bamboo::Scene* scene, Json::Value& summary) {
    if (!scene) return;
    for (const bamboo::Node* child : scene->getChildren())
        if (const CHelpLayer* help = dynamic_cast<const CHelpLayer*>(child)) {
            summary["help_page"] = help->getCurPage();
            summary["help_moving"] = help->isMoving();
            return;
        }
}

// With a width of 640 and page 2 shown, pages 1, 2 and 3 rest at -320, 320 and 960. With page 1
// shown, pages 2 and 3 both wait at 960.
float CHelpLayer::restX(int page, int shown) const {
    const float w = m_size.width;
    if (page < shown) return -w / 2;
    if (page > shown) return 3 * w / 2;
    return w / 2;
}

bool CHelpLayer::isMoving() const { return m_pMenu && !m_pMenu->isEnabled(); }

void CHelpLayer::setArrowsFor(int page) {
    m_pLeftArrow->setVisible(page > 1);
    m_pRightArrow->setVisible(page < PAGE_COUNT);
}

float CHelpLayer::swipeDuration(float d, float width, bool counted) {
    if (width <= 0) return 0;
    const float a = std::fabs(d);
    return counted ? (width - a) / (2 * width) : a / (2 * width);
}

void CHelpLayer::moveTo(int page, float seconds) {
    setArrowsFor(page);
    m_pMenu->setEnabled(false);
    m_iCurPage = page;
    // A drag longer than the window is wide makes the counted duration negative.
    if (seconds < 0) seconds = 0;
    for (int p = 1; p <= PAGE_COUNT; ++p) {
        bamboo::Sprite* s = m_pPage[p - 1];
        // Stopping the old move also drops its finish callback, so the menu cannot come back on
        // before the new move ends.
        s->stopActionByTag(MOVE_TAG);
        bamboo::FiniteTimeAction* move =
            bamboo::MoveTo::create(seconds, bamboo::Vec2(restX(p, page), s->getPositionY()));
        bamboo::Action* action = move;
        // Just the arriving page carries the callback, so the menu is turned on once per move.
        if (p == page)
            action = bamboo::Sequence::create(
                move, bamboo::CallFunc::create(this, callfunc_selector(CHelpLayer::actionFinishCallback)));
        action->setTag(MOVE_TAG);
        s->runAction(action);
    }
}

void CHelpLayer::leftArrowCallback(bamboo::Ref*) {
    // On page 1 this settles the pages where they belong in no time instead of leaving the range.
    moveTo(m_iCurPage > 1 ? m_iCurPage - 1 : m_iCurPage, m_iCurPage > 1 ? ARROW_MOVE_TIME : 0);
}

void CHelpLayer::rightArrowCallback(bamboo::Ref*) {
    moveTo(m_iCurPage < PAGE_COUNT ? m_iCurPage + 1 : m_iCurPage,
           m_iCurPage < PAGE_COUNT ? ARROW_MOVE_TIME : 0);
}

void CHelpLayer::returnCallback(bamboo::Ref*) { bamboo::Director::getInstance()->popScene(); }

void CHelpLayer::actionFinishCallback() { m_pMenu->setEnabled(true); }

void CHelpLayer::keyBackClicked() {
    if (!isMoving()) returnCallback(nullptr);
}

bool CHelpLayer::onTouchBegan(bamboo::Touch* touch, bamboo::Event*) {
    // A finger landing on moving pages would fight their move; it waits for them to rest.
    if (m_iTouchId >= 0 || isMoving()) return false;
    // From here until endSwipe resets it, a second finger is refused.
    m_iTouchId = touch->getID();
    m_fTouchBeginX = touch->getLocation().x;
    m_fDragX = 0;
    return true;
}

void CHelpLayer::onTouchMoved(bamboo::Touch* touch, bamboo::Event*) {
    if (touch->getID() != m_iTouchId) return;
    // The offset is measured from where the finger landed and added to the resting x, so steps do
    // not accumulate.
    m_fDragX = touch->getLocation().x - m_fTouchBeginX;
    // Only the current page and its neighbours follow the finger.
    for (int p = m_iCurPage - 1; p <= m_iCurPage + 1; ++p)
        if (p >= 1 && p <= PAGE_COUNT) m_pPage[p - 1]->setPositionX(restX(p, m_iCurPage) + m_fDragX);
}

void CHelpLayer::onTouchEnded(bamboo::Touch* touch, bamboo::Event*) {
    if (touch->getID() != m_iTouchId) return;
    endSwipe(touch->getLocation().x);
}

void CHelpLayer::onTouchCancelled(bamboo::Touch* touch, bamboo::Event*) {
    if (touch->getID() != m_iTouchId) return;
    // A lost finger never turns the page.
    endSwipe(m_fTouchBeginX);
}

void CHelpLayer::endSwipe(float touchX) {
    m_iTouchId = -1;
    const float d = touchX - m_fTouchBeginX;
    const float w = m_size.width;
    // A leftward drag (negative d) brings the next page. No movement at all picks the previous
    // page here, but fails the distance test below.
    const int target = d < 0 ? m_iCurPage + 1 : m_iCurPage - 1;
    // At width 640 the drag must exceed about 213. A drag of -300 on page 2 turns to page 3; on
    // page 3 the target would be 4, so the page snaps back in about 0.23 seconds.
    const bool counted = std::fabs(d) > w / 3 && target >= 1 && target <= PAGE_COUNT;
    moveTo(counted ? target : m_iCurPage, swipeDuration(d, w, counted));
    m_fDragX = 0;
}
