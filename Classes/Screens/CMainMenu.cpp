/*
 * Builds the title screen and sends its buttons to the other screens. The classic and rank buttons
 * push a scene over the menu, the fight button hands its lobby to CScreenLinks::startOver(), and
 * the option button adds a layer on top. Fight and rank first need a stored user name; without one
 * they open a prompt whose OK leads to the name entry. The prompt and the entry are built once,
 * kept in members and shown again later. setMenuTouchEable() is the switch that stops the buttons
 * under an overlay.
 */
#include "Screens/CMainMenu.h"

#include "App/CAnimateFactory.h"
#include "App/CConstants.h"
#include "App/CHostBridge.h"
#include "App/CJSONParser.h"
#include "App/CMusicManage.h"
#include "App/SoundEffects.h"
#include "Data/CGameData.h"
#include "Fight/CFightModel.h"
#include "Screens/CClassicScene.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CLayout.h"
#include "Screens/CScreenLinks.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"

namespace {
constexpr int MUSIC_MENU = 0;
constexpr int FIRST_PLAY_COINS = 300;
constexpr float HELP_DELAY = 0.1f;
constexpr float GRASS_PAUSE = 1;
// The settings go over the menu at 302; the name prompt and the name entry share 303, above both.
constexpr int Z_BACKGROUND = -1, Z_DECORATION = 0, Z_CONTENT = 301, Z_OVERLAY = 302, Z_DIALOG = 303;
const bamboo::Vec2 BOTTOM_LEFT(0, 0), CENTRE(0.5f, 0.5f), BOTTOM_MIDDLE(0.5f, 0);
}  // namespace

