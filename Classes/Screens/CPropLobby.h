#pragma once
// What the classic and the versus lobby share: a row of prop toggles with their prices, the
// total cost against the coins held, a description of the prop last touched, the coin shop,
// and the refusal of a prop the player cannot afford (a sound, and the coins and that prop's
// price blinking red). Each lobby lays out its own screen and sells its own range of props.
#include "Screens/IShopOwner.h"
#include "bamboo/base/Color.h"
#include "bamboo/base/Geometry.h"
#include "bamboo/core/Ref.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/TouchDispatcher.h"

namespace bamboo {
class LabelBMFont;
class LabelTTF;
class Menu;
class MenuItem;
class MenuItemToggle;
class Node;
class Sprite;
}  // namespace bamboo

class CPropLobby : public bamboo::Scene, public IShopOwner, public bamboo::KeypadDelegate {
public:
    // Slots by prop index, enough for every prop a lobby sells.
    static constexpr int MAX_PROPS = 7;
    // Tag of the coin shop inside the lobby.
    static constexpr int TAG_SHOP = 100;
    // Seconds between two ticks of the refusal blink, and the ticks it lasts.
    static const float BLINK_INTERVAL;
    static constexpr int BLINK_TICKS = 10;

    // True when the coins cover m_iCost; otherwise starts the refusal blink.
    bool checkCoinIsEnough();
    // One tick of the refusal blink.
    void cfCoinNotEnough(float dt);
    // Opens the coin shop over the lobby (once the shop exists).
    void getCoinCallback(bamboo::Ref* sender);
    // Switches the lobby menu on or off; the shop switches it on when it closes.
    void setButtonIsClickable(bool on) override;
    // Shows the coins held; the shop calls it when it closes.
    void updateCoinLabel() override;
    void umengEvent(const char* id);
    // Back presses the lobby's back button; overlays over the lobby take it first.
    bool onKeyBack() override;
    void onEnter() override;
    void onExit() override;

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
    // The lobby sells the props firstProp..lastProp.
    CPropLobby(int firstProp, int lastProp);

    // A "coin_number.fnt" label of `value` at 0.7 of the slot scale.
    static bamboo::LabelBMFont* numberLabel(int value, const bamboo::Vec2& anchor, const bamboo::Vec2& pos);
    // The description, wrapped inside m_pDescrBg (placed at design height `bgY`) and centred on
    // it, showing the general text; the caller adds it.
    bamboo::LabelTTF* createDescription(float bgY);
    // Shows the text of string key `key` in the description, at the largest font size up to
    // the lobby's that fits the backing.
    void showDescription(const char* key);
    // The toggle of prop `index` at design (x, y) under `parent`, with its price above and its
    // backing below; returns the toggle for the lobby's menu.
    bamboo::MenuItemToggle* addPropSlot(bamboo::Node* parent, int index, const char* off, const char* on,
                                        bamboo::SEL_MenuHandler handler, float x, float y);
    // The shared part of the prop handlers, for prop `index` (its toggle has flipped).
    void propCallback(int index, const char* descrKey);

    const int m_iFirstProp;
    const int m_iLastProp;
    bamboo::Menu* m_pMenu = nullptr;
    bamboo::MenuItem* m_pBackItem = nullptr;  // set by each lobby
    bamboo::LabelTTF* m_pDescr = nullptr;
    bamboo::LabelBMFont* m_pPriceLabel[MAX_PROPS] = {};
    bamboo::LabelBMFont* m_pCoinLabel = nullptr;
    bamboo::LabelBMFont* m_pCostLabel = nullptr;
    bamboo::MenuItemToggle* m_pToggle[MAX_PROPS] = {};
    bamboo::Sprite* m_pDescrBg = nullptr;
    int m_iCost = 0;
    int m_iBlinkProp = 0;
    int m_iBlinkCount = 0;
    bool m_bBlinkRed = false;
    bamboo::Color3B m_normalColour;
};
