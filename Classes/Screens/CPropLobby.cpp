/*
 * Keeps a lobby's prop choice, its total cost and its labels in step. A derived lobby builds the
 * slots with addPropSlot and forwards each toggle press to propCallback, which adjusts m_iCost,
 * asks checkCoinIsEnough whether the coins cover it and undoes the pick if they do not. A refusal
 * starts a scheduled blink that cfCoinNotEnough runs and ends by itself. Picking a prop here only
 * adds up the cost; no coins are taken. The coin shop opens as a child with the lobby's menu
 * switched off until the shop closes.
 */
#include "Screens/CPropLobby.h"

#include <string>

#include "App/CConstants.h"
#include "App/CHostBridge.h"
#include "App/CJSONParser.h"
#include "App/CMusicManage.h"
#include "App/SoundEffects.h"
#include "Data/CGameData.h"
#include "Screens/CBackKey.h"
#include "Screens/CLayout.h"
#include "Screens/CScreenLinks.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/MenuItemToggle.h"
#include "bamboo/core/Sprite.h"

const float CPropLobby::BLINK_INTERVAL = 0.3f;

namespace {
constexpr float NUMBER_SCALE = 0.7f;
constexpr int Z_DECORATION = 0, Z_CONTENT = 301, Z_OVERLAY = 302;
const bamboo::Vec2 BOTTOM_MIDDLE(0.5f, 0);
// The price stands at this design height over every slot; the backing 10 below the toggle.
constexpr float PRICE_Y = 650, BACK_DROP = 10;
// Room left around the description inside its backing, in points.
constexpr float DESCR_MARGIN_X = 40, DESCR_MARGIN_Y = 12;
// The description's font shrinks by this step, down to the smallest size, until it fits.
constexpr float DESCR_FONT_STEP = 2, DESCR_FONT_MIN = 16;
const bamboo::Color3B RED(255, 0, 0), BLACK(0, 0, 0);
}  // namespace

// Both ends are inclusive and index the slot arrays, so they must lie within 0..MAX_PROPS - 1.
// Every prop in the range needs its slot built before a toggle is pressed, because the loops below
// use each one without a null test.
CPropLobby::CPropLobby(int firstProp, int lastProp) : m_iFirstProp(firstProp), m_iLastProp(lastProp) {}

bamboo::LabelBMFont* CPropLobby::numberLabel(int value, const bamboo::Vec2& anchor, const bamboo::Vec2& pos) {
    bamboo::LabelBMFont* label = bamboo::LabelBMFont::create(std::to_string(value), "coin_number.fnt");
    label->setAnchorPoint(anchor);
    label->setPosition(pos);
    label->setScale(NUMBER_SCALE * CConstants::SCALE_X, NUMBER_SCALE * CConstants::SCALE_Y);
    return label;
}

// Needs m_pDescrBg to be set already, since the wrap width and the centre come from its scaled
// size. The height of 0 leaves the label free to grow with its wrapped lines, which is what
// showDescription measures.
bamboo::LabelTTF* CPropLobby::createDescription(float bgY) {
    const bamboo::Size descrBg = m_pDescrBg->getContentSize();
    m_pDescr = bamboo::LabelTTF::create("", CConstants::DEF_FONT_TYPE, CConstants::FONT_SIZE_SHOP_DESP,
                                        bamboo::Size(descrBg.width * CConstants::SCALE_X - DESCR_MARGIN_X, 0),
                                        bamboo::TextHAlignment::CENTER);
    m_pDescr->setColor(BLACK);
    m_pDescr->setPosition(bamboo::Director::getInstance()->getWinSize().width / 2,
                          CLayout::lengthY(bgY) + descrBg.height * CConstants::SCALE_Y / 2);
    showDescription("propsdescr");
    return m_pDescr;
}

