/*
 * Shows a scrolling list of coin packs and passes a tapped one to the payment interface. No coins
 * are added by the tap: the static addCoin() credits a pack, and works whether or not the shop is
 * open. Pack 0 is sold once per calendar day, so addCoin() also records the day and flags the open
 * shop through pNewShopLayer. On the next frame update() sees the flag, copies the date to the
 * settings and rebuilds the rows, which hides the button of pack 0. The dates must be read before
 * the table is filled, because the rows compare them.
 */
#include "Screens/CNewShopLayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "App/CAndGamePayInterface.h"
#include "App/CConstants.h"
#include "App/CJSONParser.h"
#include "Data/CGameData.h"
#include "Data/CSetting.h"
#include "Screens/CBackKey.h"
#include "Screens/CLayout.h"
#include "Screens/CToast.h"
#include "Screens/IShopOwner.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/services/UserDefault.h"

// The pack table, by pack index: icon, coins, price label.
const char* coinIconName[CNewShopLayer::PACK_COUNT] = {
    "getcoin_10.png",   "getcoin_110.png",  "getcoin_230.png",  "getcoin_500.png", "getcoin_880.png",
    "getcoin_1330.png", "getcoin_1880.png", "getcoin_4100.png", "getcoin_6666.png"};
// Each entry is both the text put into the pack's name and the number credited, so it must consist
// of digits.
const char* coinSale[CNewShopLayer::PACK_COUNT] = {"188",  "110",  "230",  "500", "880",
                                                   "1330", "1880", "4100", "6666"};
// Display text for the button. buyCallback() passes on the pack index, not this price.
const char* RmbBuyCoin[CNewShopLayer::PACK_COUNT] = {"￥0.1", "￥1",  "￥2",  "￥4", "￥6",
                                                     "￥8",   "￥10", "￥20", "￥30"};

// The open shop, or null. create() sets it after a successful init and the destructor clears it,
// so addCoin() can tell whether there is a list to refresh.
CNewShopLayer* CNewShopLayer::pNewShopLayer = nullptr;
const char* const CNewShopLayer::KEY_PACK_NAME = "coinpackname";
const char* const CNewShopLayer::KEY_DAILY_PACK_NAME = "coinpackname_daily";
// A year of 0 means no day has been set by setToday(), and today() then reads the device clock.
int CNewShopLayer::s_todayYear = 0;
int CNewShopLayer::s_todayMonth = 0;
int CNewShopLayer::s_todayDay = 0;

namespace {
constexpr float NAME_FONT_SIZE = 20;
constexpr float PRICE_FONT_SIZE = 25;
const bamboo::Color3B PRICE_COLOUR(0x4a, 0x2e, 0x17);
// Frame units kept between the buy button and the right edge of its row, and between the name and
// the button.
constexpr float ROW_MARGIN = 14, NAME_GAP = 10;
constexpr int Z_SHOP = 301;
const bamboo::Color3B NAME_COLOUR(92, 58, 30);

// `format` with its first "%s" replaced by `value`. The format comes from a resource file, so
// it never reaches printf.
std::string fillFormat(const std::string& format, const std::string& value) {
    // "%s coins" with "110" gives "110 coins". A later "%s" is left as it stands, and a format
    // with none comes back without the value.
    const size_t at = format.find("%s");
    if (at == std::string::npos) return format;
    return format.substr(0, at) + value + format.substr(at + 2);
}
}  // namespace

// The month is checked before it indexes kDays. February gains a day in leap years: 29 February
// passes for 2024 and 2000 but not for 1900, which divides by 100 and not by 400.
bool CNewShopLayer::isValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Year 0 removes the fixed day, whatever the month and day say. An impossible date returns false
// and keeps the previous setting.
bool CNewShopLayer::setToday(int year, int month, int day) {
    if (year == 0) {
        s_todayYear = s_todayMonth = s_todayDay = 0;
        return true;
    }
    if (!isValidDate(year, month, day)) return false;
    s_todayYear = year;
    s_todayMonth = month;
    s_todayDay = day;
    return true;
}

