// The coin shop: nine packs in a scrolling list, the daily pack sold once per calendar day,
// purchases handed to the host by pack index, and the host's success crediting and saving.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "App/CHostBridge.h"
#include "App/CHostNatives.h"
#include "Data/CGameData.h"
#include "Data/CSetting.h"
#include "Screens/CClassicScene.h"
#include "Screens/CNewShopLayer.h"
#include "Screens/IShopOwner.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/services/UserDefault.h"
#include "menu_fixture.h"

namespace {

// Takes the shop's purchases and remembers the pack indexes.
class PayHost : public CHostBridge::Host {
public:
    // Each method reports success, so the shop sees a host that takes what it is given; only the
    // pack indexes are kept.
    bool hasMethod(CHostBridge::Method) override { return true; }
    bool umengEvent(const char*) override { return true; }
    bool shareToSns(const std::string&) override { return true; }
    bool buy(int, int) override { return true; }
    // Notes the request and credits nothing, so a test can tell asking for a payment from
    // receiving one.
    bool payForCoin(int index) override {
        paid.push_back(index);
        return true;
    }
    std::vector<int> paid;
};

// A lobby stand-in that opens the shop over itself.
class Owner : public bamboo::Layer, public IShopOwner {
public:
    BAMBOO_CREATE_FUNC(Owner)
    void setButtonIsClickable(bool clickable) override { clickableCalls.push_back(clickable); }
    // Counts the calls, so that a test can demand exactly one refresh per closing.
    void updateCoinLabel() override { ++coinLabelUpdates; }
    std::vector<bool> clickableCalls;
    int coinLabelUpdates = 0;
};

// Opens the shop over a small owner layer on a fixed date. The helpers read coins and settings
// back from storage, not from live objects, so the tests check what was really saved.
class CoinShop : public menu_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        // Fixes the date, so that the results of the daily pack do not depend on the machine's
        // clock.
        CNewShopLayer::setToday(2026, 12, 24);
        useLanguage("en");
        m_scene = runEmptyScene();
        m_owner = Owner::create();
        m_scene->addChild(m_owner);
    }
    void TearDown() override {
        // Both values are static and would reach the next test. The host has to go because a test
        // may have set a local object, which is already destroyed when TearDown runs.
        CHostBridge::setHost(nullptr);
        CNewShopLayer::setToday(0, 0, 0);
        ScreenTest::TearDown();
    }
    // Adds the shop as the lobby would, above the owner's content and under tag 100, then runs a
    // frame. A failed create is reported and returned as null.
    CNewShopLayer* openShop() {
        CNewShopLayer* shop = CNewShopLayer::create(bamboo::Color4B(0, 0, 0, 32));
        EXPECT_NE(shop, nullptr);
        if (shop) m_owner->addChild(shop, 302, 100);
        step();
        return shop;
    }
    // The shop leaves its owner here, so callers must not use their pointer afterwards.
    void closeShop(CNewShopLayer* shop) {
        shop->returnCallback(nullptr);
        step();
    }
    // The buy button of the row showing pack `index`, or null when that row is not on screen.
    static bamboo::MenuItemImage* buyButton(CNewShopLayer* shop, unsigned index) {
        // A table holds cells only for the rows in view, so null here means scrolled out of sight
        // and not a wrong index.
        bamboo::TableViewCell* cell = shop->getTable()->cellAtIndex(index);
        if (!cell || cell->getChildren().empty()) return nullptr;
        // The button sits three levels down: the cell's first child is the row, one of the row's
        // children is a menu, and the menu's first child is the button.
        for (bamboo::Node* child : cell->getChildren().front()->getChildren())
            if (auto* menu = dynamic_cast<bamboo::Menu*>(child))
                return dynamic_cast<bamboo::MenuItemImage*>(menu->getChildren().front());
        return nullptr;
    }
    // Throws away the record in memory first, so the number comes from the file. A CGameData
    // pointer taken before this call is stale after it, which is why the tests keep plain numbers.
    static int savedCoins() {
        CGameData::purgeSharedGameData();
        return CGameData::sharedGameData()->getCoin();
    }
    // Reloads the store from its file. The fallback of -1 keeps a missing key apart from a stored
    // 0.
    static int storedSetting(const char* key) {
        bamboo::UserDefault::getInstance()->reload();
        return bamboo::UserDefault::getInstance()->getIntegerForKey(key, -1);
    }

    bamboo::Scene* m_scene = nullptr;
    // Plain pointers: the scene owns the layer.
    Owner* m_owner = nullptr;
};

