// The main menu: what its menu holds, the first-start gift, the classic button, and the
// name-required prompt of the fight and rank handlers.
#include "Screens/CClassicScene.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CInputNameLayer.h"
#include "Screens/CLayout.h"
#include "Screens/CMainMenu.h"
#include "Screens/CSettingLayer.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItem.h"
#include "screen_fixture.h"

namespace {

using screen_test::ScreenTest;

class MainMenu : public ScreenTest {
protected:
    // Shows a fresh menu and hands back its layer. The check for exactly one child backs the
    // unchecked cast below it: with a second child, index 0 might be something else. The checks
    // are EXPECT because gtest's ASSERT macros can only leave a function that returns void.
    CMainMenu* open() {
        bamboo::Scene* scene = CMainMenu::scene();
        EXPECT_NE(scene, nullptr);
        show(scene);
        EXPECT_EQ(scene->getChildrenCount(), 1u);
        return static_cast<CMainMenu*>(scene->getChildren()[0]);
    }
};

TEST_F(MainMenu, ClassicFightRankAndOptionArePlaced) {
    CMainMenu* menu = open();
    // The lift sits on the layer itself, so the item positions below are local to their menu and
    // do not contain it.
    EXPECT_NEAR(menu->getPositionY(), 88, 1e-3);
    const auto& items = menu->getMenu()->getChildren();
    // Stops the test here on a wrong count, since the lines below index up to items[3].
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->getPosition(), bamboo::Vec2(470, 460));
    EXPECT_EQ(items[1], menu->getFightItem());
    EXPECT_EQ(items[1]->getPosition(), bamboo::Vec2(465, 360));
    EXPECT_EQ(items[2], menu->getRankItem());
    EXPECT_EQ(items[2]->getPosition(), bamboo::Vec2(480, 264));
    EXPECT_EQ(items[3]->getPosition(), bamboo::Vec2(480, 175));
}

TEST_F(MainMenu, TheFirstVisitGivesThreeHundredCoinsOnceAndSavesAtOnce) {
    // Opening the menu is what grants the gift; no call-back has to be pressed.
    open();
    CGameData* data = CGameData::sharedGameData();
    EXPECT_EQ(data->getCoin(), 300);
    EXPECT_FALSE(data->isFirstPlay());
    // Saved already: a fresh read of the file sees it.
    CGameData::purgeSharedGameData();
    EXPECT_FALSE(CGameData::sharedGameData()->isFirstPlay());
    EXPECT_EQ(CGameData::sharedGameData()->getCoin(), 300);
    // The help screen is pushed over the menu a moment later.
    stepFor(0.2f);
    EXPECT_EQ(bamboo::Director::getInstance()->getSceneCount(), 2u);
    EXPECT_EQ(bamboo::Director::getInstance()->getRunningScene()->getSceneName(), "help");
    // Only the first visit does.
    open();
    // Waits as long as the first time, so that a second help screen would have been pushed by now.
    stepFor(0.2f);
    EXPECT_EQ(bamboo::Director::getInstance()->getRunningScene()->getSceneName(), "main_menu");
    // Still 300 and not 600: the gift is tied to the saved first-play flag, not to the opening of
    // the menu.
    EXPECT_EQ(CGameData::sharedGameData()->getCoin(), 300);
}

TEST_F(MainMenu, ClassicPushesTheLobbyLiftedAndSendsItsEvent) {
    CMainMenu* menu = open();
    // Starts from the other value, so that the 0 checked below must come from the call-back.
    CConstants::MODE = 1;
    menu->classicModeCallback(nullptr);
    step();
    bamboo::Director* d = bamboo::Director::getInstance();
    EXPECT_EQ(d->getSceneCount(), 2u);
    EXPECT_EQ(d->getRunningScene()->getSceneName(), "classic_lobby");
    EXPECT_NEAR(d->getRunningScene()->getPositionY(), 88, 1e-3);
    EXPECT_EQ(CConstants::MODE, 0);
    // The whole list is compared without being cleared first, so opening the menu may not add a
    // call of its own either.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"umengEvent(00001)"}));
    EXPECT_EQ(effectCount("click_classic.mp3"), 1);
    // Its return button uncovers the same menu.
    static_cast<CClassicScene*>(d->getRunningScene())->returnCallback(nullptr);
    step();
    EXPECT_EQ(d->getSceneCount(), 1u);
    // The same pointer shows that the menu was kept under the lobby and not built again.
    EXPECT_EQ(d->getRunningScene()->getChildren()[0], menu);
}

TEST_F(MainMenu, WithoutANameFightAndRankAskForOneAndReuseTheirPrompt) {
    CMainMenu* menu = open();
    // Drops whatever was recorded up to here, so that the empty list below speaks for the handlers
    // alone.
    m_host.calls.clear();
    menu->fightModeCallback(nullptr);
    CDialogLayer* prompt = menu->getNameDialog();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->getLocalZOrder(), 303);
    EXPECT_EQ(prompt->getPosition(), bamboo::Vec2(80, 400));
    EXPECT_FALSE(menu->getMenu()->isEnabled());
    // With no name stored the handler stops at the prompt and sends no event.
    EXPECT_TRUE(m_host.calls.empty());
    menu->dialogOkCallback(nullptr);
    // The prompt is hidden, not destroyed; the pointer is used again below.
    EXPECT_FALSE(prompt->isVisible());
    // The name entry opens over the menu, which still answers beneath it.
    CInputNameLayer* entry = nullptr;
    // The entry is found by its type among the children.
    for (bamboo::Node* child : menu->getChildren())
        if (auto* e = dynamic_cast<CInputNameLayer*>(child)) entry = e;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getLocalZOrder(), 303);
    EXPECT_TRUE(menu->getMenu()->isEnabled());
    entry->returnCallback(nullptr);
    menu->rankCallback(nullptr);
    // The rank handler shows the prompt that the fight handler made, so both share one dialog and
    // one OK call-back.
    EXPECT_EQ(menu->getNameDialog(), prompt);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_TRUE(m_host.calls.empty());
    // The second prompt's OK shows the same entry again.
    menu->dialogOkCallback(nullptr);
    EXPECT_TRUE(entry->isVisible());
    // Counts the entries, because a second one stacked over the first would leave the visibility
    // check above true.
    int entries = 0;
    for (bamboo::Node* child : menu->getChildren()) entries += dynamic_cast<CInputNameLayer*>(child) ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

TEST_F(MainMenu, OptionOpensTheSettingsWithTheMenuOffUntilTheyClose) {
    CMainMenu* menu = open();
    m_host.calls.clear();
    menu->optionCallback(nullptr);
    CSettingLayer* settings = nullptr;
    // Finds the settings layer by type, as it is an ordinary child of the menu.
    for (bamboo::Node* child : menu->getChildren())
        if (auto* s = dynamic_cast<CSettingLayer*>(child)) settings = s;
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getLocalZOrder(), 302);
    EXPECT_EQ(settings->getOpacity(), CLayout::DIM_ALPHA);
    EXPECT_FALSE(menu->getMenu()->isEnabled());
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"umengEvent(00004)"}));
    settings->returnCallback(nullptr);
    // Gives the closing a frame before the children are looked through for a leftover layer.
    step();
    EXPECT_TRUE(menu->getMenu()->isEnabled());
    for (bamboo::Node* child : menu->getChildren()) EXPECT_EQ(dynamic_cast<CSettingLayer*>(child), nullptr);
}

}  // namespace