// Index 3 gives 500. An index outside the table gives -1, which must not be credited; addCoin()
// checks the index first.
int CNewShopLayer::getPackCoins(int index) {
    return index >= 0 && index < PACK_COUNT ? std::atoi(coinSale[index]) : -1;
}

// Pack 0 has a string of its own because it is the daily one.
std::string CNewShopLayer::getPackName(int index) {
    if (index < 0 || index >= PACK_COUNT) return std::string();
    std::string format =
        CJSONParser::sharedJSONParser()->getStrRes(index == 0 ? KEY_DAILY_PACK_NAME : KEY_PACK_NAME);
    // Without the string file the coins alone still say what the pack is.
    if (format.empty()) format = "%s";
    return fillFormat(format, coinSale[index]);
}

void CNewShopLayer::addCoin(int index) {
    BBLOG("add coin index %d", index);
    if (index < 0 || index >= PACK_COUNT) return;
    int coins = getPackCoins(index);
    BBLOG("add coin %d", coins);
    CGameData* data = CGameData::sharedGameData();
    if (index == 0) {
        // The day goes into the record with the coins, in one write: a kill or a failed
        // settings write in between must not sell the pack twice. It holds when the payment
        // is answered after the shop closed, too.
        int year, month, day;
        today(&year, &month, &day);
        // Packs the day into one number whose order is date order: 9 March 2024 becomes 20240309.
        // getOldDate() takes it apart again.
        data->setDailyPackDate(year * 10000 + month * 100 + day);
        // Just a flag. update() does the rebuilding, so the table is not reloaded from inside the
        // payment's answer.
        if (pNewShopLayer) pNewShopLayer->m_bRefresh = true;
    }
    data->addCoin(coins);
    data->save();
    CToast::show(CJSONParser::sharedJSONParser()->formatStrRes("coinsadded", coins));
}

// pNewShopLayer is set after init succeeds, so it does not point to a layer that is about to be
// deleted.
CNewShopLayer* CNewShopLayer::create(const bamboo::Color4B& colour) {
    CNewShopLayer* p = new CNewShopLayer();
    if (p->initWithColour(colour)) {
        p->autorelease();
        pNewShopLayer = p;
        return p;
    }
    delete p;
    return nullptr;
}

CNewShopLayer::~CNewShopLayer() {
    // If a newer shop has already taken the pointer, the older one must leave it alone.
    if (pNewShopLayer == this) pNewShopLayer = nullptr;
    // The table keeps plain pointers to its data source and delegate.
    if (m_pTable) {
        m_pTable->setDataSource(nullptr);
        m_pTable->setDelegate(nullptr);
    }
}

// The order matters. The dates come first because the rows compare them, then the sheet that holds
// the frames, then the background, whose size and position the table and its rows are measured
// from. reloadData() comes after all of these.
bool CNewShopLayer::initWithColour(const bamboo::Color4B& colour) {
    bamboo::Director* director = bamboo::Director::getInstance();
    m_size = director->getWinSize();
    if (!initWithColor(colour, m_size.width, m_size.height)) return false;
    m_fScaleX = CConstants::SCALE_X / CConstants::POSITION_SCALE;
    m_fScaleY = CConstants::SCALE_Y / CConstants::POSITION_SCALE;
    getOldDate();
    getNowDay();
    m_bRefresh = false;

    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    if (!bamboo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
            files->fullPathForFilename("newshop.plist"), files->fullPathForFilename("newshop.png")))
        BBLOG("CNewShopLayer: the newshop sheet could not be loaded");
    createGameMoreBG();

    const bamboo::Size bg = m_pBg->getContentSize();
    // With a background 600 units high the view is 480 - 55 = 425 high and a row is 100, so a
    // little over four rows show at once.
    m_pTable = bamboo::TableView::create(
        this, bamboo::Size(bg.width * CConstants::SCALE_X, (bg.height * 4 / 5 - 55) * CConstants::SCALE_Y));
    m_pTable->setDirection(bamboo::ScrollViewDirection::VERTICAL);
    m_pTable->setVerticalFillOrder(bamboo::TableViewVerticalFillOrder::TOP_DOWN);
    m_pTable->setPosition((m_pBg->getPositionX() - 220) * m_fScaleX, m_pBg->getPositionY() - 320 * m_fScaleY);
    m_pTable->setDelegate(this);
    addChild(m_pTable, Z_SHOP);
    m_pTable->reloadData();

    scheduleUpdate();
    return true;
}

