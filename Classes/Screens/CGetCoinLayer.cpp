/*
 * Builds a table of coin packs and passes purchases between the player and the host. A button's
 * tag carries its pack index to buyCallback, which hands that index and a fresh order number to
 * the host. The outcome comes back through separate calls that block the menu, release it and
 * credit the coins, so nothing is credited at the moment of the tap. Closing gives control back to
 * the parent when it is a shop owner.
 */
#include "Screens/CGetCoinLayer.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "App/CConstants.h"
#include "App/CHostBridge.h"
#include "App/CJSONParser.h"
#include "Data/CGameData.h"
#include "Screens/CBackKey.h"
#include "Screens/CLayout.h"
#include "Screens/CToast.h"
#include "Screens/CWaitingLayer.h"
#include "Screens/IShopOwner.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Sprite.h"

namespace {
struct Row {
    const char* icon;
    const char* nameKey;
    float y;        // icon, name and price
    float buttonY;  // the buy button sits a little lower on the lower rows
};
// The position in this table is the pack index: it picks the price, sets the button's tag and is
// what the host receives, so reordering rows changes what is bought.
const Row kRows[CConstants::COIN_PACK_COUNT] = {
    {"getcoin_600.png", "coinname_600", 740, 740},   {"getcoin_1300.png", "coinname_1300", 610, 610},
    {"getcoin_2000.png", "coinname_2000", 480, 475}, {"getcoin_3400.png", "coinname_3400", 350, 340},
    {"getcoin_5000.png", "coinname_5000", 220, 210},
};
constexpr int Z_WAITING = 303;
const bamboo::Color3B NAME_COLOUR(92, 58, 30);
// Design units between a name's start (245) and its buy button (380), less a gap.
constexpr float NAME_ROOM = 380 - 245 - 8;
}  // namespace

