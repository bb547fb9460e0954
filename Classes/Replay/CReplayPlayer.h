#pragma once
// Plays a recorded classic game again on a real game layer: puts the replay's start into the
// player data, then before every director step hands the layer the inputs it took before that
// frame and gives the step the frame's recorded dt. At the end it compares score, level, board
// hash and game over with what the replay says. Whoever drives it steps the director; the
// player data it writes belong to a scratch data directory, never the player's own.
#include <json/json.h>

#include <cstdint>
#include <string>

#include "Replay/CReplay.h"

class CGameLayer;

class CReplayPlayer {
public:
    explicit CReplayPlayer(const CReplay& replay);
    ~CReplayPlayer();
    CReplayPlayer(const CReplayPlayer&) = delete;
    CReplayPlayer& operator=(const CReplayPlayer&) = delete;

    // The frame size a replay must be played at: the one its board was laid out for. False
    // when that is no whole number of pixels (no backend could open it).
    static bool frameSizeOf(const CReplay& replay, int* width, int* height);

    // Puts the start into the player data and starts playback; the next game layer built
    // plays the replay. False with a reason when the start is not one this game could make.
    bool prepare(std::string* error);
    // Before a director step: gives the step's dt and hands the game the inputs due before
    // its next frame. False once every frame has been played or the game stopped short.
    bool beforeStep(float* dt);
    bool isDone() const { return m_bDone; }

    // The viewer's controls: a paused replay keeps drawing and taking input, but the game
    // does not step (the director is paused). Speed is how many times real time a window
    // plays at (1, 2 or 4); headless runs ignore it.
    void setViewerPaused(bool paused);
    bool isViewerPaused() const { return m_bViewerPaused; }
    void setSpeed(int speed);
    int speed() const { return m_iSpeed; }
    // The app in the background: the replay holds where it is (no step, no input; what was
    // recorded never hears of it) and carries on when the app comes back, unless the viewer
    // had paused it or it had ended.
    void holdForBackground(bool background);
    // The player whose replay plays now (prepared and not yet gone); null when none.
    static CReplayPlayer* playing();

    // Whether the game reached exactly the recorded end: every frame played, same score,
    // level, board hash and game-over state.
    bool matches() const;
    // The "replay" member of the harness summary.
    Json::Value summary() const;
    const CReplay& replay() const { return m_replay; }

private:
    void deliver(CGameLayer* layer, const CReplay::Input& in);
    // The game layer the replay plays on; null before it is built and once it has gone.
    CGameLayer* playedLayer() const;
    void finish(const char* reason);

    CReplay m_replay;
    size_t m_nextInput = 0;
    uint32_t m_lastPlayed = UINT32_MAX;
    int m_iStalled = 0;
    bool m_bPrepared = false;
    bool m_bDone = false;
    bool m_bViewerPaused = false;
    bool m_bHeld = false;
    int m_iSpeed = 1;
    std::string m_reason;
    // What the game showed when the replay ended.
    int m_iScore = -1, m_iLevel = -1;
    uint64_t m_uHash = 0;
    bool m_bGameOver = false;
    uint32_t m_uPlayed = 0;
};
