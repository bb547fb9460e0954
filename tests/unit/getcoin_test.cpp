// The five-pack coin layer: its rows and prices in both languages, a buy handed to the host's
// "buy", and the host's natives putting up and taking down its waiting overlay and crediting
// coins, through the desktop store as the desktop plays the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/CHostBridge.h"
#include "App/CHostNatives.h"
#include "Data/CGameData.h"
#include "DesktopHost.h"
#include "Screens/CGetCoinLayer.h"
#include "Screens/CWaitingLayer.h"
#include "StoreConfirmLayer.h"
#include "bamboo/core/Menu.h"
#include "menu_fixture.h"

namespace {

// One flag answers for the whole host, and buy records its arguments only when that flag is set,
// so an empty calls list proves no purchase was accepted.
class BuyHost : public CHostBridge::Host {
public:
    explicit BuyHost(bool has) : m_has(has) {}
    bool hasMethod(CHostBridge::Method) override { return m_has; }
    bool umengEvent(const char*) override { return m_has; }
    bool shareToSns(const std::string&) override { return m_has; }
    bool buy(int pack, int order) override {
        if (m_has) calls.push_back({pack, order});
        return m_has;
    }
    bool payForCoin(int) override { return m_has; }
    std::vector<std::pair<int, int>> calls;

private:
    bool m_has;
};

// Puts the coin layer on an empty scene under the tag the natives look it up by, so a test can
// call either the layer or the natives and see the same object change.
class CoinLayer : public menu_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A fatal failure in the base set-up only leaves that function, so without this check the
        // lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        useLanguage("en");
        m_scene = runEmptyScene();
        m_layer = CGetCoinLayer::create(bamboo::Color4B(0, 0, 0, 32));
        ASSERT_NE(m_layer, nullptr);
        m_scene->addChild(m_layer, 302, CHostNatives::COIN_LAYER_TAG);
        step();
    }
    void TearDown() override {
        // The hosts are locals of the test bodies and are already destroyed here, so the bridge
        // must let go of its pointer before the base tears the rest down.
        CHostBridge::setHost(nullptr);
        ScreenTest::TearDown();
    }
    // Finds the button by its tag, FIRST_PACK_TAG plus a pack from 0 to 4, and gives null when no
    // item carries it.
    bamboo::Node* buyButton(int pack) const {
        for (bamboo::Node* item : m_layer->getMenu()->getChildren())
            if (item->getTag() == CGetCoinLayer::FIRST_PACK_TAG + pack) return item;
        return nullptr;
    }
    // Drops the shared data first, so the total comes from a new instance and a credit held only
    // in memory would not count. Pointers to the old instance must not be used afterwards.
    static int savedCoins() {
        CGameData::purgeSharedGameData();
        return CGameData::sharedGameData()->getCoin();
    }

    bamboo::Scene* m_scene = nullptr;
    // Not owned here: once returnCallback has run and a frame has passed, tests ask the scene or
    // the natives instead of using this pointer.
    CGetCoinLayer* m_layer = nullptr;
};

TEST_F(CoinLayer, FivePacksPricedInTheirLanguage) {
    for (int pack = 0; pack < 5; ++pack) EXPECT_NE(buyButton(pack), nullptr) << pack;
    EXPECT_EQ(m_layer->getMenu()->getChildrenCount(), 6u);  // and return
    const char* en[] = {"$0.99", "$1.99", "$2.99", "$4.99", "$5.99"};
    const char* zh[] = {"y6", "y12", "y18", "y30", "y40"};
    for (int pack = 0; pack < 5; ++pack) EXPECT_EQ(CGetCoinLayer::priceText(pack), en[pack]);
    // The layer was built in English and is not rebuilt, so priceText has to read the language at
    // each call.
    CConstants::CUR_LANG = 0;
    for (int pack = 0; pack < 5; ++pack) EXPECT_EQ(CGetCoinLayer::priceText(pack), zh[pack]);
    EXPECT_EQ(CGetCoinLayer::priceText(5), "");
    EXPECT_STREQ(m_layer->overlayName(), "get_coin");
}

TEST_F(CoinLayer, ABuyGoesToTheHostWithItsPackAndAnOrderNumber) {
    BuyHost host(true);
    CHostBridge::setHost(&host);
    m_layer->buyCallback(buyButton(0));
    // The callback is handed only the button, so the pack must come from it: the one tagged
    // FIRST_PACK_TAG + 4 has to reach the host as pack 4.
    m_layer->buyCallback(buyButton(4));
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].first, 0);
    EXPECT_EQ(host.calls[1].first, 4);
    // Only the range of the order number is fixed, 0 to 999; two buys may carry the same one.
    for (const auto& c : host.calls) {
        EXPECT_GE(c.second, 0);
        EXPECT_LE(c.second, 999);
    }
    // Without the host's method nothing is asked, and nothing changes.
    BuyHost none(false);
    CHostBridge::setHost(&none);
    m_layer->buyCallback(buyButton(1));
    EXPECT_TRUE(none.calls.empty());
    // The hide report is what turns the menu back on, and a host without the method would send
    // none, so a menu switched off here would stay off.
    EXPECT_TRUE(m_layer->getMenu()->isEnabled());
}

