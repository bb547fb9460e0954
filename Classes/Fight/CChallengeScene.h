#pragma once
// The versus lobby between the main menu and a versus match. Opening it connects to the
// versus server (matchmaking then runs by itself); it shows the local player and the rival
// with their ready states and the online count, and sells the four versus props for the coming
// match (the sale itself is CPropLobby's). Start makes the player ready; the match begins when
// the server starts it, and only then are the picked props paid for. Everything it shows comes
// from polling CFightModel.
#include "Screens/CPropLobby.h"

namespace bamboo {
class Layer;
}  // namespace bamboo
class CDialogLayer;

class CChallengeScene : public CPropLobby {
public:
    // Prop indices of the lobby's slots run from 3 (wand) to 6 (up-row).
    static constexpr int FIRST_PROP = 3, LAST_PROP = 6;
    static_assert(LAST_PROP < MAX_PROPS, "the lobby's slots hold every versus prop");
    static constexpr int TAG_MENU = 0;
    static const float POLL_INTERVAL;
    // Seconds a toast stays.
    static const float TOAST_TIME;

    // A scene named "versus_lobby"; null on failure.
    static CChallengeScene* create();
    // The rival's name as the lobby shows it: the server's practice rival ("Practice rival", a
    // name no player can take, being longer than names may be) in the player's language.
    static std::string shownRivalName(const std::string& name);
    bool init() override;

    void wandCallback(bamboo::Ref* sender);
    void lockCallback(bamboo::Ref* sender);
    void banTouchCallback(bamboo::Ref* sender);
    void upRowCallback(bamboo::Ref* sender);
    void startFightCallback(bamboo::Ref* sender);
    void changeRivalCallback(bamboo::Ref* sender);
    void returnCallback(bamboo::Ref* sender);
    // Every 0.5 s: the online count, the rival and the ready states from the model.
    void poll(float dt);
    // Pays for the picked props, adds one of each to the stock and opens the versus game.
    void startFight();
    void toast(const char* text);
    void cfRemoveDialog(float dt);
    // Back takes a toast away, else leaves the lobby.
    bool onKeyBack() override;
    // The online label, when the model has a count.
    void refreshOnlineLabel();
    // The rival's head, name and state back to "nobody yet".
    void showNoRival();
    // The versus server cannot be reached: says so and offers to try again or go back.
    void showUnreachable();
    void tryAgainCallback(bamboo::Ref* sender);
    // Connects anew once the last connection's thread has ended.
    void cfTryAgain(float dt);

    // ---- for the overlay, the harness and tests ----
    bamboo::Layer* getBaseLayer() const { return m_pBaseLayer; }
    bamboo::LabelTTF* getOnlineLabel() const { return m_pOnlineLabel; }
    bamboo::LabelTTF* getRivalName() const { return m_pRivalName; }
    bamboo::Sprite* getMyState() const { return m_pMyState; }
    bamboo::Sprite* getRivalState() const { return m_pRivalState; }
    bamboo::Sprite* getRivalHead() const { return m_pRivalHead; }
    CDialogLayer* getToast() const { return m_pToast; }
    CDialogLayer* getUnreachableDialog() const { return m_pUnreachable; }
    bool isPolling() const { return m_bPolling; }

protected:
    CChallengeScene() : CPropLobby(FIRST_PROP, LAST_PROP) { m_iBlinkProp = LAST_PROP; }
    void propCallback(int index);
    void startPolling();
    void stopPolling();

    bamboo::Layer* m_pBaseLayer = nullptr;
    bamboo::Sprite* m_pMyHead = nullptr;
    bamboo::Sprite* m_pRivalHead = nullptr;
    bamboo::Sprite* m_pMyState = nullptr;
    bamboo::Sprite* m_pRivalState = nullptr;
    bamboo::LabelTTF* m_pMyName = nullptr;
    bamboo::LabelTTF* m_pRivalName = nullptr;
    bamboo::LabelTTF* m_pOnlineLabel = nullptr;
    bamboo::MenuItem* m_pChangeRivalItem = nullptr;
    CDialogLayer* m_pToast = nullptr;
    CDialogLayer* m_pUnreachable = nullptr;
    float m_fPropX[4] = {115, 255, 395, 535};
    bool m_bPolling = false;
    // Set once the match has been opened, so a late poll never opens it twice.
    bool m_bStarted = false;
};
