#pragma once
// The overlay that ends a game: the result with the level, the time played, the animals
// cleared and the score (classic), or the two scores (versus); the coin reward, which it pays
// when it is built; and retry, return and share. It slides up over the game scene.
#include "Screens/CGameOverlay.h"
#include "Screens/IOverlay.h"
#include "bamboo/base/Color.h"

namespace bamboo {
class LabelBMFont;
class Menu;
class MenuItem;
}  // namespace bamboo

class CGameOverLayer : public CGameOverlay, public IOverlay {
public:
    // Tag of the overlay in the game scene.
    static constexpr int TAG_GAME_OVER = 103;
    // Coins for a classic score above REWARD_SCORE, or a versus win.
    static constexpr int REWARD_COINS = 10;
    static constexpr int REWARD_SCORE = 199999;

    // The classic result from the player data (the score, cleared count and time of the game
    // that has just ended). Builds the overlay, pays the reward, adds it to the current game
    // layer's parent (z 303, tag 103) and slides it in; null when it cannot be built or there
    // is no game scene.
    static CGameOverLayer* create(const bamboo::Color4B& colour);
    // The versus result of a match that ended with these points (a tie is a loss).
    static CGameOverLayer* create(const bamboo::Color4B& colour, int selfPoint, int rivalPoint);

    // Classic: restarts the game on the same board layer. Versus: back to the versus lobby.
    void retryCallback(bamboo::Ref* sender);
    // Clears the finished game's figures and goes to the main menu.
    void returnCallback(bamboo::Ref* sender);
    // Shares the score shown (classic or versus) through the host; nothing when the host has
    // no share method.
    void shareCallback(bamboo::Ref* sender);

    const char* overlayName() const override { return "game_over"; }
    // Back presses the way home.
    void keyBackClicked() override;

    // Coins paid for this game (0 or REWARD_COINS).
    int getReward() const { return m_iReward; }
    int getScore() const { return m_iScore; }
    bool isVersus() const { return m_bVersus; }
    bool isWon() const { return m_bWon; }
    bamboo::Menu* getMenu() const { return m_pMenu; }
    bamboo::LabelBMFont* getLevelLabel() const { return m_pLevelLabel; }
    bamboo::LabelBMFont* getTimeLabel() const { return m_pTimeLabel; }
    bamboo::LabelBMFont* getClearLabel() const { return m_pClearLabel; }
    bamboo::LabelBMFont* getScoreLabel() const { return m_pScoreLabel; }
    bamboo::LabelBMFont* getRewardLabel() const { return m_pRewardLabel; }

protected:
    CGameOverLayer() = default;
    bool initWithResult(const bamboo::Color4B& colour, bool versus, int selfPoint, int rivalPoint);
    // Adds the overlay to the game scene and slides it in; false without a game scene.
    bool show();

    bamboo::Menu* m_pMenu = nullptr;
    bamboo::MenuItem* m_pHomeItem = nullptr;
    bamboo::LabelBMFont* m_pLevelLabel = nullptr;
    bamboo::LabelBMFont* m_pTimeLabel = nullptr;
    bamboo::LabelBMFont* m_pClearLabel = nullptr;
    bamboo::LabelBMFont* m_pScoreLabel = nullptr;
    bamboo::LabelBMFont* m_pRewardLabel = nullptr;
    // The score shown, which share sends.
    int m_iScore = 0;
    int m_iReward = 0;
    bool m_bVersus = false;
    bool m_bWon = false;
};