void CNewShopLayer::today(int* year, int* month, int* day) {
    if (s_todayYear != 0) {
        *year = s_todayYear;
        *month = s_todayMonth;
        *day = s_todayDay;
        return;
    }
    // The day is the device's local one. tm_year counts from 1900 and tm_mon from 0, so 124 and 2
    // mean March 2024.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    *year = local.tm_year + 1900;
    *month = local.tm_mon + 1;
    *day = local.tm_mday;
}

// Its main effect is to fill the m_iNow fields that the daily pack is compared with. The returned
// text has no padding, as in "2024:3:9".
std::string CNewShopLayer::getNowDay() {
    today(&m_iNowYear, &m_iNowMonth, &m_iNowDay);
    BBLOG("the year is %d", m_iNowYear);
    BBLOG("the month is %d", m_iNowMonth);
    BBLOG("the day is %d", m_iNowDay);
    // Three ints of at most 11 characters, two colons and the end mark need 36, so the text fits.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d:%d:%d", m_iNowYear, m_iNowMonth, m_iNowDay);
    return buf;
}

// Takes the later of two stored days. For a record of 20240310 against settings of 9 March 2024,
// stored is 20240309 and the record wins, splitting into 2024, 3 and 10. Equal days leave the
// settings' values, which are the same.
void CNewShopLayer::getOldDate() {
    if (CSetting::sharedSetting()->isHaveSaveFile()) {
        bamboo::UserDefault* ud = bamboo::UserDefault::getInstance();
        m_iOldYear = ud->getIntegerForKey(CSetting::KEY_YEAR, 0);
        m_iOldMonth = ud->getIntegerForKey(CSetting::KEY_MONTH, 0);
        m_iOldDay = ud->getIntegerForKey(CSetting::KEY_DAY, 0);
    }
    // The record's day is written with the coins and is the one to trust; the settings' day
    // still counts when it is the later (it may be from before the record kept one).
    const int recorded = CGameData::sharedGameData()->getDailyPackDate();
    // Worked out in long long because the year comes from a settings file, and a damaged large
    // value times 10000 could overflow an int.
    const long long stored = static_cast<long long>(m_iOldYear) * 10000 + m_iOldMonth * 100LL + m_iOldDay;
    if (recorded > stored) {
        m_iOldYear = recorded / 10000;
        m_iOldMonth = recorded / 100 % 100;
        m_iOldDay = recorded % 100;
    }
    BBLOG("the OldDate is %d,%d,%d", m_iOldYear, m_iOldMonth, m_iOldDay);
}

// Writes the day held in the m_iNow fields, not a fresh reading of the clock. getOldDate() reads
// these keys back.
void CNewShopLayer::saveOldDate() {
    CSetting::sharedSetting()->isHaveSaveFile();
    bamboo::UserDefault* ud = bamboo::UserDefault::getInstance();
    ud->setIntegerForKey(CSetting::KEY_YEAR, m_iNowYear);
    ud->setIntegerForKey(CSetting::KEY_MONTH, m_iNowMonth);
    ud->setIntegerForKey(CSetting::KEY_DAY, m_iNowDay);
    // A failed write is just logged, since addCoin() has already put the day into the player
    // record.
    if (!ud->flush()) BBLOG("the daily pack's date is not yet on disk");
    BBLOG("save date :%d,%d,%d", m_iNowYear, m_iNowMonth, m_iNowDay);
}

