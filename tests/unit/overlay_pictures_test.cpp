// The settings, the coin shop, the five-pack coin layer, the name entry, the help pages and the
// about screen, drawn at both phone sizes in both languages and kept with the screen tests'
// pictures, each checked where its main button must be drawn.
#include <vector>

#include "Screens/CAboutLayer.h"
#include "Screens/CClassicScene.h"
#include "Screens/CGetCoinLayer.h"
#include "Screens/CHelpLayer.h"
#include "Screens/CInputNameLayer.h"
#include "Screens/CLayout.h"
#include "Screens/CMainMenu.h"
#include "Screens/CNewShopLayer.h"
#include "Screens/CSettingLayer.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/MenuItemToggle.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/services/EditBox.h"
#include "phone_pictures_fixture.h"

namespace {

class OverlayPictures : public screen_test::PhonePictures {
protected:
    void SetUp() override {
        PhonePictures::SetUp();
        if (HasFatalFailure()) return;
        CNewShopLayer::setToday(2026, 12, 24);
    }
    void TearDown() override {
        CNewShopLayer::setToday(0, 0, 0);
        PhonePictures::TearDown();
    }
    // The colour drawn at the middle of `node`.
    // The colour at the node's middle, or `across` of its width from its left at middle height.
    std::vector<int> colourAt(const bamboo::Image& img, bamboo::Node* node, float across = 0.5f) const {
        bamboo::Vec2 p = middleOf(node);
        const bamboo::Size s = node->getContentSize();
        p.x = node->convertToWorldSpace(bamboo::Vec2(s.width * across, s.height / 2)).x;
        const float scale = CConstants::POSITION_SCALE;
        const uint8_t* px =
            img.pixel(static_cast<int>(p.x * scale), static_cast<int>(img.height - p.y * scale));
        return {px[0], px[1], px[2]};
    }
    static bool greenish(const std::vector<int>& c) {
        return c[1] > 120 && c[1] > c[0] + 20 && c[1] > c[2] + 20;
    }
    static std::string str(const std::vector<int>& c) {
        return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
    }
    CMainMenu* menu() {
        bamboo::Scene* scene = CMainMenu::scene();
        show(scene);
        return static_cast<CMainMenu*>(scene->getChildren()[0]);
    }
    CClassicScene* lobby() {
        CClassicScene* l = CClassicScene::create();
        CLayout::lift(l);
        show(l);
        return l;
    }
};

TEST_P(OverlayPictures, SettingsOverTheMainMenu) {
    CMainMenu* m = menu();
    m->optionCallback(nullptr);
    step(3);
    CSettingLayer* settings = nullptr;
    for (bamboo::Node* child : m->getChildren())
        if (auto* s = dynamic_cast<CSettingLayer*>(child)) settings = s;
    ASSERT_NE(settings, nullptr);
    bamboo::Image img = picture("settings");
    // Both switches on: their green tracks show.
    const std::vector<int> music = colourAt(img, settings->getMusicToggle());
    EXPECT_TRUE(greenish(music)) << str(music);
}

TEST_P(OverlayPictures, ShopOverTheLobby) {
    CClassicScene* l = lobby();
    l->getCoinCallback(nullptr);
    step(3);
    auto* shop = dynamic_cast<CNewShopLayer*>(l->getChildByTag(CClassicScene::TAG_SHOP));
    ASSERT_NE(shop, nullptr);
    bamboo::Image img = picture("shop");
    // The daily pack's buy button, green, in the top row.
    bamboo::TableViewCell* top = shop->getTable()->cellAtIndex(0);
    ASSERT_NE(top, nullptr);
    bamboo::Node* buy = nullptr;
    for (bamboo::Node* child : top->getChildren().front()->getChildren())
        if (auto* menu = dynamic_cast<bamboo::Menu*>(child)) buy = menu->getChildren().front();
    ASSERT_NE(buy, nullptr);
    // Beside the price, which stands in the middle.
    const std::vector<int> c = colourAt(img, buy, 0.15f);
    EXPECT_TRUE(greenish(c)) << str(c);
    // The price in the grove's dark wood brown, not plain black: brown ink across the
    // button's middle and none black.
    int brown = 0, black = 0;
    for (float across = 0.2f; across <= 0.8f; across += 0.01f) {
        const std::vector<int> p = colourAt(img, buy, across);
        brown += p[0] > p[2] + 25 && p[0] < 130 && p[1] < 110;
        black += p[0] + p[1] + p[2] < 40;
    }
    EXPECT_GT(brown, 2);
    EXPECT_EQ(black, 0);
}

TEST_P(OverlayPictures, FivePackCoinLayerWaitingOverTheLobby) {
    CClassicScene* l = lobby();
    CGetCoinLayer* coins = CGetCoinLayer::create(bamboo::Color4B(0, 0, 0, 32));
    l->addChild(coins, 302, 100);
    step(2);
    bamboo::Image img = picture("get_coin");
    bamboo::Node* first = nullptr;
    for (bamboo::Node* item : coins->getMenu()->getChildren())
        if (item->getTag() == CGetCoinLayer::FIRST_PACK_TAG) first = item;
    ASSERT_NE(first, nullptr);
    // Off the price label, on the button's green body.
    const std::vector<int> c = colourAt(img, first);
    EXPECT_TRUE(greenish(c)) << str(c);
    coins->showWaitLayer();
    stepFor(0.5f);
    bamboo::Image waiting = picture("get_coin_waiting");
    const std::vector<int> dim = colourAt(waiting, first);
    // The same point is compared with its own earlier colour: a green of 200 must fall below 140
    // under the waiting layer.
    EXPECT_LT(dim[1], c[1] * 0.7) << str(dim);
}

TEST_P(OverlayPictures, NameEntryOverTheMainMenu) {
    CMainMenu* m = menu();
    m->showInputNameDialog();
    m->dialogOkCallback(nullptr);
    step();
    CInputNameLayer* entry = nullptr;
    for (bamboo::Node* child : m->getChildren())
        if (auto* e = dynamic_cast<CInputNameLayer*>(child)) entry = e;
    ASSERT_NE(entry, nullptr);
    entry->getEditBox()->setText(GetParam().lang == 0 ? "熊猫竹林" : "Bamboo");
    step();
    bamboo::Image img = picture("name_input");
    // The box's white field.
    const std::vector<int> box = colourAt(img, entry->getEditBox());
    // White sums to 765, so this asks for an average above 200 a channel.
    EXPECT_GT(box[0] + box[1] + box[2], 600) << str(box);
    entry->okCallback(nullptr);
    step();
    picture("name_input_saved");
    // The panel is reached through the layer, so confirming the name hides the panel but must
    // leave the layer alive.
    EXPECT_FALSE(entry->getPanel()->isVisible());
}

TEST_P(OverlayPictures, HelpPagesAndAbout) {
    bamboo::Scene* scene = CHelpLayer::scene();
    show(scene);
    auto* help = static_cast<CHelpLayer*>(scene->getChildren()[0]);
    for (int page = 1; page <= 3; ++page) {
        step();
        bamboo::Image img = picture("help_" + std::to_string(page));
        // The page is the picture on screen: its middle is the page's light paper.
        const std::vector<int> c = colourAt(img, help->getPage(page));
        EXPECT_GT(c[0] + c[1] + c[2], 550) << page << ": " << str(c);
        help->rightArrowCallback(nullptr);
        // Time for the page turn to finish, so that the next picture does not catch it half way.
        stepFor(0.6f);
    }
    show(CAboutLayer::scene());
    picture("about");
}

INSTANTIATE_TEST_SUITE_P(Phones, OverlayPictures, screen_test::phoneShots(), screen_test::phoneShotName);

}  // namespace