void CPropLobby::showDescription(const char* key) {
    m_pDescr->setString(CJSONParser::sharedJSONParser()->getStrRes(key));
    const float room = m_pDescrBg->getContentSize().height * CConstants::SCALE_Y - DESCR_MARGIN_Y;
    float size = CConstants::FONT_SIZE_SHOP_DESP;
    // Starts from the full size each time, otherwise a short text shown after a long one would
    // keep the shrunken font.
    m_pDescr->setFontSize(size);
    // Each new size wraps the text again, so the height is measured anew on every pass. Starting
    // from 22 it would try 22, 20, 18 and 16, then keep 16 even if the text is still too tall.
    while (m_pDescr->getContentSize().height > room && size > DESCR_FONT_MIN) {
        size -= DESCR_FONT_STEP;
        m_pDescr->setFontSize(size);
    }
}

bamboo::MenuItemToggle* CPropLobby::addPropSlot(bamboo::Node* parent, int index, const char* off,
                                                const char* on, bamboo::SEL_MenuHandler handler, float x,
                                                float y) {
    // The order fixes the meaning of the toggle's index: 0 is not picked, 1 is picked, as
    // propCallback and its loop expect.
    bamboo::MenuItemImage* offItem = bamboo::MenuItemImage::create(off, off, nullptr, nullptr);
    bamboo::MenuItemImage* onItem = bamboo::MenuItemImage::create(on, on, nullptr, nullptr);
    bamboo::MenuItemToggle* toggle = bamboo::MenuItemToggle::create(this, handler, {offItem, onItem});
    toggle->setAnchorPoint(BOTTOM_MIDDLE);
    toggle->setPosition(CLayout::point(x, y));
    toggle->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    toggle->setTag(index);
    toggle->setName(CLayout::buttonName(off));
    m_pToggle[index] = toggle;
    // The label shows the same PROPS_VALUE entry that propCallback charges, so the price seen and
    // the price added cannot differ.
    m_pPriceLabel[index] =
        numberLabel(CConstants::PROPS_VALUE[index], BOTTOM_MIDDLE, CLayout::point(x, PRICE_Y));
    // Price and backing go straight into the parent, while the toggle is only returned, for the
    // lobby to put into its menu. The z values keep the price above the backing whatever the order
    // of adding.
    parent->addChild(m_pPriceLabel[index], Z_CONTENT);
    CLayout::addSprite(parent, "props_back.png", BOTTOM_MIDDLE, x, y - BACK_DROP, Z_DECORATION);
    return toggle;
}

bamboo::MenuItemToggle* CPropLobby::getToggle(int prop) const {
    return prop >= m_iFirstProp && prop <= m_iLastProp ? m_pToggle[prop] : nullptr;
}

bamboo::LabelBMFont* CPropLobby::getPriceLabel(int prop) const {
    return prop >= m_iFirstProp && prop <= m_iLastProp ? m_pPriceLabel[prop] : nullptr;
}

// Picking adds the price first, because checkCoinIsEnough compares the whole new total with the
// coins. With 100 coins, a cost of 80 and a price of 30, the total goes to 110, is refused and
// returns to 80, and the toggle goes back to 0. The description of the refused prop stays on show.
void CPropLobby::propCallback(int index, const char* descrKey) {
    const int price = CConstants::PROPS_VALUE[index];
    m_pDescrBg->setVisible(true);
    m_pDescr->setVisible(true);
    showDescription(descrKey);
    if (m_pToggle[index]->getSelectedIndex() == 1) {
        m_iCost += price;
        m_iBlinkProp = index;
        if (!checkCoinIsEnough()) {
            m_iCost -= price;
            m_pToggle[index]->setSelectedIndex(0);
        }
    } else {
        // Unpicking one of several props subtracts its price and leaves its description showing.
        // Unpicking the last one brings back the general text and sets the cost to 0.
        bool otherPicked = false;
        for (int i = m_iFirstProp; i <= m_iLastProp; ++i)
            if (i != index && m_pToggle[i]->getSelectedIndex() == 1) otherPicked = true;
        if (otherPicked) {
            m_iCost -= price;
        } else {
            showDescription("propsdescr");
            m_iCost = 0;
        }
    }
    // Runs after every branch, so a refused pick shows the old total again.
    m_pCostLabel->setString(std::to_string(m_iCost));
}