void CNewShopLayer::createGameMoreBG() {
    const float half = CLayout::halfWidth();
    const bamboo::Vec2 midBottom(0.5f, 0);
    m_pBg = CLayout::addSprite(this, "newshop_background.png", bamboo::Vec2(0.5f, 0.5f), half, 480, Z_SHOP);
    CLayout::addSprite(this, "getcoin_title.png", midBottom, half, 800, Z_SHOP);
    bamboo::MenuItemImage* back =
        CLayout::button("getcoin_return.png", "getcoin_return_s.png", this,
                        menu_selector(CNewShopLayer::returnCallback), midBottom, half, 90);
    // keyBackClicked() presses the first child of this menu, so the return button has to stay
    // first.
    m_pReturnMenu = bamboo::Menu::createWithItem(back);
    m_pReturnMenu->setPosition(0, 0);
    addChild(m_pReturnMenu, Z_SHOP);
    setKeypadEnabled(true);
}

void CNewShopLayer::keyBackClicked() {
    const auto& items = m_pReturnMenu->getChildren();
    if (!items.empty()) CBackKey::press(dynamic_cast<bamboo::MenuItem*>(items.front()));
}

// Builds one row and returns it without a parent; the caller must add it. m_pCellBg is replaced on
// each call and so refers to the latest row built. The children are placed in the frame's own
// units, because the scale set on the background applies to them too.
bamboo::Sprite* CNewShopLayer::createCellItem(unsigned index) {
    if (index >= PACK_COUNT) return nullptr;
    m_pCellBg = bamboo::Sprite::createWithSpriteFrameName("shopitem_bg.png");
    m_pCellBg->setScale(CConstants::SCALE_X, CConstants::SCALE_Y);
    m_pCellBg->setAnchorPoint(bamboo::Vec2(0, 0));
    m_pCellBg->setPosition(0, 0);
    const float w = m_pCellBg->getContentSize().width, h = m_pCellBg->getContentSize().height;

    bamboo::Sprite* icon = bamboo::Sprite::createWithSpriteFrameName(coinIconName[index]);
    icon->setPosition(w / 4 - 20, h / 2);
    m_pCellBg->addChild(icon);

    bamboo::LabelTTF* name = bamboo::LabelTTF::create(getPackName(static_cast<int>(index)),
                                                      CConstants::DEF_FONT_TYPE, NAME_FONT_SIZE);
    // Dark ink on the light item background.
    name->setColor(NAME_COLOUR);
    name->setAnchorPoint(bamboo::Vec2(0, 0.5f));
    name->setPosition(w / 2 - 50, h / 2);
    m_pCellBg->addChild(name);

    bamboo::MenuItemImage* buy = bamboo::MenuItemImage::create(
        "getcoin_button.png", "getcoin_button_s.png", this, menu_selector(CNewShopLayer::buyCallback));
    // The tag is how buyCallback() learns which pack was pressed.
    buy->setTag(static_cast<int>(index));
    // Every row's button shows the same picture; the pack's index tells them apart.
    buy->setName(CLayout::buttonName("getcoin_button.png") + "_" + std::to_string(index));
    buy->setAnchorPoint(bamboo::Vec2(0, 0.5f));
    buy->setPosition(0, 0);
    bamboo::Menu* menu = bamboo::Menu::createWithItem(buy);
    // The button stands inside its row's frame, at two thirds unless it would reach past it.
    const float buyX = std::min(2 * w / 3, w - ROW_MARGIN - buy->getContentSize().width);
    // In a row 400 wide with a button 150 wide, two thirds is about 267 but the limit is 400 - 14
    // - 150 = 236, so the button starts at 236.
    menu->setPosition(buyX, h / 2);
    m_pCellBg->addChild(menu);
    // The name keeps clear of the button: a name too wide is drawn smaller.
    const float room = buyX - NAME_GAP - name->getPositionX();
    // Continuing that row, the name starts at 150 and has 236 - 10 - 150 = 76 of room, so a name
    // 95 wide is scaled by 0.8. Without the check on room, a negative value would give a negative
    // scale.
    if (room > 0 && name->getContentSize().width > room) name->setScale(room / name->getContentSize().width);

    // The stored day is read again so that a rebuild after a purchase sees it. The row stays in
    // the list; just its button goes, along with the price, which is the button's child.
    if (index == 0) {
        getOldDate();
        if (m_iOldYear == m_iNowYear && m_iOldMonth == m_iNowMonth && m_iOldDay == m_iNowDay)
            buy->setVisible(false);
    }

    // The prices start with the full-width yen sign, which only the CJK font has; "Arial"
    // would show a box in its place.
    // In the grove's dark wood brown, the colour of every outline and of the body text, not
    // plain black.
    bamboo::LabelTTF* price =
        bamboo::LabelTTF::create(RmbBuyCoin[index], CConstants::DEF_FONT_TYPE, PRICE_FONT_SIZE);
    price->setColor(PRICE_COLOUR);
    price->setPosition(buy->getContentSize().width / 2, buy->getContentSize().height / 2);
    buy->addChild(price);
    return m_pCellBg;
}