CGetCoinLayer* CGetCoinLayer::create(const bamboo::Color4B& colour) {
    CGetCoinLayer* p = new CGetCoinLayer();
    // Until autorelease is called nothing else owns the object, so a failed build is deleted
    // directly.
    if (p->initWithColour(colour)) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

std::string CGetCoinLayer::priceText(int index) {
    // Checked before either price table is read, since both are indexed directly.
    if (index < 0 || index >= CConstants::COIN_PACK_COUNT) return std::string();
    char buf[32];
    // Language 1 reads the dollar table, where an entry of 5 gives "$5.99"; any other language
    // reads the other table, where 30 gives "y30".
    if (CConstants::CUR_LANG == 1)
        std::snprintf(buf, sizeof buf, "$%d%s", CConstants::COIN_DOLLOR_VALUE[index], ".99");
    else
        std::snprintf(buf, sizeof buf, "y%d", CConstants::COIN_RMB_VALUE[index]);
    return buf;
}

bool CGetCoinLayer::initWithColour(const bamboo::Color4B& colour) {
    const bamboo::Size size = bamboo::Director::getInstance()->getWinSize();
    if (!initWithColor(colour, size.width, size.height)) return false;
    const float half = CLayout::halfWidth();
    const bamboo::Vec2 midBottom(0.5f, 0), leftMiddle(0, 0.5f);
    addChild(CLayout::spriteAt("getcoin_background.png", bamboo::Vec2(0.5f, 0.5f),
                               bamboo::Vec2(half, CLayout::lengthY(480))));
    addChild(CLayout::spriteAt("getcoin_title.png", midBottom, bamboo::Vec2(half, CLayout::lengthY(800))));

    // Buttons are gathered here first because the menu is created once, from the complete list.
    std::vector<bamboo::MenuItem*> items;
    for (int i = 0; i < CConstants::COIN_PACK_COUNT; ++i) {
        const Row& row = kRows[i];
        addChild(CLayout::sprite(row.icon, bamboo::Vec2(0.5f, 0.5f), 170, row.y));
        const std::string name = CJSONParser::sharedJSONParser()->getStrRes(row.nameKey);
        bamboo::LabelTTF* label =
            bamboo::LabelTTF::create(name, CConstants::DEF_FONT_TYPE, CConstants::FONT_SIZE_SHOP_DESP);
        label->setColor(NAME_COLOUR);
        // A long name in a wide script would run under the buy button: it shrinks to fit.
        const float room = CLayout::point(NAME_ROOM, 0).x;
        // The ratio brings the drawn width down to exactly the room: a name 254 wide with 127
        // available gets scale 0.5. Names that fit keep their full size.
        if (label->getContentSize().width > room && label->getContentSize().width > 0)
            label->setScale(room / label->getContentSize().width);
        label->setAnchorPoint(leftMiddle);
        label->setPosition(CLayout::point(245, row.y));
        addChild(label);
        bamboo::MenuItemImage* buy =
            CLayout::button("getcoin_button.png", "getcoin_button_s.png", this,
                            menu_selector(CGetCoinLayer::buyCallback), leftMiddle, 380, row.buttonY);
        buy->setTag(FIRST_PACK_TAG + i);
        items.push_back(buy);
        bamboo::LabelBMFont* price = bamboo::LabelBMFont::create(priceText(i), "getcoin_number.fnt");
        price->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
        price->setPosition(CLayout::point(450, row.y + 15));
        // The price lies over the buy button, and the menu is added later at the default order;
        // z-order 1 keeps the price in front.
        addChild(price, 1);
    }
    m_pBackItem = CLayout::button("getcoin_return.png", "getcoin_return_s.png", this,
                                  menu_selector(CGetCoinLayer::returnCallback), midBottom, half, 90);
    items.push_back(m_pBackItem);
    m_pMenu = bamboo::Menu::createWithArray(items);
    // With the menu at the origin, the buttons' positions count from the layer's own corner.
    m_pMenu->setPosition(0, 0);
    addChild(m_pMenu);
    setKeypadEnabled(true);
    return true;
}

void CGetCoinLayer::keyBackClicked() { CBackKey::press(m_pBackItem); }

void CGetCoinLayer::buyCallback(bamboo::Ref* sender) {
    const bamboo::Node* item = dynamic_cast<const bamboo::Node*>(sender);
    // A sender that is not a node gets -1, which the range check below rejects.
    const int tag = item ? item->getTag() : -1;
    if (tag < FIRST_PACK_TAG || tag >= FIRST_PACK_TAG + CConstants::COIN_PACK_COUNT) return;
    // lrand48 yields 0 to 2147483647, so the quotient stays below 1 and the order number falls in
    // 0 to 999; a draw of 1073741824 gives 500. It is stored even when the host has no buy method.
    m_iOrder = static_cast<int>(lrand48() / 2147483648.0 * 1000);
    if (CHostBridge::hasMethod(CHostBridge::BUY)) {
        BBLOG("jni:此函数存在");
        // The tag is turned back into a pack index: tag 9 is pack 2.
        CHostBridge::buy(tag - FIRST_PACK_TAG, m_iOrder);
    } else {
        BBLOG("jni:此函数不存在");
    }
    BBLOG("jni-java函数执行完毕");
}

void CGetCoinLayer::returnCallback(bamboo::Ref*) {
    // A payment still in the host's hands may report later; the natives then find no layer.
    if (IShopOwner* owner = dynamic_cast<IShopOwner*>(getParent())) {
        // The owner is reached through the parent link, so this has to happen before the layer is
        // removed.
        owner->setButtonIsClickable(true);
        owner->updateCoinLabel();
    }
    // Kept last because removal can release the layer, after which no member may be touched.
    removeFromParentAndCleanup(true);
}

void CGetCoinLayer::showWaitLayer() {
    // Done ahead of the early return, so a repeated report also leaves the menu off.
    m_pMenu->setEnabled(false);
    // A second report while one overlay is up keeps that one.
    if (m_pWaiting) return;
    m_pWaiting = CWaitingLayer::create(CLayout::dimColour());
    // The child list keeps the overlay alive; the member is just a plain pointer used to find it
    // again.
    if (m_pWaiting) addChild(m_pWaiting, Z_WAITING);
}

void CGetCoinLayer::hideWaitLayer() {
    // The menu comes back on even when no overlay was up.
    m_pMenu->setEnabled(true);
    if (!m_pWaiting) return;
    m_pWaiting->finish();
    // Forgetting the pointer lets the next showWaitLayer build a new overlay.
    m_pWaiting = nullptr;
}

void CGetCoinLayer::addCoin(int coins, int) {
    BBLOG("add coin %d", coins);
    CGameData::sharedGameData()->addCoin(coins);
    // Saving at once means the credited coins do not depend on a later save.
    CGameData::sharedGameData()->save();
    CToast::show(CJSONParser::sharedJSONParser()->formatStrRes("coinsadded", coins));
}

void CGetCoinLayer::draw(bamboo::Renderer& renderer, const bamboo::AffineTransform&, uint8_t opacity,
                         const bamboo::Color3B& color) {
    // The tint goes in fully opaque because the layer's opacity is passed separately.
    CLayout::dimWindow(renderer, bamboo::Color4B(color, 255), opacity);
}
