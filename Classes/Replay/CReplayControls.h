#pragma once
// The controls over a replay played in a window: a "Replay" banner and buttons to pause,
// play at 1x, 2x or 4x and quit. It takes every touch before anything else on the screen, so
// the viewer's clicks never reach the game being replayed, and Back quits.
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

    // The controls for `player`, which outlives them. Null when they cannot be built.
    static CReplayControls* create(CReplayPlayer* player);

    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(bamboo::Touch* touch, bamboo::Event* event) override;
    void keyBackClicked() override;
    void update(float dt) override;

    // Names of the buttons, left to right: "pause" (or "play" while paused), "1x", "2x", "4x", "quit".
    enum Button { BUTTON_PAUSE = 0, BUTTON_1X, BUTTON_2X, BUTTON_4X, BUTTON_QUIT, BUTTONS };
    // Carries out a button as a click would.
    void press(Button button);
    // Shows the player's state (pause, speed, the verdict once it has ended).
    void refresh();

private:
    explicit CReplayControls(CReplayPlayer* player) : m_pPlayer(player) {}
    bool initControls();

    CReplayPlayer* m_pPlayer;
    bamboo::LayerColor* m_pButtons[BUTTONS] = {};
    bamboo::LabelTTF* m_pLabels[BUTTONS] = {};
    bamboo::LabelTTF* m_pStatus = nullptr;
    bool m_bShownDone = false;
    int m_iShownSecond = -1;
};
