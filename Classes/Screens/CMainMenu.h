#pragma once
// The title screen: the sun, the logo, the classic, fight, rank and option buttons over the
// bamboo, the animal and the waving grass. The first visit gives 300 coins and opens the help
// screen; Back saves the player data and ends the game. The fight and rank buttons open the
// versus lobby and the rank screen once the player has a name.
#include "bamboo/base/Geometry.h"
#include "bamboo/core/Layer.h"

namespace bamboo {
class Menu;
class MenuItem;
class Scene;
}  // namespace bamboo

class CDialogLayer;

class CMainMenu : public bamboo::Layer {
public:
    // Built and initialised; null on failure.
    static CMainMenu* create();
    // A scene named "main_menu" holding a new menu lifted by 88 design units; every screen
    // that returns to the main menu uses it.
    static bamboo::Scene* scene();
    bool init() override;

    void classicModeCallback(bamboo::Ref* sender);
    void optionCallback(bamboo::Ref* sender);
    void fightModeCallback(bamboo::Ref* sender);
    void rankCallback(bamboo::Ref* sender);
    // Switches the menu's buttons on or off (off while an overlay is up).
    void setMenuTouchEable(bool on);
    // The name-required prompt, built once and then shown again.
    void showInputNameDialog();
    // The prompt's OK: hides it and shows the name entry.
    void dialogOkCallback(bamboo::Ref* sender);
    // Back on the prompt: hides it and gives the menu back, with no name entry.
    void dialogCloseCallback(bamboo::Ref* sender);
    // Pushes the help screen (once it exists).
    void helpCallback(float dt = 0);
    // Sends one analytics event id to the host.
    void umengEvent(const char* id);
    // Saves the player data and ends the game.
    void keyBackClicked() override;

    bamboo::Menu* getMenu() const { return m_pMenu; }
    // The fight and rank items, placed in the menu.
    bamboo::MenuItem* getFightItem() const { return m_pFightItem; }
    bamboo::MenuItem* getRankItem() const { return m_pRankItem; }
    CDialogLayer* getNameDialog() const { return m_pNameDialog; }

    ~CMainMenu() override;

protected:
    CMainMenu() = default;

    bamboo::Size m_size;
    bamboo::Menu* m_pMenu = nullptr;
    CDialogLayer* m_pNameDialog = nullptr;
    bamboo::Layer* m_pInputName = nullptr;
    // Retained: they have no parent.
    bamboo::MenuItem* m_pFightItem = nullptr;
    bamboo::MenuItem* m_pRankItem = nullptr;
};
