/*
 * Builds the lobby where the four classic props are picked and paid for, and handles its buttons.
 * init() lays out the art, the prop slots and the coin and cost numbers, and gathers the buttons
 * into one menu, m_pMenu, which is switched off whenever the screen is being left. Starting a game
 * takes m_iCost from the coins and adds the picked props to the saved counts before the game scene
 * is opened. The rank button needs a user name: without one it leads through a prompt to the name
 * entry, and both are hidden after use and shown again later.
 */
#include "Screens/CClassicScene.h"

#include <string>

#include "App/CConstants.h"
#include "App/CJSONParser.h"
#include "App/CMusicManage.h"
#include "App/SoundEffects.h"
#include "Board/CGameScene.h"
#include "Data/CGameData.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CLayout.h"
#include "Screens/CMainMenu.h"
#include "Screens/CScreenLinks.h"
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/MenuItemToggle.h"
#include "bamboo/core/Sprite.h"

namespace {
constexpr float GETCOIN_SCALE = 0.8f;
// Dialogs have the highest z, so the prompt and the name entry lie over the buttons and labels at
// Z_CONTENT.
constexpr int Z_BACKGROUND = -1, Z_DECORATION = 0, Z_CONTENT = 301, Z_DIALOG = 303;
const bamboo::Vec2 BOTTOM_LEFT(0, 0), BOTTOM_MIDDLE(0.5f, 0), LEFT_MIDDLE(0, 0.5f);

// One row of the prop table: the slot's two images, its x in design units and its description key.
// descrKey points at the constant, so the key is read when a prop is pressed and not while the
// table is being initialised.
struct PropSlot {
    const char* off;
    const char* on;
    float x;
    const char* const* descrKey;
};
// By prop index: storm, rocket, key, wand.
const PropSlot SLOTS[CClassicScene::PROPS] = {
    {"props_strom.png", "props_strom_s.png", 115, &CConstants::KEY_ITEM_STROMDESCR},
    {"props_rocket.png", "props_rocket_s.png", 255, &CConstants::KEY_ITEM_ROCKETDESCR},
    {"props_key.png", "props_key_s.png", 395, &CConstants::KEY_ITEM_KEYDESCR},
    {"props_wand.png", "props_wand_s.png", 535, &CConstants::KEY_ITEM_WANDDESCR},
};

std::string text(const char* key) { return CJSONParser::sharedJSONParser()->getStrRes(key); }
}  // namespace

