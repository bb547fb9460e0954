#pragma once
// The versus state the screens poll: the rival at the table, the match figures, the online
// count and the state derived from both players' ready states. The listener writes it on the
// receive thread; the screens read it on the main thread. Every field is guarded by the fight
// client's record lock (CFightClient::getLock), which the accessors below take themselves.
#include <deque>
#include <string>
#include <vector>

class CClient;

class CFightModel {
public:
    enum FightState {
        FIGHT_NO_RIVAL = 0,
        FIGHT_RIVAL_IN = 1,
        FIGHT_BOTH_READY = 2,
        FIGHT_PLAYING = 3,
        FIGHT_IN_PLAY = 4,
        FIGHT_FINISHED = 5,
        FIGHT_DISCONNECTED = 6,
        FIGHT_KICKED = 7,
    };
    enum Player { PLAYER_SELF = 0, PLAYER_RIVAL = 1 };

    static CFightModel* sharedFightModel();

    // Scores to 0, no rival, FIGHT_NO_RIVAL, no online count, no attack waiting, no match.
    void reset();
    // Derives the state from both players' ready states, unless it is one of the states the
    // listener sets (playing, finished, disconnected, kicked), which hold until replaced.
    int getState();
    // The player's playState; 0 for a missing player.
    int getState(Player player);
    // The shown online count: n plus 800 to 899.
    void setOLCount(int count);

    // ---- locked accessors for the screens and the board ----
    int getSelfPoint();
    int getRivalPoint();
    void setSelfPoint(int point);
    void setRivalPoint(int point);
    // Adds to the own points and returns the new total.
    int addSelfPoint(int points);
    int getOnlineCount();
    bool hasRival();
    // The rival's name; empty without a rival.
    std::string getRivalName();
    // Sets the state the listener decides (not derived).
    void setState(int state);
    // Keeps `client` (owned from now on) as the rival, releasing the one before; null clears.
    void setRival(CClient* client);
    // The rival's playState, when there is a rival.
    void setRivalState(int state);

    // ---- the match as the server runs it ----
    // GAME_START: a new match, both scores 0, its start waiting for a lobby to take it.
    void startMatch();
    // True once per GAME_START: only the server's start opens a versus game.
    bool takeMatchStart();
    // Started and not yet finished on the server.
    bool isMatchRunning();
    // FIGHT_COMPLETE: the server's final score of one player of the running match.
    void setFinalPoint(Player player, int point);
    // GAME_FINISH: the running match is over and its scores are final.
    void finishMatch();
    // The running or last match's final scores are in: the result comes from these points.
    bool hasResult();
    // A finished match stops deciding the state; the players' readiness does again.
    void leaveFinished();
    // The connection failed, dropped or went silent. A kick already recorded stays a kick:
    // the server closes the connection right after it.
    void setDisconnected();

    // ---- a lost connection ----
    // Our connection is being got back; the match plays on meanwhile.
    void setReconnecting(bool reconnecting);
    bool isReconnecting();
    // The rival's connection is away, their seat held by the server.
    void setRivalAway(bool away);
    bool isRivalAway();
    // The server could not take us back into the match (shown instead of a network error).
    void setResumeFailed();
    bool resumeFailed();
    // The match's time left in ms as the server gave it on our return; -1 when none waits.
    void setServerTimeLeft(int ms);
    int takeServerTimeLeft();

    // ---- the rival's attacks, handed from the receive thread to the board ----
    void pushAttack(int prop);
    // Every attack waiting, oldest first; the queue is left empty.
    std::vector<int> takeAttacks();

    CClient* m_pRival = nullptr;
    int m_iState = FIGHT_NO_RIVAL;
    int m_iSelfPoint = 0;
    int m_iRivalPoint = 0;
    int m_iOnlineCount = 0;

    static CFightModel* s_pSharedFightModel;

private:
    CFightModel() = default;
    std::deque<int> m_attacks;
    bool m_bMatchRunning = false;
    bool m_bStartPending = false;
    bool m_bSelfFinal = false, m_bRivalFinal = false;
    bool m_bResult = false;
    bool m_bReconnecting = false, m_bRivalAway = false, m_bResumeFailed = false;
    int m_iServerTimeLeft = -1;
};
