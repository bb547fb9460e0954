#pragma once
// Records every classic game as it is played: the layer tells it where the game takes an input
// or a frame, and it keeps them in a CReplay that goes to the player's replay store when the
// game ends. While a replay plays back it records nothing and instead seeds the random
// generator where the recording read it.
#include <cstdint>

#include "Replay/CReplay.h"
#include "bamboo/base/Geometry.h"

class CGameLayer;

class CReplayRecorder {
public:
    static CReplayRecorder* sharedRecorder();

    // A classic game starts or resumes on `layer`: a new recording from the state it stands in
    // (a recording still running for another game ends first, as left).
    void beginGame(const CGameLayer* layer);
    // A classic game's board is about to be built on `layer` (its pieces draw random numbers).
    // While playing back, the first layer built after setPlayback is the one played on.
    void boardBuilding(const CGameLayer* layer);
    // The layer's frame step begins a frame of dt seconds.
    void frame(const CGameLayer* layer, float dt);
    // The layer takes an input. Touches are design points; nested calls (a handler that hands
    // on to another) record only the outermost.
    void touch(const CGameLayer* layer, CReplay::InputKind kind, int id, const bamboo::Vec2& point);
    void prop(const CGameLayer* layer, int index);
    void pause(const CGameLayer* layer);
    void resume(const CGameLayer* layer);
    // The app goes to the background / comes back, during whichever game is recorded.
    void background();
    void foreground();
    // The game on `layer` ends; its replay is stored. Nothing when it is not being recorded.
    void endGame(const CGameLayer* layer, CReplay::EndKind kind);

    bool isRecording(const CGameLayer* layer) const { return m_pLayer && m_pLayer == layer; }
    // The recording in progress (empty when none).
    const CReplay& current() const { return m_replay; }

    // Starts playing `replay` back (null stops): nothing is recorded meanwhile, and the first
    // frame of the next game seeds lrand48 with the replay's state.
    void setPlayback(const CReplay* replay);
    bool isPlayingBack() const { return m_pPlayback != nullptr; }
    // Frames stepped by the game played back so far, and the layer it is played on (null
    // until that is built).
    uint32_t playbackFrames() const { return m_uPlaybackFrames; }
    const CGameLayer* playbackLayer() const { return m_pPlaybackLayer; }

    // While alive, touches the layer takes are inside a handler already recorded.
    class TouchScope {
    public:
        TouchScope(const CGameLayer* layer, CReplay::InputKind kind, int id, const bamboo::Vec2& point);
        ~TouchScope();
        TouchScope(const TouchScope&) = delete;
        TouchScope& operator=(const TouchScope&) = delete;
    };

    // The layer's board and waiting row as replay cells.
    static void captureBoard(const CGameLayer* layer, CReplay::Cell* cells, CReplay::Cell* nextRow);
    static uint64_t boardHash(const CGameLayer* layer);
    // lrand48's state, left unchanged.
    static void readRand48(uint16_t state[3]);

private:
    CReplayRecorder() = default;
    void addInput(const CGameLayer* layer, CReplay::InputKind kind, int id, float x, float y);
    // Drops the recording (logged): it broke a limit and could never be played.
    void abandon(const char* why);

    const CGameLayer* m_pLayer = nullptr;
    CReplay m_replay;
    bool m_bFirstFrame = false;
    uint16_t m_buildRand48[3] = {0, 0, 0};
    bool m_bBuildSeeded = false;
    int m_iTouchDepth = 0;
    const CReplay* m_pPlayback = nullptr;
    const CGameLayer* m_pPlaybackLayer = nullptr;
    uint32_t m_uPlaybackFrames = 0;
};
