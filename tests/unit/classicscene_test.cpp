// The classic lobby: picking and unpicking props against the coins held, the refusal with its
// sound and blink, the description, and what start takes and gives.
#include "App/CJSONParser.h"
#include "Screens/CClassicScene.h"
#include "Screens/CLayout.h"
#include "Screens/CNewShopLayer.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemToggle.h"
#include "screen_fixture.h"

namespace {

using screen_test::ScreenTest;
// Presses the classic lobby's prop toggles and follows the result through the cost, the colours,
// the coins and the stock. These values index the toggles and price labels as well as the stock,
// so their order must match the game's. The prices the tests rely on are 160 for the storm, 50 for
// the rocket, 40 for the key and 30 for the wand. Each test opens a lobby with an exact number of
// coins, because a pick is refused when the total would exceed them.
enum { STORM, ROCKET, KEY, WAND };
const bamboo::Color3B kRed(255, 0, 0);

class Lobby : public ScreenTest {
protected:
    // A lobby over the coins given, shown.
    CClassicScene* open(int coins) {
        CGameData* data = CGameData::sharedGameData();
        data->endFirstPlay();
        // Emptying the purse first makes the sum exact, whatever the player held before.
        data->subCoin(data->getCoin());
        data->addCoin(coins);
        CClassicScene* lobby = CClassicScene::create();
        EXPECT_NE(lobby, nullptr);
        show(lobby);
        return lobby;
    }
    // Presses prop `i`'s toggle as a tap would: it flips, then its handler runs.
    void press(CClassicScene* lobby, int i) { lobby->getToggle(i)->activate(); }
    static bool picked(CClassicScene* lobby, int i) { return lobby->getToggle(i)->getSelectedIndex() == 1; }
    // Counts the refusal sound over the whole test so far, so the expected number grows with each
    // refusal.
    int refusals() const { return effectCount("bird5.mp3"); }
    static std::string text(const char* key) { return CJSONParser::sharedJSONParser()->getStrRes(key); }
};

TEST_F(Lobby, WithAHundredCoinsTheStormAndThenTheWandAreRefused) {
    CClassicScene* lobby = open(100);
    const bamboo::Color3B normal = lobby->getNormalColour();
    // 160 is more than 100, so the toggle flips back and the cost stays 0, yet the description
    // still changes to the storm's.
    press(lobby, STORM);
    EXPECT_FALSE(picked(lobby, STORM));
    EXPECT_EQ(lobby->getCost(), 0);
    EXPECT_EQ(lobby->getCostLabel()->getString(), "0");
    EXPECT_EQ(refusals(), 1);
    EXPECT_EQ(lobby->getDescription()->getString(), text("stromdescr"));
    // Red, normal, red... every 0.3 s: five red ticks within 3 s, and the normal colour after.
    int redTicks = 0;
    bool wasRed = false;
    for (int frame = 0; frame < 200; ++frame) {
        step();
        const bool red = lobby->getPriceLabel(STORM)->getColor() == kRed;
        // Counts only changes into red, not red frames. Ticks at 0.3, 0.9, 1.5, 2.1 and 2.7 s turn
        // it red, which makes five; the 200 frames run past the end at 3 s.
        if (red && !wasRed) ++redTicks;
        wasRed = red;
        // The coin label blinks in step with the refused price, while the other prices keep their
        // colour.
        EXPECT_EQ(lobby->getCoinLabel()->getColor() == kRed, red);
        EXPECT_EQ(lobby->getPriceLabel(ROCKET)->getColor(), normal);
    }
    EXPECT_EQ(redTicks, 5);
    EXPECT_EQ(lobby->getPriceLabel(STORM)->getColor(), normal);

    press(lobby, ROCKET);
    press(lobby, KEY);
    EXPECT_TRUE(picked(lobby, ROCKET));
    EXPECT_TRUE(picked(lobby, KEY));
    EXPECT_EQ(lobby->getCost(), 90);
    EXPECT_EQ(lobby->getCostLabel()->getString(), "90");
    // 50 + 40 = 90 are already picked, and the wand would make 120.
    press(lobby, WAND);
    EXPECT_FALSE(picked(lobby, WAND));
    EXPECT_EQ(lobby->getCost(), 90);
    EXPECT_EQ(refusals(), 2);
    stepFor(0.35f);
    EXPECT_EQ(lobby->getPriceLabel(WAND)->getColor(), kRed);
    for (int i : {STORM, ROCKET, KEY}) EXPECT_EQ(lobby->getPriceLabel(i)->getColor(), normal) << i;
}

TEST_F(Lobby, ARefusalDuringABlinkStartsAgainFromNormalColours) {
    CClassicScene* lobby = open(100);
    const bamboo::Color3B normal = lobby->getNormalColour();
    press(lobby, STORM);
    stepFor(0.35f);
    ASSERT_EQ(lobby->getPriceLabel(STORM)->getColor(), kRed);
    press(lobby, ROCKET);
    press(lobby, WAND);
    press(lobby, KEY);  // 120 > 100: refused while the storm's blink runs
    // Checked without stepping a frame: the new refusal itself restores the old label, which no
    // tick would reach any more.
    EXPECT_EQ(lobby->getPriceLabel(STORM)->getColor(), normal);
    EXPECT_EQ(lobby->getCost(), 80);
    // Ten fresh ticks from the refusal of the key: the ninth (red) at 2.7 s, the tenth ends it
    // in the normal colour at 3 s.
    stepFor(2.8f);
    EXPECT_EQ(lobby->getPriceLabel(KEY)->getColor(), kRed);
    stepFor(0.3f);
    EXPECT_EQ(lobby->getPriceLabel(KEY)->getColor(), normal);
    // A leftover tick from either blink would turn a label red again in this time.
    stepFor(0.6f);
    EXPECT_EQ(lobby->getPriceLabel(KEY)->getColor(), normal);
    EXPECT_EQ(lobby->getPriceLabel(STORM)->getColor(), normal);
}

TEST_F(Lobby, UnpickingOneOfSeveralSubtractsItsPriceAndTheLastResetsAll) {
    CClassicScene* lobby = open(1000);
    press(lobby, STORM);
    press(lobby, WAND);
    EXPECT_EQ(lobby->getCost(), 190);
    // 190 - 160 leaves the wand's 30. The description stays at the storm's while something is
    // still picked; only the last unpick brings back the general text.
    press(lobby, STORM);
    EXPECT_EQ(lobby->getCost(), 30);
    EXPECT_EQ(lobby->getDescription()->getString(), text("stromdescr"));
    press(lobby, WAND);
    EXPECT_EQ(lobby->getCost(), 0);
    EXPECT_EQ(lobby->getCostLabel()->getString(), "0");
    EXPECT_EQ(lobby->getDescription()->getString(), text("propsdescr"));
    EXPECT_EQ(refusals(), 0);
}

TEST_F(Lobby, StartTakesThePriceAndAddsOneOfEachPickedProp) {
    CClassicScene* lobby = open(300);
    CGameData* data = CGameData::sharedGameData();
    data->setPropsNum(ROCKET, 2);
    press(lobby, ROCKET);
    press(lobby, KEY);
    lobby->startGameCallback(nullptr);
    // 300 - 50 - 40 = 210, checked before any frame: unlike the versus lobby, this one charges
    // inside the callback.
    EXPECT_EQ(data->getCoin(), 210);
    EXPECT_EQ(data->getPropsNum(STORM), 0);
    EXPECT_EQ(data->getPropsNum(ROCKET), 3);
    EXPECT_EQ(data->getPropsNum(KEY), 1);
    EXPECT_EQ(data->getPropsNum(WAND), 0);
    EXPECT_EQ(effectCount("click_classic.mp3"), 1);
    step();
    EXPECT_EQ(bamboo::Director::getInstance()->getRunningScene()->getSceneName(), "game");
    // One scene means the game replaced the lobby instead of being pushed on top of it.
    EXPECT_EQ(bamboo::Director::getInstance()->getSceneCount(), 1u);
}

TEST_F(Lobby, GetCoinOpensTheShopOverTheLobbyWithItsMenuOff) {
    CClassicScene* lobby = open(50);
    lobby->getCoinCallback(nullptr);
    // The lobby stays in place under the shop, so its menu is switched off until the shop closes.
    EXPECT_FALSE(lobby->getMenu()->isEnabled());
    CNewShopLayer* shop = dynamic_cast<CNewShopLayer*>(lobby->getChildByTag(CClassicScene::TAG_SHOP));
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getLocalZOrder(), 302);
    EXPECT_EQ(shop->getOpacity(), CLayout::DIM_ALPHA);
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"umengEvent(00006)"}));
    // The shop refreshes the coins when it closes.
    CGameData::sharedGameData()->addCoin(600);
    // The coins were added while the shop was open; closing it makes the lobby show 50 + 600 = 650
    // and turns the menu on again.
    shop->returnCallback(nullptr);
    step();
    EXPECT_TRUE(lobby->getMenu()->isEnabled());
    EXPECT_EQ(lobby->getCoinLabel()->getString(), "650");
}

}  // namespace
