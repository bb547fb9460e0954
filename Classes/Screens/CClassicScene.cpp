#include "Screens/CClassicScene.h"

#include <string>

#include "App/CConstants.h"
#include "App/CHostBridge.h"
#include "App/CJSONParser.h"
#include "App/CMusicManage.h"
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

const float CClassicScene::BLINK_INTERVAL = 0.3f;

namespace {
constexpr int SOUND_REFUSED = 4;
constexpr int SOUND_CLICK_CLASSIC = 8;
constexpr float SUN_TURN_TIME = 20;
constexpr float NUMBER_SCALE = 0.7f;
constexpr float GETCOIN_SCALE = 0.8f;
constexpr int Z_BACKGROUND = -1, Z_DECORATION = 0, Z_CONTENT = 301, Z_OVERLAY = 302, Z_DIALOG = 303;
const bamboo::Vec2 BOTTOM_LEFT(0, 0), CENTRE(0.5f, 0.5f), BOTTOM_MIDDLE(0.5f, 0), LEFT_MIDDLE(0, 0.5f);
// Room left around the description inside its backing, in points.
constexpr float DESCR_MARGIN_X = 40, DESCR_MARGIN_Y = 12;
// The description's font shrinks by this step, down to the smallest size, until it fits.
constexpr float DESCR_FONT_STEP = 2, DESCR_FONT_MIN = 16;
const bamboo::Color3B RED(255, 0, 0), BLACK(0, 0, 0);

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

// A "coin_number.fnt" label of `value` at 0.7 of the slot scale.
bamboo::LabelBMFont* numberLabel(int value, const bamboo::Vec2& anchor, const bamboo::Vec2& pos) {
    bamboo::LabelBMFont* label = bamboo::LabelBMFont::create(std::to_string(value), "coin_number.fnt");
    label->setAnchorPoint(anchor);
    label->setPosition(pos);
    label->setScale(NUMBER_SCALE * CConstants::SCALE_X, NUMBER_SCALE * CConstants::SCALE_Y);
    return label;
}
}  // namespace