// A failed init() deletes the object at once. On success the pool owns it, so the caller must add
// it to a parent or retain it.
CMainMenu* CMainMenu::create() {
    CMainMenu* p = new CMainMenu();
    if (p->init()) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

bamboo::Scene* CMainMenu::scene() {
    bamboo::Scene* scene = bamboo::Scene::create();
    CMainMenu* layer = CMainMenu::create();
    if (!scene || !layer) return nullptr;
    scene->setSceneName("main_menu");
    CLayout::lift(layer);
    scene->addChild(layer);
    return scene;
}

// Balances the two retain() calls in init(). The items are still null if init() stopped before
// making them, and the macro accepts that.
CMainMenu::~CMainMenu() {
    BB_SAFE_RELEASE_NULL(m_pFightItem);
    BB_SAFE_RELEASE_NULL(m_pRankItem);
}

bool CMainMenu::init() {
    if (!bamboo::Layer::init()) return false;
    CMusicManage::playMusic(MUSIC_MENU);
    setTouchEnabled(true);
    setKeypadEnabled(true);
    m_size = bamboo::Director::getInstance()->getWinSize();

    addChild(CLayout::sprite("helpabout_back.jpg", BOTTOM_LEFT, 0, -CLayout::LIFT), Z_BACKGROUND);
    addChild(CLayout::turningSun(), Z_DECORATION);
    addChild(CLayout::sprite("mainmenu_logo_back.png", BOTTOM_LEFT, 40, 520), Z_CONTENT);
    // The x is already a window coordinate, half the width, so spriteAt() is used and just the y
    // goes through the design scale.
    addChild(
        CLayout::spriteAt("logo.png", BOTTOM_MIDDLE, bamboo::Vec2(m_size.width / 2, CLayout::lengthY(560))),
        Z_CONTENT);
    addChild(CLayout::sprite("mainmenu_button_back.png", BOTTOM_LEFT, 300, 0), Z_DECORATION);

    bamboo::MenuItem* classic =
        CLayout::button("mainmenu_classic.png", "mainmenu_classic_s.png", this,
                        menu_selector(CMainMenu::classicModeCallback), CENTRE, 470, 460);
    m_pFightItem = CLayout::button("mainmenu_fight.png", "mainmenu_fight_s.png", this,
                                   menu_selector(CMainMenu::fightModeCallback), CENTRE, 465, 360);
    m_pRankItem = CLayout::button("mainmenu_rank.png", "mainmenu_rank_s.png", this,
                                  menu_selector(CMainMenu::rankCallback), CENTRE, 480, 264);
    // The menu holds these items as well. The extra reference keeps both pointers valid for the
    // getters until the destructor gives it back.
    m_pFightItem->retain();
    m_pRankItem->retain();
    bamboo::MenuItem* option = CLayout::button("mainmenu_option.png", "mainmenu_option_s.png", this,
                                               menu_selector(CMainMenu::optionCallback), CENTRE, 480, 175);
    m_pMenu = bamboo::Menu::createWithArray({classic, m_pFightItem, m_pRankItem, option});
    m_pMenu->setPosition(0, 0);
    addChild(m_pMenu, Z_CONTENT);

    addChild(CLayout::sprite("mainmenu_animal.png", BOTTOM_LEFT, 60, 60), Z_DECORATION);
    bamboo::Sprite* grass = bamboo::Sprite::create();
    grass->setAnchorPoint(BOTTOM_LEFT);
    grass->setPosition(0, 0);
    grass->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    addChild(grass, Z_DECORATION);
    // Without the animation the grass sprite stays in place with nothing running on it. Otherwise
    // the wave plays, rests for GRASS_PAUSE, and repeats.
    if (bamboo::ActionInterval* wave = CAnimateFactory::getAnimateByName("mainmenu_grass"))
        grass->runAction(bamboo::RepeatForever::create(
            bamboo::Sequence::create(wave, bamboo::DelayTime::create(GRASS_PAUSE))));

    CGameData* data = CGameData::sharedGameData();
    if (data->isFirstPlay()) {
        data->addCoin(FIRST_PLAY_COINS);
        // Saved in the same step, so the gift is given once per installation.
        data->endFirstPlay();
        // The layer is not in a scene yet while init() runs, so the push of the help screen waits
        // a moment until the menu can be beneath it.
        scheduleOnce(schedule_selector(CMainMenu::helpCallback), HELP_DELAY);
    }
    return true;
}

// MODE is set before the lobby is built, so the lobby can read it while it is being made. The
// analytics event comes last, so a lobby that could not be built is not counted.
void CMainMenu::classicModeCallback(bamboo::Ref* sender) {
    CMusicManage::playSoundEffect(SOUND_CLICK_CLASSIC);
    CConstants::MODE = 0;
    bamboo::Scene* lobby = CClassicScene::create();
    if (!lobby) return;
    CLayout::lift(lobby);
    bamboo::Director::getInstance()->pushScene(lobby);
    umengEvent(CConstants::UMENG_CLASSIC);
}

// The menu is switched off after the settings layer is added; if that layer cannot be made, the
// buttons keep working.
void CMainMenu::optionCallback(bamboo::Ref* sender) {
    bamboo::Layer* settings = CScreenLinks::newSettingsLayer(CLayout::dimColour());
    if (!settings) return;
    addChild(settings, Z_OVERLAY);
    setMenuTouchEable(false);
    umengEvent(CConstants::UMENG_OPTIONAL);
}

// An empty name ends the press at the prompt. Storing a name later does not carry on to the lobby,
// so the player presses the button again.
void CMainMenu::fightModeCallback(bamboo::Ref* sender) {
    if (CGameData::sharedGameData()->getUserName()[0] == '\0') {
        showInputNameDialog();
        return;
    }
    // A fresh lobby looks for a rival of its own.
    CFightModel::sharedFightModel()->reset();
    bamboo::Scene* lobby = CScreenLinks::newScene("versus_lobby");
    if (!lobby) return;
    CLayout::lift(lobby);
    CScreenLinks::startOver(lobby);
    umengEvent(CConstants::UMENG_NET);
}

// Has the same name condition as fightModeCallback(). The rank scene is pushed as it comes,
// without the lift the two lobbies get here.
void CMainMenu::rankCallback(bamboo::Ref* sender) {
    if (CGameData::sharedGameData()->getUserName()[0] == '\0') {
        showInputNameDialog();
        return;
    }
    bamboo::Scene* rank = CScreenLinks::newScene("rank");
    if (!rank) return;
    bamboo::Director::getInstance()->pushScene(rank);
    umengEvent(CConstants::UMENG_RANK);
}

void CMainMenu::setMenuTouchEable(bool on) {
    if (m_pMenu) m_pMenu->setEnabled(on);
}

// The menu goes off before the prompt shows, and both ways out of the prompt, dialogOkCallback()
// and dialogCloseCallback(), switch it on again.
void CMainMenu::showInputNameDialog() {
    // The prompt takes no touches itself; only its OK button answers meanwhile.
    setMenuTouchEable(false);
    if (m_pNameDialog) {
        m_pNameDialog->setVisible(true);
        return;
    }
    const std::string text = CJSONParser::sharedJSONParser()->getStrRes("needinputname");
    m_pNameDialog =
        CDialogLayer::newDialog("alertbg.png", text.c_str(), CLayout::ink(), CConstants::FONT_SIZE_DLG, this,
                                "btn_ok.png", "btn_ok_s.png", menu_selector(CMainMenu::dialogOkCallback));
    if (!m_pNameDialog) return;
    m_pNameDialog->setBackHandler(menu_selector(CMainMenu::dialogCloseCallback));
    m_pNameDialog->setPosition(CLayout::point(80, 400));
    addChild(m_pNameDialog, Z_DIALOG);
}

void CMainMenu::dialogCloseCallback(bamboo::Ref* sender) {
    if (m_pNameDialog) m_pNameDialog->setVisible(false);
    setMenuTouchEable(true);
}

// If the entry layer cannot be made, the prompt simply closes and the menu answers again; the next
// OK makes another attempt.
void CMainMenu::dialogOkCallback(bamboo::Ref* sender) {
    if (m_pNameDialog) m_pNameDialog->setVisible(false);
    // The name entry blocks nothing beneath it, and nothing else would switch the menu on.
    setMenuTouchEable(true);
    if (m_pInputName) {
        m_pInputName->setVisible(true);
        return;
    }
    m_pInputName = CScreenLinks::newNameInputLayer();
    if (m_pInputName) addChild(m_pInputName, Z_DIALOG);
}

// Runs once, from the timer set on the first play. A null scene leaves the player on the menu.
void CMainMenu::helpCallback(float dt) {
    if (bamboo::Scene* help = CScreenLinks::newScene("help"))
        bamboo::Director::getInstance()->pushScene(help);
}

void CMainMenu::umengEvent(const char* id) { CHostBridge::umengEvent(id); }

void CMainMenu::keyBackClicked() {
    // Must come before end(), which starts shutting the game down.
    CGameData::sharedGameData()->save();
    bamboo::Director::getInstance()->end();
}