TEST_F(CoinShop, NineRowsOfWhichFewerThanFiveShowSoTheListScrolls) {
    CNewShopLayer* shop = openShop();
    bamboo::TableView* table = shop->getTable();
    EXPECT_EQ(table->numberOfCells(), 9u);
    const float row = shop->cellSizeForTable(table).height;
    // Fewer than five rows fit the view, which is why the layout test further down looks at rows 0
    // to 3 only.
    EXPECT_LT(table->getViewSize().height / row, 5.0f);
    EXPECT_GT(table->getContainerSize().height, table->getViewSize().height);
    EXPECT_EQ(table->getDirection(), bamboo::ScrollViewDirection::VERTICAL);
    // Placed at design point (100, 160) of the lobby's layer.
    EXPECT_FLOAT_EQ(table->getPositionX(), 100);
    EXPECT_FLOAT_EQ(table->getPositionY(), 160);
    // Pack 0 is the top row; the last rows are further down the list.
    ASSERT_NE(buyButton(shop, 0), nullptr);
    EXPECT_EQ(buyButton(shop, 0)->getTag(), 0);
    // Row 8 has no cell until the list is scrolled to it.
    EXPECT_EQ(buyButton(shop, 8), nullptr);
}

TEST_F(CoinShop, ANewDeviceOffersTheDailyPack) {
    CNewShopLayer* shop = openShop();
    EXPECT_TRUE(shop->isDailyPackOffered());
    EXPECT_TRUE(buyButton(shop, 0)->isVisible());
    // A 0 and not the -1 fallback: the key is in the store, but no purchase date is.
    EXPECT_EQ(storedSetting(CSetting::KEY_YEAR), 0);
}

TEST_F(CoinShop, TheDailyPackIsSoldOnceADay) {
    const int before = CGameData::sharedGameData()->getCoin();
    CNewShopLayer* shop = openShop();
    CNewShopLayer::addCoin(0);
    // Checked before any frame has run, so the coins must be saved inside addCoin itself and not
    // by the shop's next update.
    EXPECT_EQ(savedCoins(), before + 188);
    // The date is recorded and the button goes on the next frame.
    step();
    EXPECT_EQ(storedSetting(CSetting::KEY_YEAR), 2026);
    EXPECT_EQ(storedSetting(CSetting::KEY_MONTH), 12);
    EXPECT_EQ(storedSetting(CSetting::KEY_DAY), 24);
    EXPECT_FALSE(buyButton(shop, 0)->isVisible());
    // Only the daily row loses its button; the other packs can be bought again.
    EXPECT_TRUE(buyButton(shop, 1)->isVisible());
    closeShop(shop);

    // A new shop object has to reach the same answer from the stored date.
    shop = openShop();
    EXPECT_FALSE(buyButton(shop, 0)->isVisible());
    closeShop(shop);

    // One day later the recorded 2026-12-24 no longer matches today, so the pack is on offer
    // again.
    CNewShopLayer::setToday(2026, 12, 25);
    shop = openShop();
    EXPECT_TRUE(buyButton(shop, 0)->isVisible());
}

struct PackCase {
    int index, coins;
};
class CoinShopPacks : public CoinShop, public ::testing::WithParamInterface<PackCase> {};

TEST_P(CoinShopPacks, SuccessCreditsThePackAndSaves) {
    const int before = CGameData::sharedGameData()->getCoin();
    CNewShopLayer* shop = openShop();
    CNewShopLayer::addCoin(GetParam().index);
    EXPECT_EQ(savedCoins(), before + GetParam().coins);
    // Runs the frame in which a date would be written, so that the checks below would catch one.
    step();
    // Only the daily pack records a date.
    EXPECT_EQ(storedSetting(CSetting::KEY_DAY), 0);
    EXPECT_TRUE(buyButton(shop, 0)->isVisible());
}

// Packs run from 0 to 8, so 9 lies just past the end and -1 just before the start; both must
// credit nothing.
INSTANTIATE_TEST_SUITE_P(Packs, CoinShopPacks,
                         ::testing::Values(PackCase{8, 6666}, PackCase{3, 500}, PackCase{1, 110},
                                           PackCase{9, 0}, PackCase{-1, 0}));