bool CPropLobby::checkCoinIsEnough() {
    // Coins equal to the cost are enough: 100 coins cover a cost of 100.
    if (CGameData::sharedGameData()->getCoin() >= m_iCost) return true;
    // A refusal during a running blink starts the count again.
    m_bBlinkRed = false;
    m_iBlinkCount = 0;
    // All prices are reset, not just the current one, since an earlier blink may have left a
    // different prop's price red.
    for (int i = m_iFirstProp; i <= m_iLastProp; ++i) m_pPriceLabel[i]->setColor(m_normalColour);
    m_pCoinLabel->setColor(m_normalColour);
    CMusicManage::playSoundEffect(SOUND_REFUSED);
    // The ticks count from this refusal, not from one still blinking.
    unschedule(schedule_selector(CPropLobby::cfCoinNotEnough));
    schedule(schedule_selector(CPropLobby::cfCoinNotEnough), BLINK_INTERVAL);
    return false;
}

void CPropLobby::cfCoinNotEnough(float dt) {
    // m_bBlinkRed tells whether the labels are red now, so the first tick after a refusal paints
    // them red and the next restores them.
    const bamboo::Color3B colour = m_bBlinkRed ? m_normalColour : RED;
    m_pCoinLabel->setColor(colour);
    m_pPriceLabel[m_iBlinkProp]->setColor(colour);
    m_bBlinkRed = !m_bBlinkRed;
    // Stops on the tenth tick, when the count reaches 10 and passes 9; at 0.3 seconds a tick the
    // blink lasts about 3 seconds. Restoring the colour here makes the end independent of whether
    // the number of ticks is even.
    if (++m_iBlinkCount > BLINK_TICKS - 1) {
        m_pCoinLabel->setColor(m_normalColour);
        m_pPriceLabel[m_iBlinkProp]->setColor(m_normalColour);
        unschedule(schedule_selector(CPropLobby::cfCoinNotEnough));
    }
}

void CPropLobby::getCoinCallback(bamboo::Ref* sender) {
    bamboo::Layer* shop = CScreenLinks::newShopLayer(CLayout::dimColour());
    // Leaves before the menu is switched off; with no shop to switch it on again, the lobby would
    // stop answering.
    if (!shop) return;
    setButtonIsClickable(false);
    addChild(shop, Z_OVERLAY, TAG_SHOP);
    umengEvent(CConstants::UMENG_GETCOIN);
}

void CPropLobby::setButtonIsClickable(bool on) {
    // The null test lets this be called before the lobby has built its menu.
    if (m_pMenu) m_pMenu->setEnabled(on);
}

void CPropLobby::updateCoinLabel() {
    // Reads the coins afresh from the game data, so coins bought in the shop show as soon as it
    // closes.
    if (m_pCoinLabel) m_pCoinLabel->setString(std::to_string(CGameData::sharedGameData()->getCoin()));
}

void CPropLobby::umengEvent(const char* id) { CHostBridge::umengEvent(id); }

void CPropLobby::onEnter() {
    // Registered before the children enter, so overlays already in the lobby come first.
    bamboo::Director::getInstance()->getKeypadDispatcher()->addDelegate(this);
    bamboo::Scene::onEnter();
}

void CPropLobby::onExit() {
    // Pairs with onEnter, so a lobby that is no longer running does not go on receiving the back
    // key.
    bamboo::Director::getInstance()->getKeypadDispatcher()->removeDelegate(this);
    bamboo::Scene::onExit();
}

bool CPropLobby::onKeyBack() {
    CBackKey::press(m_pBackItem);
    return true;
}
