/*
 * Builds the settings overlay and carries out its buttons. The two switches start from the stored
 * settings, and each tap writes the new state back at once, the music switch also starting or
 * pausing the music. Help and about are pushed as scenes, so the overlay is still there when they
 * are popped. Leaving hands touch back to the main menu before the overlay removes itself.
 */
#include "Screens/CSettingLayer.h"

#include "App/CConstants.h"
#include "App/CMusicManage.h"
#include "Data/CSetting.h"
#include "Screens/CAboutLayer.h"
#include "Screens/CBackKey.h"
#include "Screens/CHelpLayer.h"
#include "Screens/CLayout.h"
#include "Screens/CMainMenu.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/MenuItemToggle.h"
#include "bamboo/core/Scene.h"

namespace {
// These are positions in the {open, close} list given to the toggle in makeSwitch(), so both must
// change together.
constexpr unsigned STATE_ON = 0, STATE_OFF = 1;

// A two-state switch: "setting_open.png" while on, "setting_close.png" while off.
// Both switches show the same pictures, so each is named after the caption beside it.
bamboo::MenuItemToggle* makeSwitch(const char* caption, bamboo::Ref* target, bamboo::SEL_MenuHandler selector,
                                   bool on, float x, float y) {
    bamboo::MenuItemImage* open =
        bamboo::MenuItemImage::create("setting_open.png", "setting_open.png", nullptr, nullptr);
    bamboo::MenuItemImage* close =
        bamboo::MenuItemImage::create("setting_close.png", "setting_close.png", nullptr, nullptr);
    bamboo::MenuItemToggle* toggle = bamboo::MenuItemToggle::create(target, selector, {open, close});
    toggle->setSelectedIndex(on ? STATE_ON : STATE_OFF);
    toggle->setAnchorPoint(bamboo::Vec2(0, 0));
    toggle->setScale(CConstants::SCALE);
    toggle->setPosition(CLayout::point(x, y));
    // The name comes from the caption because the pictures are the same for both switches and
    // could not tell them apart.
    toggle->setName(CLayout::buttonName(caption));
    return toggle;
}
}  // namespace

// The caller gets an autoreleased layer and must add it to a parent or retain it to keep it. A
// layer whose init failed was never autoreleased, so it is deleted directly.
CSettingLayer* CSettingLayer::create(const bamboo::Color4B& colour) {
    CSettingLayer* p = new CSettingLayer();
    if (p->initWithColour(colour)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

bool CSettingLayer::initWithColour(const bamboo::Color4B& colour) {
    const bamboo::Size size = bamboo::Director::getInstance()->getWinSize();
    // The window size is passed along so that the colour layer spans the window; if the base
    // fails, nothing else is built.
    if (!initWithColor(colour, size.width, size.height)) return false;
    const float half = CLayout::halfWidth();
    const bamboo::Vec2 midBottom(0.5f, 0), bottomLeft(0, 0);

    CLayout::addSprite(this, "setting_bg.png", midBottom, half, 0, 0);
    CLayout::addSprite(this, "setting_title.png", midBottom, half, 420, 0);
    CLayout::addSprite(this, "setting_music.png", midBottom, 250, 330, 0);
    CSetting* setting = CSetting::sharedSetting();
    // The toggle is kept in a member because its callback reads the chosen state from it, not from
    // the sender.
    m_pMusicToggle = makeSwitch("setting_music.png", this, menu_selector(CSettingLayer::musicCallback),
                                setting->getBgMusic(), 350, 325);
    CLayout::addSprite(this, "setting_sound.png", midBottom, 250, 220, 0);
    m_pSoundToggle = makeSwitch("setting_sound.png", this, menu_selector(CSettingLayer::soundCallback),
                                setting->getSoundEffect(), 350, 220);
    CLayout::addSprite(this, "setting_help.png", bottomLeft, 200, 115, 0);
    bamboo::MenuItemImage* help = CLayout::button(
        "help.png", "help_s.png", this, menu_selector(CSettingLayer::helpCallback), midBottom, 150, 104);
    CLayout::addSprite(this, "setting_about.png", bottomLeft, 200, 50, 0);
    bamboo::MenuItemImage* about = CLayout::button(
        "about.png", "about_s.png", this, menu_selector(CSettingLayer::aboutCallback), midBottom, 150, 28);
    bamboo::MenuItemImage* back =
        CLayout::button("coin_return.png", "coin_return_s.png", this,
                        menu_selector(CSettingLayer::returnCallback), bottomLeft, 420, 22);

    m_pMenu = bamboo::Menu::createWithArray({m_pMusicToggle, m_pSoundToggle, help, back, about});
    m_pMenu->setPosition(0, 0);
    addChild(m_pMenu, 0);
    // keyBackClicked() presses this item, so the Back key and a tap leave through the same
    // returnCallback().
    m_pBackItem = back;
    setKeypadEnabled(true);
    return true;
}

void CSettingLayer::keyBackClicked() { CBackKey::press(m_pBackItem); }

void CSettingLayer::musicCallback(bamboo::Ref*) {
    // The index read here is the state after the tap: STATE_ON means the player has just switched
    // the music on.
    if (m_pMusicToggle->getSelectedIndex() == STATE_ON) {
        CSetting::sharedSetting()->setBgMusic(true);
        CMusicManage::playMusic(0);
    } else {
        CSetting::sharedSetting()->setBgMusic(false);
        CMusicManage::pauseMusic();
    }
}

void CSettingLayer::soundCallback(bamboo::Ref*) {
    CSetting::sharedSetting()->setSoundEffect(m_pSoundToggle->getSelectedIndex() == STATE_ON);
}

void CSettingLayer::helpCallback(bamboo::Ref*) {
    // When no scene can be made, the tap does nothing and the overlay stays up.
    if (bamboo::Scene* scene = CHelpLayer::scene()) bamboo::Director::getInstance()->pushScene(scene);
}

void CSettingLayer::aboutCallback(bamboo::Ref*) {
    if (bamboo::Scene* scene = CAboutLayer::scene()) bamboo::Director::getInstance()->pushScene(scene);
}

void CSettingLayer::returnCallback(bamboo::Ref*) {
    // The parent must be asked before the removal, which detaches the overlay from it. Under a
    // parent other than CMainMenu the overlay simply goes away.
    if (CMainMenu* menu = dynamic_cast<CMainMenu*>(getParent())) menu->setMenuTouchEable(true);
    // Must stay last: the removal can destroy this layer.
    removeFromParentAndCleanup(true);
}

void CSettingLayer::draw(bamboo::Renderer& renderer, const bamboo::AffineTransform&, uint8_t opacity,
                         const bamboo::Color3B& color) {
    // The world transform is left unused, so the dimming does not move with the overlay. The
    // colour goes in opaque and the transparency is carried by `opacity` alone.
    CLayout::dimWindow(renderer, bamboo::Color4B(color, 255), opacity);
}
