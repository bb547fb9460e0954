#pragma once
// The classic lobby between the main menu and a game: the four classic props on sale (see
// CPropLobby), return, start and the rank screen. Start takes the price, adds the picked props
// and opens the game.
#include "Screens/CPropLobby.h"
#include "bamboo/base/Geometry.h"

namespace bamboo {
class Layer;
class MenuItem;
}  // namespace bamboo

class CDialogLayer;

class CClassicScene : public CPropLobby {
public:
    // The classic props: 0 storm, 1 rocket, 2 key, 3 wand.
    static constexpr int PROPS = 4;

    // A scene named "classic_lobby"; null on failure. The caller lifts it by 88 design units.
    static CClassicScene* create();
    bool init() override;
    ~CClassicScene() override;

    void stromCallback(bamboo::Ref* sender);
    void rocketCallback(bamboo::Ref* sender);
    void keyCallback(bamboo::Ref* sender);
    void wandCallback(bamboo::Ref* sender);
    void startGameCallback(bamboo::Ref* sender);
    // Back to the main menu below.
    void returnCallback(bamboo::Ref* sender);
    void rankCallback(bamboo::Ref* sender);
    void showInputNameDialog();
    void dialogOkCallback(bamboo::Ref* sender);
    // Back on the prompt: hides it and gives the menu back, with no name entry.
    void dialogCloseCallback(bamboo::Ref* sender);

protected:
    CClassicScene() : CPropLobby(0, PROPS - 1) {}

    bamboo::Size m_size;
    CDialogLayer* m_pNameDialog = nullptr;
    bamboo::Layer* m_pInputName = nullptr;
    // Retained: built but not placed.
    bamboo::MenuItem* m_pRankItem = nullptr;
};
