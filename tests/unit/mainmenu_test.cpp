// The main menu: what its menu holds, the first-start gift, the classic button, and the
// name-required prompt of the fight and rank handlers.
#include "Screens/CClassicScene.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CMainMenu.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItem.h"
#include "screen_fixture.h"

namespace {

using screen_test::ScreenTest;

class MainMenu : public ScreenTest {
protected:
    // The cast is unchecked, so the child count expected just above is what backs it. The scene
    // owns the returned menu, so the pointer is good only as long as that scene lives.
    CMainMenu* open() {
        bamboo::Scene* scene = CMainMenu::scene();
        EXPECT_NE(scene, nullptr);
        show(scene);
        EXPECT_EQ(scene->getChildrenCount(), 1u);
        return static_cast<CMainMenu*>(scene->getChildren()[0]);
    }
};

TEST_F(MainMenu, OnlyClassicAndOptionArePlaced) {
    CMainMenu* menu = open();
    EXPECT_NEAR(menu->getPositionY(), 88, 1e-3);
    const auto& items = menu->getMenu()->getChildren();
    // Asserted rather than expected, because the next lines index both entries.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->getPosition(), bamboo::Vec2(470, 460));
    EXPECT_EQ(items[1]->getPosition(), bamboo::Vec2(480, 175));
    // Built with their places and handlers, not shown.
    EXPECT_EQ(menu->getFightItem()->getParent(), nullptr);
    EXPECT_EQ(menu->getRankItem()->getParent(), nullptr);
    EXPECT_EQ(menu->getFightItem()->getPosition(), bamboo::Vec2(465, 360));
    EXPECT_EQ(menu->getRankItem()->getPosition(), bamboo::Vec2(480, 264));
}

TEST_F(MainMenu, TheFirstVisitGivesThreeHundredCoinsOnceAndSavesAtOnce) {
    open();
    CGameData* data = CGameData::sharedGameData();
    EXPECT_EQ(data->getCoin(), 300);
    EXPECT_FALSE(data->isFirstPlay());
    // Saved already: a fresh read of the file sees it.
    CGameData::purgeSharedGameData();
    // The pointer in data was taken before the purge, so the values are asked for through
    // sharedGameData() again and come from the newly read object.
    EXPECT_FALSE(CGameData::sharedGameData()->isFirstPlay());
    EXPECT_EQ(CGameData::sharedGameData()->getCoin(), 300);
    // Without a help screen nothing is pushed over the menu.
    stepFor(0.2f);
    EXPECT_EQ(bamboo::Director::getInstance()->getSceneCount(), 1u);
    // A second visit in the same test: a gift handed out again would make the count 600 instead of
    // 300.
    open();
    EXPECT_EQ(CGameData::sharedGameData()->getCoin(), 300);
}

TEST_F(MainMenu, ClassicPushesTheLobbyLiftedAndSendsItsEvent) {
    CMainMenu* menu = open();
    // Starts from a value other than 0, so the check for 0 below proves that the callback wrote
    // it.
    CConstants::MODE = 1;
    menu->classicModeCallback(nullptr);
    step();
    bamboo::Director* d = bamboo::Director::getInstance();
    EXPECT_EQ(d->getSceneCount(), 2u);
    EXPECT_EQ(d->getRunningScene()->getSceneName(), "classic_lobby");
    EXPECT_NEAR(d->getRunningScene()->getPositionY(), 88, 1e-3);
    EXPECT_EQ(CConstants::MODE, 0);
    // The list is not cleared after open(), so this equality also requires that opening the menu
    // made no host call.
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"umengEvent(00001)"}));
    EXPECT_EQ(effectCount("click_classic.mp3"), 1);
    // Its return button uncovers the same menu.
    static_cast<CClassicScene*>(d->getRunningScene())->returnCallback(nullptr);
    step();
    EXPECT_EQ(d->getSceneCount(), 1u);
    // Compares pointers: the menu's scene stayed on the stack under the lobby and was not built
    // anew.
    EXPECT_EQ(d->getRunningScene()->getChildren()[0], menu);
}

TEST_F(MainMenu, WithoutANameFightAndRankAskForOneAndReuseTheirPrompt) {
    CMainMenu* menu = open();
    // Cleared here so that the checks for an empty list see only what the handlers below send.
    m_host.calls.clear();
    menu->fightModeCallback(nullptr);
    CDialogLayer* prompt = menu->getNameDialog();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->getLocalZOrder(), 303);
    EXPECT_EQ(prompt->getPosition(), bamboo::Vec2(80, 400));
    // With the prompt up the menu beneath is switched off, so its buttons cannot be pressed
    // through it.
    EXPECT_FALSE(menu->getMenu()->isEnabled());
    EXPECT_TRUE(m_host.calls.empty());
    menu->dialogOkCallback(nullptr);
    EXPECT_FALSE(prompt->isVisible());
    // No name entry yet: the menu answers again.
    EXPECT_TRUE(menu->getMenu()->isEnabled());
    menu->rankCallback(nullptr);
    // The same pointer as before: OK only hid the prompt, and the rank handler shows it again
    // instead of building a second one.
    EXPECT_EQ(menu->getNameDialog(), prompt);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_TRUE(m_host.calls.empty());
}

TEST_F(MainMenu, OptionDoesNothingWhileThereAreNoSettings) {
    CMainMenu* menu = open();
    m_host.calls.clear();
    // A settings layer put on the menu would raise this count, so comparing it before and after
    // shows that nothing was opened.
    const size_t children = menu->getChildrenCount();
    menu->optionCallback(nullptr);
    EXPECT_EQ(menu->getChildrenCount(), children);
    // Had the handler switched the menu off without opening anything, no button would be left to
    // switch it on again.
    EXPECT_TRUE(menu->getMenu()->isEnabled());
    EXPECT_TRUE(m_host.calls.empty());
}

}  // namespace
