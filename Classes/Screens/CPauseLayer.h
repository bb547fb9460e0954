#pragma once
// The pause overlay over a classic game: continue, restart, quit to the main menu (keeping the
// board for the next classic game), help, and a sound switch. It slides up over the game
// scene; continue and restart slide it out first.
#include "Screens/CGameOverlay.h"
#include "Screens/IOverlay.h"
#include "bamboo/base/Color.h"

namespace bamboo {
class Menu;
class MenuItem;
class MenuItemToggle;
}  // namespace bamboo

class CPauseLayer : public CGameOverlay, public IOverlay {
public:
    // Tag of the overlay in the game scene.
    static constexpr int TAG_PAUSE = 101;
    // Design units between the three stacked main buttons.
    static constexpr float BUTTON_GAP = 5;
    enum ExitChoice { EXIT_CONTINUE = 0, EXIT_RESTART = 1, EXIT_QUIT = 2 };

    // Builds the overlay, adds it to the current game layer's parent (z 303, tag 101) and slides
    // it in; null when it cannot be built or there is no game scene.
    static CPauseLayer* create(const bamboo::Color4B& colour);
    bool initPause(const bamboo::Color4B& colour);

    void continueCallback(bamboo::Ref* sender);
    void restartCallback(bamboo::Ref* sender);
    // Keeps the board of the interrupted game and goes to the main menu at once.
    void quitCallback(bamboo::Ref* sender);
    // Pushes the help screen over the paused game (once it exists).
    void helpCallback(bamboo::Ref* sender);
    // Switches music and sound effects together, as the settings do.
    void soundCallback(bamboo::Ref* sender);
    // Slides the overlay out, then cfRemovePauseLayer.
    void removePauseLayer();
    // Resumes or restarts the game by m_iExitChoice, then removes the overlay.
    void cfRemovePauseLayer();

    // Entering again (back from the help screen) resumed every node of the scene; the game
    // below stays paused.
    void onEnter() override;

    const char* overlayName() const override { return "pause"; }
    // Back presses continue.
    void keyBackClicked() override;

    int getExitChoice() const { return m_iExitChoice; }
    bamboo::Menu* getMenu() const { return m_pMenu; }
    bamboo::MenuItem* getContinueItem() const { return m_pContinue; }
    bamboo::MenuItem* getRestartItem() const { return m_pRestart; }
    bamboo::MenuItem* getQuitItem() const { return m_pQuit; }
    bamboo::MenuItemToggle* getSoundToggle() const { return m_pSound; }

protected:
    CPauseLayer() = default;

    int m_iExitChoice = EXIT_CONTINUE;
    bamboo::Menu* m_pMenu = nullptr;
    bamboo::MenuItem* m_pContinue = nullptr;
    bamboo::MenuItem* m_pRestart = nullptr;
    bamboo::MenuItem* m_pQuit = nullptr;
    bamboo::MenuItemToggle* m_pSound = nullptr;
};
