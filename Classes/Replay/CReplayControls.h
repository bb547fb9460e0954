#pragma once
// The controls over a replay played in a window: a "Replay" banner and buttons to pause,
// play at 1x, 2x or 4x and quit. It takes every touch before anything else on the screen, so
// the viewer's clicks never reach the game being replayed, and Back quits.
#include <functional>
#include <string>
#include <vector>

#include "bamboo/core/Layer.h"

namespace bamboo {
class LabelTTF;
class LayerColor;
}  // namespace bamboo
class CReplayPlayer;

class CReplayControls : public bamboo::Layer {
public:
    // Above every overlay of the game scene.
    static constexpr int Z_CONTROLS = 400;

    // The controls for `player`, which outlives them. Quit (and Back) runs `quit`, or ends the
    // game when there is none; `name`, when given, is the player whose game is shown. Null when
    // they cannot be built.
    static CReplayControls* create(CReplayPlayer* player, std::function<void()> quit = nullptr,
                                   const std::string& name = "");

    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(bamboo::Touch* touch, bamboo::Event* event) override;
    void keyBackClicked() override;
    void update(float dt) override;

    // Names of the buttons, left to right: "pause" (or "play" while paused), "1x", "2x", "4x", "quit".
    enum Button { BUTTON_PAUSE = 0, BUTTON_1X, BUTTON_2X, BUTTON_4X, BUTTON_QUIT, BUTTONS };
    // Carries out a button as a click would.
    void press(Button button);
    // Puts the controls first for the Back key again, before layers added since.
    void takeBackKey();
    // Shows the player's state (pause, speed, the verdict once it has ended).
    void refresh();

private:
    CReplayControls(CReplayPlayer* player, std::function<void()> quit, const std::string& name)
        : m_pPlayer(player), m_quit(std::move(quit)), m_strName(name) {}
    bool initControls();

    CReplayPlayer* m_pPlayer;
    std::function<void()> m_quit;
    std::string m_strName;
    bamboo::LayerColor* m_pButtons[BUTTONS] = {};
    bamboo::LabelTTF* m_pLabels[BUTTONS] = {};
    bamboo::LabelTTF* m_pStatus = nullptr;
    bool m_bShownDone = false;
    int m_iShownSecond = -1;
};