CClassicScene* CClassicScene::create() {
    CClassicScene* p = new CClassicScene();
    if (p->init()) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

CClassicScene::~CClassicScene() { BB_SAFE_RELEASE_NULL(m_pRankItem); }

bool CClassicScene::init() {
    if (!bamboo::Scene::init()) return false;
    setSceneName("classic_lobby");
    m_size = bamboo::Director::getInstance()->getWinSize();
    const float half = m_size.width / 2;
    auto at = [](float x, float y) { return CLayout::point(x, y); };
    auto atHalf = [half](float y) { return bamboo::Vec2(half, CLayout::lengthY(y)); };

    addChild(CLayout::sprite("helpabout_back.jpg", BOTTOM_LEFT, 0, -CLayout::LIFT), Z_BACKGROUND);
    bamboo::Sprite* sun = CLayout::sprite("sunshine.png", CENTRE, 180, 520);
    addChild(sun, Z_DECORATION);
    sun->runAction(bamboo::RepeatForever::create(bamboo::RotateBy::create(SUN_TURN_TIME, 360)));
    addChild(CLayout::spriteAt("challenge_waiting_label_back.png", BOTTOM_MIDDLE, atHalf(710)), Z_CONTENT);
    addChild(CLayout::spriteAt("classic_title.png", BOTTOM_MIDDLE, atHalf(750)), Z_CONTENT);
    addChild(CLayout::spriteAt("props_background.png", BOTTOM_MIDDLE, atHalf(235)), Z_DECORATION);
    m_pDescrBg = CLayout::spriteAt("props_descr_background.png", BOTTOM_MIDDLE, atHalf(410));
    addChild(m_pDescrBg, Z_CONTENT);
    // Wrapped inside its backing and centred on it, so each description stays on the panel in
    // both languages (see showDescription).
    const bamboo::Size descrBg = m_pDescrBg->getContentSize();
    m_pDescr = bamboo::LabelTTF::create("", CConstants::DEF_FONT_TYPE, CConstants::FONT_SIZE_SHOP_DESP,
                                        bamboo::Size(descrBg.width * CConstants::SCALE_X - DESCR_MARGIN_X, 0),
                                        bamboo::TextHAlignment::CENTER);
    m_pDescr->setColor(BLACK);
    m_pDescr->setPosition(half, CLayout::lengthY(410) + descrBg.height * CConstants::SCALE_Y / 2);
    showDescription("propsdescr");
    addChild(m_pDescr, Z_CONTENT);

    std::vector<bamboo::MenuItem*> items;
    const bamboo::SEL_MenuHandler handlers[PROPS] = {
        menu_selector(CClassicScene::stromCallback), menu_selector(CClassicScene::rocketCallback),
        menu_selector(CClassicScene::keyCallback), menu_selector(CClassicScene::wandCallback)};
    for (int i = 0; i < PROPS; ++i) {
        const PropSlot& slot = SLOTS[i];
        bamboo::MenuItemImage* off = bamboo::MenuItemImage::create(slot.off, slot.off, nullptr, nullptr);
        bamboo::MenuItemImage* on = bamboo::MenuItemImage::create(slot.on, slot.on, nullptr, nullptr);
        m_pToggle[i] = bamboo::MenuItemToggle::create(this, handlers[i], {off, on});
        m_pToggle[i]->setAnchorPoint(BOTTOM_MIDDLE);
        m_pToggle[i]->setPosition(at(slot.x, 545));
        m_pToggle[i]->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
        m_pToggle[i]->setTag(i);
        items.push_back(m_pToggle[i]);
        m_pPriceLabel[i] = numberLabel(CConstants::PROPS_VALUE[i], BOTTOM_MIDDLE, at(slot.x, 650));
        addChild(m_pPriceLabel[i], Z_CONTENT);
        addChild(CLayout::sprite("props_back.png", BOTTOM_MIDDLE, slot.x, 535), Z_DECORATION);
    }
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
    getCoin->setScale(GETCOIN_SCALE * CConstants::SCALE_X, GETCOIN_SCALE * CConstants::SCALE_Y);
    bamboo::MenuItem* back =
        CLayout::button("coin_return.png", "coin_return_s.png", this,
                        menu_selector(CClassicScene::returnCallback), BOTTOM_LEFT, 10, 10);
    bamboo::MenuItem* start =
        CLayout::button("classic_startgame.png", "classic_startgame_s.png", this,
                        menu_selector(CClassicScene::startGameCallback), BOTTOM_MIDDLE, 0, 142);
    start->setPositionX(half);
    m_pRankItem = CLayout::button("btn_rank.png", "btn_rank_s.png", this,
                                  menu_selector(CClassicScene::rankCallback), BOTTOM_LEFT, 384, 10);
    m_pRankItem->retain();
    items.push_back(getCoin);
    items.push_back(back);
    items.push_back(start);
    m_pMenu = bamboo::Menu::createWithArray(items);
    m_pMenu->setPosition(0, 0);
    addChild(m_pMenu, Z_CONTENT);

    addChild(CLayout::sprite("panda_head.png", BOTTOM_LEFT, 480, 30), Z_BACKGROUND);
    return true;
}

bamboo::MenuItemToggle* CClassicScene::getToggle(int prop) const {
    return prop >= 0 && prop < PROPS ? m_pToggle[prop] : nullptr;
}

bamboo::LabelBMFont* CClassicScene::getPriceLabel(int prop) const {
    return prop >= 0 && prop < PROPS ? m_pPriceLabel[prop] : nullptr;
}

void CClassicScene::showDescription(const char* key) {
    m_pDescr->setString(text(key));
    const float room = m_pDescrBg->getContentSize().height * CConstants::SCALE_Y - DESCR_MARGIN_Y;
    float size = CConstants::FONT_SIZE_SHOP_DESP;
    m_pDescr->setFontSize(size);
    while (m_pDescr->getContentSize().height > room && size > DESCR_FONT_MIN) {
        size -= DESCR_FONT_STEP;
        m_pDescr->setFontSize(size);
    }
}

void CClassicScene::stromCallback(bamboo::Ref* sender) { propCallback(0); }
void CClassicScene::rocketCallback(bamboo::Ref* sender) { propCallback(1); }
void CClassicScene::keyCallback(bamboo::Ref* sender) { propCallback(2); }
void CClassicScene::wandCallback(bamboo::Ref* sender) { propCallback(3); }

void CClassicScene::propCallback(int index) {
    const int price = CConstants::PROPS_VALUE[index];
    m_pDescrBg->setVisible(true);
    m_pDescr->setVisible(true);
    showDescription(*SLOTS[index].descrKey);
    if (m_pToggle[index]->getSelectedIndex() == 1) {
        m_iCost += price;
        m_iBlinkProp = index;
        if (!checkCoinIsEnough()) {
            m_iCost -= price;
            m_pToggle[index]->setSelectedIndex(0);
        }
    } else {
        bool otherPicked = false;
        for (int i = 0; i < PROPS; ++i)
            if (i != index && m_pToggle[i]->getSelectedIndex() == 1) otherPicked = true;
        if (otherPicked) {
            m_iCost -= price;
        } else {
            showDescription("propsdescr");
            m_iCost = 0;
        }
    }
    m_pCostLabel->setString(std::to_string(m_iCost));
}

bool CClassicScene::checkCoinIsEnough() {
    if (CGameData::sharedGameData()->getCoin() >= m_iCost) return true;
    m_bBlinkRed = false;
    m_iBlinkCount = 0;
    for (bamboo::LabelBMFont* label : m_pPriceLabel) label->setColor(m_normalColour);
    // A refusal during a running blink starts the count again.
    m_pCoinLabel->setColor(m_normalColour);
    CMusicManage::playSoundEffect(SOUND_REFUSED);
    // The ticks count from this refusal, not from one still blinking.
    unschedule(schedule_selector(CClassicScene::cfCoinNotEnough));
    schedule(schedule_selector(CClassicScene::cfCoinNotEnough), BLINK_INTERVAL);
    return false;
}

void CClassicScene::cfCoinNotEnough(float dt) {
    const bamboo::Color3B colour = m_bBlinkRed ? m_normalColour : RED;
    m_pCoinLabel->setColor(colour);
    m_pPriceLabel[m_iBlinkProp]->setColor(colour);
    m_bBlinkRed = !m_bBlinkRed;
    if (++m_iBlinkCount > BLINK_TICKS - 1) {
        m_pCoinLabel->setColor(m_normalColour);
        m_pPriceLabel[m_iBlinkProp]->setColor(m_normalColour);
        unschedule(schedule_selector(CClassicScene::cfCoinNotEnough));
    }
}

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
    m_pMenu->setEnabled(false);
    bamboo::Director* director = bamboo::Director::getInstance();
    // A lobby opened on its own (the harness's --scene) has no menu below to uncover.
    if (director->getSceneCount() > 1)
        director->popScene();
    else
        CScreenLinks::startOver(CMainMenu::scene());
}