TEST_F(CoinLayer, TheNativesShowHideAndCreditOnTheLayer) {
    EXPECT_EQ(CHostNatives::doShowWaitLayer(), CHostNatives::COIN_LAYER);
    EXPECT_FALSE(m_layer->getMenu()->isEnabled());
    CWaitingLayer* waiting = m_layer->getWaitingLayer();
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->getParent(), m_layer);
    EXPECT_EQ(waiting->getLocalZOrder(), 303);
    EXPECT_EQ(waiting->getColor(), bamboo::Color3B(0, 0, 0));
    EXPECT_EQ(waiting->getOpacity(), 128);
    // A second report keeps the one overlay.
    CHostNatives::doShowWaitLayer();
    EXPECT_EQ(m_layer->getWaitingLayer(), waiting);
    // Counted among the children because the getter could still return the first overlay while a
    // second one sat on top of it.
    int overlays = 0;
    for (bamboo::Node* child : m_layer->getChildren())
        overlays += dynamic_cast<CWaitingLayer*>(child) ? 1 : 0;
    EXPECT_EQ(overlays, 1);

    EXPECT_EQ(CHostNatives::doAddCoin(1300, 77), CHostNatives::COIN_LAYER);
    // The exact total relies on each test starting with no coins: 0 + 1300.
    EXPECT_EQ(savedCoins(), 1300);

    EXPECT_EQ(CHostNatives::doHideWaitLayer(), CHostNatives::COIN_LAYER);
    EXPECT_TRUE(m_layer->getMenu()->isEnabled());
    // Already null before any frame runs, so the second report below has no overlay left to
    // finish.
    EXPECT_EQ(m_layer->getWaitingLayer(), nullptr);
    // Reported twice, the overlay is finished once.
    CHostNatives::doHideWaitLayer();
    step();
    EXPECT_TRUE(m_layer->getMenu()->isEnabled());
}

// The test makes only the buy call; the store itself must report the wait, the credit and the
// hide, all within three frames.
TEST_F(CoinLayer, TheDesktopStoreCreditsAGrantedPackAndTakesTheOverlayDown) {
    DesktopHost host(DesktopStore::Mode::GRANT);
    CHostBridge::setHost(&host);
    m_layer->buyCallback(buyButton(1));
    step(3);
    EXPECT_EQ(savedCoins(), 1300);
    EXPECT_EQ(m_layer->getWaitingLayer(), nullptr);
    EXPECT_TRUE(m_layer->getMenu()->isEnabled());
}

TEST_F(CoinLayer, WhileTheStoreAsksTheOverlayIsUpAndTheMenuOff) {
    DesktopHost host(DesktopStore::Mode::ASK);
    CHostBridge::setHost(&host);
    m_layer->buyCallback(buyButton(3));
    step(3);
    StoreConfirmLayer* question = host.store().getPendingConfirmation();
    ASSERT_NE(question, nullptr);
    EXPECT_NE(m_layer->getWaitingLayer(), nullptr);
    EXPECT_FALSE(m_layer->getMenu()->isEnabled());
    // A refusal must end the wait just as a grant does, only without coins; otherwise the menu
    // would stay off.
    question->answer(false);
    step(3);
    EXPECT_EQ(savedCoins(), 0);
    EXPECT_EQ(m_layer->getWaitingLayer(), nullptr);
    EXPECT_TRUE(m_layer->getMenu()->isEnabled());
}

TEST_F(CoinLayer, ReturnRemovesItSoLaterReportsFindNothing) {
    m_layer->returnCallback(nullptr);
    step();
    // With no layer under the tag the credit is dropped, not kept for later: 600 is reported and
    // the saved total stays 0.
    EXPECT_EQ(CHostNatives::doAddCoin(600, 0), CHostNatives::NO_CHILD);
    EXPECT_EQ(savedCoins(), 0);
}

// Back closes the overlay as its return button does, but not while a purchase is in the air
// (the menu is off then, and the store's question takes Back first).
TEST_F(CoinLayer, BackClosesItUnlessAPurchaseIsUnderWay) {
    DesktopHost host(DesktopStore::Mode::ASK);
    CHostBridge::setHost(&host);
    m_layer->buyCallback(buyButton(1));
    step(3);
    ASSERT_NE(host.store().getPendingConfirmation(), nullptr);
    // Called on the layer directly, since a dispatched Back would go to the store's question and
    // never test the layer's own refusal.
    m_layer->keyBackClicked();
    step();
    EXPECT_EQ(m_scene->getChildByTag(CHostNatives::COIN_LAYER_TAG), m_layer);
    host.store().getPendingConfirmation()->answer(false);
    step(3);
    // The question is gone and the menu is on again, so this Back goes through the dispatcher and
    // reaches the layer.
    bamboo::Director::getInstance()->getKeypadDispatcher()->dispatchBack();
    step();
    EXPECT_EQ(m_scene->getChildByTag(CHostNatives::COIN_LAYER_TAG), nullptr);
}

}  // namespace
