#pragma once
// The classic lobby between the main menu and a game: four prop toggles with their prices, the
// total cost against the coins held, a description of the prop last touched, the coin shop,
// return, start and the rank screen. A prop the player cannot afford is refused at once with a sound and a
// blinking price; start takes the price, adds the picked props and opens the game.
#include "Screens/IShopOwner.h"
#include "bamboo/core/Color.h"
#include "bamboo/core/Geometry.h"
#include "bamboo/core/Scene.h"

namespace bamboo {
class LabelBMFont;
class LabelTTF;
class Layer;
class Menu;
class MenuItem;
class MenuItemToggle;
class Sprite;
}  // namespace bamboo

class CDialogLayer;

class CClassicScene : public bamboo::Scene, public IShopOwner {
public:
    // The classic props: 0 storm, 1 rocket, 2 key, 3 wand.
    static constexpr int PROPS = 4;
    // Tag of the coin shop inside the lobby.
    static constexpr int TAG_SHOP = 100;
    // Seconds between two ticks of the refusal blink, and the ticks it lasts.
    static const float BLINK_INTERVAL;
    static constexpr int BLINK_TICKS = 10;

    // A scene named "classic_lobby"; null on failure. The caller lifts it by 88 design units.
    static CClassicScene* create();
    bool init() override;
    ~CClassicScene() override;

    void stromCallback(bamboo::Ref* sender);
    void rocketCallback(bamboo::Ref* sender);
    void keyCallback(bamboo::Ref* sender);
    void wandCallback(bamboo::Ref* sender);
    // True when the coins cover m_iCost; otherwise starts the refusal blink.
    bool checkCoinIsEnough();
    // One tick of the refusal blink.
    void cfCoinNotEnough(float dt);
    void startGameCallback(bamboo::Ref* sender);
    // Back to the main menu below.
    void returnCallback(bamboo::Ref* sender);
    // Opens the coin shop over the lobby (once the shop exists).
    void getCoinCallback(bamboo::Ref* sender);
    // Switches the lobby menu on or off; the shop switches it on when it closes.
    void setButtonIsClickable(bool on) override;
    // Shows the coins held; the shop calls it when it closes.
    void updateCoinLabel() override;
    void umengEvent(const char* id);
    void rankCallback(bamboo::Ref* sender);
    void showInputNameDialog();
    void dialogOkCallback(bamboo::Ref* sender);

    // ---- what the screen holds, for its owner and tests ----
    int getCost() const { return m_iCost; }
    bamboo::MenuItemToggle* getToggle(int prop) const;
    bamboo::LabelBMFont* getPriceLabel(int prop) const;
    bamboo::LabelBMFont* getCoinLabel() const { return m_pCoinLabel; }
    bamboo::LabelBMFont* getCostLabel() const { return m_pCostLabel; }
    bamboo::LabelTTF* getDescription() const { return m_pDescr; }
    bamboo::Menu* getMenu() const { return m_pMenu; }
    const bamboo::Color3B& getNormalColour() const { return m_normalColour; }

protected:
    CClassicScene() = default;
    // Shows the text of string key `key` in the description, at the largest font size up to
    // the lobby's that fits the backing.
    void showDescription(const char* key);
    // The shared part of the four prop handlers, for prop `index` (its toggle has flipped).
    void propCallback(int index);

    bamboo::Size m_size;
    bamboo::Menu* m_pMenu = nullptr;
    bamboo::LabelTTF* m_pDescr = nullptr;
    bamboo::LabelBMFont* m_pPriceLabel[PROPS] = {};
    bamboo::LabelBMFont* m_pCoinLabel = nullptr;
    bamboo::LabelBMFont* m_pCostLabel = nullptr;
    bamboo::MenuItemToggle* m_pToggle[PROPS] = {};
    bamboo::Sprite* m_pDescrBg = nullptr;
    int m_iCost = 0;
    int m_iBlinkProp = 0;
    int m_iBlinkCount = 0;
    bool m_bBlinkRed = false;
    bamboo::Color3B m_normalColour;
    CDialogLayer* m_pNameDialog = nullptr;
    bamboo::Layer* m_pInputName = nullptr;
    // Retained: built but not placed.
    bamboo::MenuItem* m_pRankItem = nullptr;
};