void CClassicScene::getCoinCallback(bamboo::Ref* sender) {
    bamboo::Layer* shop = CScreenLinks::newShopLayer(bamboo::Color4B(0, 0, 0, 32));
    if (!shop) return;
    setButtonIsClickable(false);
    addChild(shop, Z_OVERLAY, TAG_SHOP);
    umengEvent(CConstants::UMENG_GETCOIN);
}

void CClassicScene::setButtonIsClickable(bool on) {
    if (m_pMenu) m_pMenu->setEnabled(on);
}

void CClassicScene::updateCoinLabel() {
    if (m_pCoinLabel) m_pCoinLabel->setString(std::to_string(CGameData::sharedGameData()->getCoin()));
}

void CClassicScene::umengEvent(const char* id) { CHostBridge::umengEvent(id); }

void CClassicScene::rankCallback(bamboo::Ref* sender) {
    if (CGameData::sharedGameData()->getUserName()[0] == '\0') {
        showInputNameDialog();
        return;
    }
    if (bamboo::Scene* rank = CScreenLinks::newScene("rank"))
        bamboo::Director::getInstance()->pushScene(rank);
}

void CClassicScene::showInputNameDialog() {
    setButtonIsClickable(false);
    if (m_pNameDialog) {
        m_pNameDialog->setVisible(true);
        return;
    }
    const std::string prompt = text("needinputname");
    m_pNameDialog =
        CDialogLayer::newDialog("alertbg.png", prompt.c_str(), BLACK, CConstants::FONT_SIZE_DLG, this,
                                "btn_ok.png", "btn_ok_s.png", menu_selector(CClassicScene::dialogOkCallback));
    if (!m_pNameDialog) return;
    m_pNameDialog->setPosition(CLayout::point(80, 400));
    addChild(m_pNameDialog, Z_DIALOG);
}

void CClassicScene::dialogOkCallback(bamboo::Ref* sender) {
    if (m_pNameDialog) m_pNameDialog->setVisible(false);
    if (m_pInputName) {
        m_pInputName->setVisible(true);
        return;
    }
    m_pInputName = CScreenLinks::newNameInputLayer();
    if (m_pInputName)
        addChild(m_pInputName, Z_DIALOG);
    else
        setButtonIsClickable(true);
}
