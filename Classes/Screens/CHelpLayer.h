#pragma once
// The help screen: three pages the player turns by swiping or with the arrows, and a return
// button that pops the screen. While pages move, the arrows and the return button are off.
#include <json/json.h>

#include "bamboo/core/Layer.h"

namespace bamboo {
class Menu;
class MenuItemImage;
class Scene;
class Sprite;
}  // namespace bamboo

class CHelpLayer : public bamboo::Layer {
public:
    BAMBOO_CREATE_FUNC(CHelpLayer);
    // A scene named "help" holding a new layer lifted like every screen's layer.
    static bamboo::Scene* scene();
    bool init() override;

    static constexpr int PAGE_COUNT = 3;
    // Seconds of an arrow's page move.
    static constexpr float ARROW_MOVE_TIME = 0.5f;

    void leftArrowCallback(bamboo::Ref* sender);
    void rightArrowCallback(bamboo::Ref* sender);
    // Pops the screen.
    void returnCallback(bamboo::Ref* sender);
    // The move of the page that ends on screen is over: the menu is on again.
    void actionFinishCallback();
    // Back returns as the return button does, and likewise not while pages move.
    void keyBackClicked() override;

    bool onTouchBegan(bamboo::Touch* touch, bamboo::Event* event) override;
    void onTouchMoved(bamboo::Touch* touch, bamboo::Event* event) override;
    void onTouchEnded(bamboo::Touch* touch, bamboo::Event* event) override;
    void onTouchCancelled(bamboo::Touch* touch, bamboo::Event* event) override;

    // The page shown, 1 to 3.
    int getCurPage() const { return m_iCurPage; }
    // Pages are moving (the menu is off).
    bool isMoving() const;
    bamboo::Sprite* getPage(int page) const {
        return page >= 1 && page <= PAGE_COUNT ? m_pPage[page - 1] : nullptr;
    }
    bamboo::Menu* getMenu() const { return m_pMenu; }
    bamboo::MenuItemImage* getLeftArrow() const { return m_pLeftArrow; }
    bamboo::MenuItemImage* getRightArrow() const { return m_pRightArrow; }

    // On the help screen, "help_page" (the page shown) and "help_moving" (pages in motion).
    static void addSummaryMembers(const bamboo::Scene* scene, Json::Value& summary);

    // Seconds a released swipe of `d` takes to finish on a screen `width` wide: a counted swipe
    // (|d| > width / 3) goes on for (width - |d|) / (2 width), any other drag snaps back in
    // |d| / (2 width). Whether it counts also needs a page in its direction.
    static float swipeDuration(float d, float width, bool counted);

protected:
    CHelpLayer() = default;
    // x of `page` at rest when `shown` is on screen.
    float restX(int page, int shown) const;
    void setArrowsFor(int page);
    // Arrows set for `page`, menu off, every page moves to its rest place for `page` in
    // `seconds`; the menu comes back on when the page that ends on screen arrives.
    void moveTo(int page, float seconds);
    void endSwipe(float touchX);

    bamboo::Sprite* m_pPage[PAGE_COUNT] = {nullptr, nullptr, nullptr};
    int m_iCurPage = 1;
    bamboo::Size m_size;
    bamboo::Menu* m_pMenu = nullptr;
    bamboo::MenuItemImage* m_pRightArrow = nullptr;
    bamboo::MenuItemImage* m_pLeftArrow = nullptr;
    float m_fTouchBeginX = 0;
    float m_fDragX = 0;
    // The finger being followed, -1 when none.
    int m_iTouchId = -1;
};