// Applies the same comparison as the first row's button, so the two must be changed together.
bool CNewShopLayer::isDailyPackOffered() {
    getOldDate();
    return !(m_iOldYear == m_iNowYear && m_iOldMonth == m_iNowMonth && m_iOldDay == m_iNowDay);
}

// Tags 1 to 8 pass through as pack indexes. Tag 0, a tag outside the table, a null sender or one
// that is not a node all become 0, the daily pack.
void CNewShopLayer::buyCallback(bamboo::Ref* sender) {
    const bamboo::Node* item = dynamic_cast<const bamboo::Node*>(sender);
    const int tag = item ? item->getTag() : 0;
    const int index = tag >= 1 && tag <= 8 ? tag : 0;
    CAndGamePayInterface::callThirdPay(index);
}

// The owner is told while this layer is still its child, since getParent() could not find it after
// the removal. A parent that is not an IShopOwner is skipped and the shop just closes.
void CNewShopLayer::returnCallback(bamboo::Ref*) {
    if (IShopOwner* owner = dynamic_cast<IShopOwner*>(getParent())) {
        owner->setButtonIsClickable(true);
        owner->updateCoinLabel();
    }
    // Must stay last: it may free this layer, so no member may be used after it.
    removeFromParentAndCleanup(true);
}

// Runs each frame and does nothing until addCoin() raises the flag. The date is saved before the
// reload because building the first row reads it back.
void CNewShopLayer::update(float) {
    if (!m_bRefresh) return;
    saveOldDate();
    m_pTable->reloadData();
    m_bRefresh = false;
}

bamboo::Size CNewShopLayer::cellSizeForTable(bamboo::TableView*) {
    const bamboo::Size bg = m_pBg->getContentSize();
    return bamboo::Size(bg.width * CConstants::SCALE_X, bg.height / 6 * CConstants::SCALE_Y);
}

// A reused cell still holds its former row, so it is emptied first or two rows would be drawn over
// each other. The content is built anew on each call, which is what lets reloadData() update the
// daily button.
bamboo::TableViewCell* CNewShopLayer::tableCellAtIndex(bamboo::TableView* table, unsigned idx) {
    bamboo::TableViewCell* cell = table->dequeueCell();
    if (!cell) cell = bamboo::TableViewCell::create();
    cell->removeAllChildrenWithCleanup(true);
    if (bamboo::Sprite* item = createCellItem(idx)) cell->addChild(item);
    return cell;
}

unsigned CNewShopLayer::numberOfCellsInTableView(bamboo::TableView*) { return PACK_COUNT; }

// Passes a full alpha of 255 so that the opacity alone decides the darkness: 255 * 128 / 255 gives
// 128.
void CNewShopLayer::draw(bamboo::Renderer& renderer, const bamboo::AffineTransform&, uint8_t opacity,
                         const bamboo::Color3B& color) {
    CLayout::dimWindow(renderer, bamboo::Color4B(color, 255), opacity);
}
