/*
 * Stacks fixed images into a still screen with one return button; the button and the Back key both
 * end in returnCallback, which uncovers the scene below.
 */
#include "Screens/CAboutLayer.h"

#include "Screens/CLayout.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Scene.h"

bamboo::Scene* CAboutLayer::scene() { return CLayout::liftedScene("about", CAboutLayer::create()); }

bool CAboutLayer::init() {
    if (!bamboo::Layer::init()) return false;
    const float half = CLayout::halfWidth();
    const bamboo::Vec2 midBottom(0.5f, 0), bottomLeft(0, 0);
    // liftedScene raises the whole layer, so the backdrop is placed LIFT lower to begin at the
    // scene's bottom edge.
    CLayout::addSprite(this, "helpabout_back.jpg", bottomLeft, 0, -CLayout::LIFT, -1);
    CLayout::addSprite(this, "challenge_lable_back.png", bottomLeft, 0, 680, 0);
    CLayout::addSprite(this, "about_title.png", midBottom, half, 764, 301);
    CLayout::addSprite(this, "helpabout_info_back.png", midBottom, half, 74, -1);
    CLayout::addSprite(this, "about_info.png", midBottom, half, 120, 301);
    bamboo::MenuItemImage* back =
        CLayout::button("coin_return.png", "coin_return_s.png", this,
                        menu_selector(CAboutLayer::returnCallback), bottomLeft, 10, 5);
    m_pMenu = bamboo::Menu::createWithItem(back);
    // With the menu at the origin, the button's position counts from the layer's own corner.
    m_pMenu->setPosition(0, 0);
    addChild(m_pMenu, 302);
    setKeypadEnabled(true);
    return true;
}

void CAboutLayer::returnCallback(bamboo::Ref*) { bamboo::Director::getInstance()->popScene(); }

void CAboutLayer::keyBackClicked() { returnCallback(nullptr); }