// The scene goes to the autorelease pool only once init() has succeeded; before that nothing else
// owns it, so a failed one is deleted directly.
CClassicScene* CClassicScene::create() {
    CClassicScene* p = new CClassicScene();
    if (p->init()) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

// Gives back the reference init() takes on the rank button.
CClassicScene::~CClassicScene() { BB_SAFE_RELEASE_NULL(m_pRankItem); }

bool CClassicScene::init() {
    if (!bamboo::Scene::init()) return false;
    setSceneName("classic_lobby");
    m_size = bamboo::Director::getInstance()->getWinSize();
    const float half = m_size.width / 2;
    // at() converts both design coordinates. atHalf() converts only y and takes x from the real
    // window width, so centred pieces stay centred whatever the horizontal scale.
    auto at = [](float x, float y) { return CLayout::point(x, y); };
    auto atHalf = [half](float y) { return bamboo::Vec2(half, CLayout::lengthY(y)); };

    // The caller lifts the whole scene, so the background is set down by LIFT to cancel that.
    addChild(CLayout::sprite("helpabout_back.jpg", BOTTOM_LEFT, 0, -CLayout::LIFT), Z_BACKGROUND);
    addChild(CLayout::turningSun(), Z_DECORATION);
    addChild(CLayout::spriteAt("challenge_waiting_label_back.png", BOTTOM_MIDDLE, atHalf(710)), Z_CONTENT);
    addChild(CLayout::spriteAt("classic_title.png", BOTTOM_MIDDLE, atHalf(750)), Z_CONTENT);
    addChild(CLayout::spriteAt("props_background.png", BOTTOM_MIDDLE, atHalf(235)), Z_DECORATION);
    m_pDescrBg = CLayout::spriteAt("props_descr_background.png", BOTTOM_MIDDLE, atHalf(410));
    addChild(m_pDescrBg, Z_CONTENT);
    addChild(createDescription(410), Z_CONTENT);

    std::vector<bamboo::MenuItem*> items;
    // The order must match SLOTS: the loop pairs handlers[i] with SLOTS[i], and i is also the prop
    // index used for the toggles and the saved counts.
    const bamboo::SEL_MenuHandler handlers[PROPS] = {
        menu_selector(CClassicScene::stromCallback), menu_selector(CClassicScene::rocketCallback),
        menu_selector(CClassicScene::keyCallback), menu_selector(CClassicScene::wandCallback)};
    for (int i = 0; i < PROPS; ++i) {
        const PropSlot& slot = SLOTS[i];
        items.push_back(addPropSlot(this, i, slot.off, slot.on, handlers[i], slot.x, 545));
    }
    // Has to follow the loop, since it reads the price label of slot 0.
    m_normalColour = m_pPriceLabel[0]->getColor();

    CGameData* data = CGameData::sharedGameData();
    bamboo::Sprite* coinBar = CLayout::sprite("coin_background.png", BOTTOM_LEFT, 80, 295);
    addChild(coinBar, Z_DECORATION);
    addChild(CLayout::sprite("coin_icon.png", BOTTOM_LEFT, 84, 300), Z_CONTENT);
    // The numbers sit in the middle of their bars, whatever the font's line height.
    const float barHalf = coinBar->getContentSize().height * CConstants::SCALE_Y / 2;
    m_pCoinLabel = numberLabel(data->getCoin(), LEFT_MIDDLE, at(200, 295) + bamboo::Vec2(0, barHalf));
    addChild(m_pCoinLabel, Z_CONTENT);
    addChild(CLayout::sprite("coin_background.png", BOTTOM_LEFT, 80, 350), Z_DECORATION);
    addChild(CLayout::sprite("coin_cost.png", BOTTOM_LEFT, 95, 357), Z_CONTENT);
    m_pCostLabel = numberLabel(0, LEFT_MIDDLE, at(200, 350) + bamboo::Vec2(0, barHalf));
    addChild(m_pCostLabel, Z_CONTENT);

    bamboo::MenuItem* getCoin =
        CLayout::button("coin_getcoin.png", "coin_getcoin_s.png", this,
                        menu_selector(CClassicScene::getCoinCallback), BOTTOM_LEFT, 375, 295);
    // The reduction multiplies the screen's own factors: at a SCALE_X of 1.5 the button is drawn
    // at 1.2.
    getCoin->setScale(GETCOIN_SCALE * CConstants::SCALE_X, GETCOIN_SCALE * CConstants::SCALE_Y);
    bamboo::MenuItem* back =
        CLayout::button("coin_return.png", "coin_return_s.png", this,
                        menu_selector(CClassicScene::returnCallback), BOTTOM_LEFT, 10, 10);
    bamboo::MenuItem* start =
        CLayout::button("classic_startgame.png", "classic_startgame_s.png", this,
                        menu_selector(CClassicScene::startGameCallback), BOTTOM_MIDDLE, 0, 142);
    // Created at x 0 and then moved to the real middle of the window; with its bottom-middle
    // anchor that centres it.
    start->setPositionX(half);
    m_pRankItem = CLayout::button("btn_rank.png", "btn_rank_s.png", this,
                                  menu_selector(CClassicScene::rankCallback), BOTTOM_LEFT, 384, 10);
    // A reference of the scene's own beside the menu's, so the pointer stays valid until the
    // destructor releases it.
    m_pRankItem->retain();
    items.push_back(getCoin);
    items.push_back(back);
    m_pBackItem = back;
    items.push_back(start);
    items.push_back(m_pRankItem);
    m_pMenu = bamboo::Menu::createWithArray(items);
    // With the menu at the origin, the positions given to the buttons are positions on the scene.
    m_pMenu->setPosition(0, 0);
    addChild(m_pMenu, Z_CONTENT);

    // Shares the background's z, so it lies behind the decoration and the content.
    addChild(CLayout::sprite("panda_head.png", BOTTOM_LEFT, 480, 30), Z_BACKGROUND);
    return true;
}

void CClassicScene::stromCallback(bamboo::Ref* sender) { propCallback(0, *SLOTS[0].descrKey); }
void CClassicScene::rocketCallback(bamboo::Ref* sender) { propCallback(1, *SLOTS[1].descrKey); }
void CClassicScene::keyCallback(bamboo::Ref* sender) { propCallback(2, *SLOTS[2].descrKey); }
void CClassicScene::wandCallback(bamboo::Ref* sender) { propCallback(3, *SLOTS[3].descrKey); }

// Each picked prop adds one to its count: with toggles 1 and 3 at index 1, the rocket and the wand
// go up by one and the others stay as they are.
void CClassicScene::startGameCallback(bamboo::Ref* sender) {
    CGameData* data = CGameData::sharedGameData();
    data->subCoin(m_iCost);
    for (int i = 0; i < PROPS; ++i)
        if (m_pToggle[i]->getSelectedIndex() == 1) data->setPropsNum(i, data->getPropsNum(i) + 1);
    CMusicManage::playSoundEffect(SOUND_CLICK_CLASSIC);
    CConstants::MODE = 0;
    // The menu below is not kept: quitting a game builds a new one.
    CScreenLinks::startOver(CGameScene::create());
    // Once only, whatever else the press might reach before the scene changes.
    m_pMenu->setEnabled(false);
}

void CClassicScene::returnCallback(bamboo::Ref* sender) {
    // Switched off first, so a second press cannot pop another scene. CBackKey::press also refuses
    // items of a disabled menu.
    m_pMenu->setEnabled(false);
    bamboo::Director* director = bamboo::Director::getInstance();
    // A lobby opened on its own (the harness's --scene) has no menu below to uncover.
    if (director->getSceneCount() > 1)
        director->popScene();
    else
        CScreenLinks::startOver(CMainMenu::scene());
}

void CClassicScene::rankCallback(bamboo::Ref* sender) {
    // An empty name has the terminator as its first character. The player is then asked for a
    // name, and the rank screen is not opened by this press.
    if (CGameData::sharedGameData()->getUserName()[0] == '\0') {
        showInputNameDialog();
        return;
    }
    if (bamboo::Scene* rank = CScreenLinks::newScene("rank"))
        bamboo::Director::getInstance()->pushScene(rank);
}

void CClassicScene::showInputNameDialog() {
    setButtonIsClickable(false);
    // The prompt is only ever hidden, not removed, so after the first time the same dialog is
    // shown again.
    if (m_pNameDialog) {
        m_pNameDialog->setVisible(true);
        return;
    }
    const std::string prompt = text("needinputname");
    m_pNameDialog = CDialogLayer::newDialog("alertbg.png", prompt.c_str(), CLayout::ink(),
                                            CConstants::FONT_SIZE_DLG, this, "btn_ok.png", "btn_ok_s.png",
                                            menu_selector(CClassicScene::dialogOkCallback));
    if (!m_pNameDialog) return;
    // Without this handler Back would press the dialog's only button, OK, and so open the name
    // entry instead of closing the prompt.
    m_pNameDialog->setBackHandler(menu_selector(CClassicScene::dialogCloseCallback));
    m_pNameDialog->setPosition(CLayout::point(80, 400));
    addChild(m_pNameDialog, Z_DIALOG);
}

void CClassicScene::dialogCloseCallback(bamboo::Ref* sender) {
    if (m_pNameDialog) m_pNameDialog->setVisible(false);
    setButtonIsClickable(true);
}

void CClassicScene::dialogOkCallback(bamboo::Ref* sender) {
    if (m_pNameDialog) m_pNameDialog->setVisible(false);
    // The name entry blocks nothing beneath it, and nothing else would switch the menu on.
    setButtonIsClickable(true);
    // Built on the first OK and kept as a child; later it only needs showing. If it could not be
    // built the pointer stays null and the next OK tries again.
    if (m_pInputName) {
        m_pInputName->setVisible(true);
        return;
    }
    m_pInputName = CScreenLinks::newNameInputLayer();
    if (m_pInputName) addChild(m_pInputName, Z_DIALOG);
}