TEST_F(CoinShop, ASuccessAfterTheShopClosedStillCreditsAndRecordsTheDay) {
    const int before = CGameData::sharedGameData()->getCoin();
    closeShop(openShop());
    // The static pointer is cleared on closing, so a late success finds no shop to talk to and has
    // to work without one.
    EXPECT_EQ(CNewShopLayer::pNewShopLayer, nullptr);
    CHostNatives::doPaySuccess(0);
    step();
    EXPECT_EQ(savedCoins(), before + 188);
    // The date is packed into one number: 2026 * 10000 + 12 * 100 + 24 = 20261224.
    EXPECT_EQ(CGameData::sharedGameData()->getDailyPackDate(), 20261224);
    EXPECT_FALSE(buyButton(openShop(), 0)->isVisible());
}

// Everything in memory is gone, as after a kill: the next start sees only the disk.
void forgetAllButTheDisk() {
    // Each of these objects is built anew from its file on the next use.
    CGameData::purgeSharedGameData();
    CSetting::purgeSharedSetting();
    bamboo::UserDefault::destroyInstance();
}

TEST_F(CoinShop, AKillRightAfterTheDailyPacksCoinsCannotSellItTwice) {
    const int before = CGameData::sharedGameData()->getCoin();
    closeShop(openShop());  // the settings exist, as on any device that opened the shop
    CNewShopLayer* shop = openShop();
    // Empties the stdio buffers before the fork; otherwise the child would inherit unwritten text
    // and could print it a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child works on its own copy of memory and shares only the files, so the parent's objects
    // learn nothing of the sale.
    if (child == 0) {
        // Killed between the payment and the shop's next frame, which writes the settings.
        bamboo::setLogEnabled(false);
        // Saves the coins and then dies before any frame can run. The exit code after the signal
        // keeps a surviving child from going on into the parent's half of the test.
        CNewShopLayer::addCoin(0);
        ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Accepts only death by SIGKILL, so a crash inside addCoin or an exit with 3 fails here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    closeShop(shop);

    // Comes after the fork's write, so the reads below take the child's file and not the parent's
    // older copy.
    forgetAllButTheDisk();
    EXPECT_EQ(storedSetting(CSetting::KEY_DAY), 0);  // the settings never heard of it
    EXPECT_EQ(CGameData::sharedGameData()->getCoin(), before + 188);
    shop = openShop();
    // With no day in the settings, the refusal can only come from the date saved together with the
    // coins.
    EXPECT_FALSE(shop->isDailyPackOffered());
    EXPECT_FALSE(buyButton(shop, 0)->isVisible());
}

TEST_F(CoinShop, ASettingsWriteThatFailsCannotSellTheDailyPackTwice) {
    CNewShopLayer* shop = openShop();
    // A directory where the settings file goes: their write fails, the record's does not.
    const std::string settings = bamboo::UserDefault::getInstance()->getFilePath();
    std::remove(settings.c_str());
    // The old file has to be removed first, as mkdir fails on a name that is in use.
    ASSERT_EQ(::mkdir(settings.c_str(), 0755), 0);
    CNewShopLayer::addCoin(0);
    step();
    closeShop(shop);

    forgetAllButTheDisk();
    // The answer must come from the game data, since the settings path still holds a directory.
    EXPECT_FALSE(openShop()->isDailyPackOffered());
    ::rmdir(settings.c_str());
}

TEST_F(CoinShop, BuyButtonsHandTheirPackToTheHost) {
    PayHost host;
    CHostBridge::setHost(&host);
    CNewShopLayer* shop = openShop();
    buyButton(shop, 0)->activate();
    buyButton(shop, 2)->activate();
    // A sender outside 1..8 buys the daily pack, as a missing tag does.
    bamboo::MenuItemImage* stray =
        bamboo::MenuItemImage::create("getcoin_button.png", "getcoin_button_s.png", nullptr, nullptr);
    stray->setTag(12);
    shop->buyCallback(stray);
    shop->buyCallback(nullptr);
    // In order: tags 0 and 2 pass through, tag 12 falls back to 0, and so does a null sender.
    EXPECT_EQ(host.paid, (std::vector<int>{0, 2, 0, 0}));
    // The shop does not wait: nothing was credited.
    EXPECT_EQ(savedCoins(), 0);
}

TEST_F(CoinShop, ClosingGivesTheLobbyItsButtonsAndCoinsBack) {
    CNewShopLayer* shop = openShop();
    EXPECT_EQ(m_owner->getChildByTag(100), shop);
    closeShop(shop);
    EXPECT_EQ(m_owner->getChildByTag(100), nullptr);
    // One element, so the buttons were given back exactly once and never switched off through this
    // call.
    EXPECT_EQ(m_owner->clickableCalls, std::vector<bool>{true});
    EXPECT_EQ(m_owner->coinLabelUpdates, 1);
}

// Every row's buy button stands inside the row, and its name ends before the button.
TEST_F(CoinShop, ButtonsAndNamesStayInsideTheirRows) {
    CNewShopLayer* shop = openShop();
    for (unsigned i = 0; i < 4; ++i) {
        bamboo::MenuItemImage* buy = buyButton(shop, i);
        ASSERT_NE(buy, nullptr) << i;
        // Climbs from the button over its menu to the row. The menu's x is the button's left edge
        // in the row's coordinates.
        bamboo::Node* row = buy->getParent()->getParent();
        const float rowRight = row->getContentSize().width;
        const float buyLeft = buy->getParent()->getPositionX();
        EXPECT_LE(buyLeft + buy->getContentSize().width, rowRight) << i;
        for (bamboo::Node* child : row->getChildren()) {
            if (auto* name = dynamic_cast<bamboo::LabelTTF*>(child)) {
                // The name's box is in the row's coordinates too, so both edges can be compared
                // directly.
                EXPECT_LT(name->getBoundingBox().getMaxX(), buyLeft) << i;
            }
        }
    }
}

TEST_F(CoinShop, PackNamesComeFromTheStringFilesFormats) {
    EXPECT_EQ(CNewShopLayer::getPackName(0), "188 coins\n(once a day)");
    EXPECT_EQ(CNewShopLayer::getPackName(8), "6666 coins");
    useLanguage("zh");
    EXPECT_EQ(CNewShopLayer::getPackName(0), "188金币\n(每日限购)");
    EXPECT_EQ(CNewShopLayer::getPackName(4), "880金币");
    // An index past the last pack gives an empty name.
    EXPECT_EQ(CNewShopLayer::getPackName(9), "");
}

// February 29 covers each leap rule: 2024 divides by 4, 1900 divides by 100 but not by 400, and
// 2000 divides by 400. The all-zero date is no calendar date, yet setToday takes it, and the
// fixture's TearDown relies on that.
TEST(ShopDate, OnlyRealCalendarDatesAreTakenAsToday) {
    EXPECT_TRUE(CNewShopLayer::isValidDate(2024, 2, 29));
    EXPECT_FALSE(CNewShopLayer::isValidDate(2026, 2, 29));
    EXPECT_FALSE(CNewShopLayer::isValidDate(1900, 2, 29));
    EXPECT_TRUE(CNewShopLayer::isValidDate(2000, 2, 29));
    EXPECT_FALSE(CNewShopLayer::isValidDate(2026, 13, 1));
    EXPECT_FALSE(CNewShopLayer::isValidDate(2026, 4, 31));
    EXPECT_FALSE(CNewShopLayer::isValidDate(0, 1, 1));
    EXPECT_FALSE(CNewShopLayer::setToday(2026, 2, 30));
    EXPECT_TRUE(CNewShopLayer::setToday(0, 0, 0));
}

}  // namespace

namespace {

class LobbyShop : public menu_test::ScreenTest {};

TEST_F(LobbyShop, TheLobbyOpensTheShopAndGetsItsCoinsAndButtonsBackOnClose) {
    CClassicScene* lobby = CClassicScene::create();
    ASSERT_NE(lobby, nullptr);
    bamboo::Director::getInstance()->runWithScene(lobby);
    step();
    lobby->getCoinCallback(nullptr);
    step();
    CNewShopLayer* shop = dynamic_cast<CNewShopLayer*>(lobby->getChildByTag(CClassicScene::TAG_SHOP));
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(lobby->getMenu()->isEnabled());
    // Credited while the shop covers the lobby, so the label can be checked for the new sum after
    // closing.
    CNewShopLayer::addCoin(3);
    shop->returnCallback(nullptr);
    step();
    EXPECT_EQ(lobby->getChildByTag(CClassicScene::TAG_SHOP), nullptr);
    EXPECT_TRUE(lobby->getMenu()->isEnabled());
    // Pack 3 is worth 500 and the record starts at 0.
    EXPECT_EQ(lobby->getCoinLabel()->getString(), "500");
}

}  // namespace
