/*
 * Drives a replay through the real game: prepare loads the start into the player data and hands
 * the replay to the recorder, whose hooks then seed the random generator and count frames. Before
 * each director step, beforeStep looks up that count, delivers the inputs due and supplies the
 * recorded dt. The count is the only clock, so inputs and frame times stay aligned even when a
 * step passes without a game frame. When the frames run out or the game stalls, finish freezes the
 * outcome, which matches and summary compare with the recorded end.
 */
#include "Replay/CReplayPlayer.h"

#include <cmath>
#include <cstdio>

#include "App/CConstants.h"
#include "Board/CGameLayer.h"
#include "Board/CPanda.h"
#include "Data/CGameData.h"
#include "Replay/CReplayRecorder.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Node.h"
#include "bamboo/core/Touch.h"

namespace {
// Steps in a row that may pass without a game frame: the first ones, before the game scene
// has entered. More means the game ended or stopped before the replay did.
constexpr int STALL_LIMIT = 4;

// Set by a successful prepare and cleared by that player's destructor, unless another player has
// taken its place since.
CReplayPlayer* s_playing = nullptr;

// Sixteen digits with leading zeros, plus the terminator, fill the 17 bytes: 255 becomes
// "00000000000000ff". As a string the value keeps all 64 bits in JSON, where many readers turn
// numbers into doubles.
std::string hex64(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}
}  // namespace

CReplayPlayer::CReplayPlayer(const CReplay& replay) : m_replay(replay) {}

CReplayPlayer::~CReplayPlayer() {
    // The recorder holds a pointer into m_replay, so playback has to stop before this object goes.
    // A player that was never prepared leaves the recorder alone.
    if (m_bPrepared) CReplayRecorder::sharedRecorder()->setPlayback(nullptr);
    if (s_playing == this) s_playing = nullptr;
}

CReplayPlayer* CReplayPlayer::playing() { return s_playing; }

bool CReplayPlayer::frameSizeOf(const CReplay& replay, int* width, int* height) {
    const float w = replay.start.frameWidth, h = replay.start.frameHeight;
    // A width such as 640.5 is refused, and so is NaN, which is unequal to itself. The outputs are
    // left untouched on failure.
    if (std::floor(w) != w || std::floor(h) != h || w < 1 || h < 1) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// Both checks come before the first write, so a refused start does not replace the cached game or
// begin playback.
bool CReplayPlayer::prepare(std::string* error) {
    const CReplay::Start& s = m_replay.start;
    CGameData* data = CGameData::sharedGameData();
    if (data->calcLevelFromScore(s.score) != s.level) {
        *error = "the replay's start level does not follow from its score";
        return false;
    }
    bool anyPiece = false;
    // A negative type marks an empty cell; one piece is enough to make this a resumed board.
    for (const CReplay::Cell& c : s.cells) anyPiece = anyPiece || c.type >= 0;
    if (!anyPiece && (s.score != 0 || s.cleared != 0)) {
        // An empty board is a fresh game, which always starts from nothing.
        *error = "the replay starts a fresh board with a score";
        return false;
    }
    CConstants::MODE = 0;
    data->clearCache();
    // In the order the game saves a board (bottom row first), so the pieces are built in the
    // order a resumed game builds them.
    for (int row = CReplay::ROWS - 1; row >= 0; --row) {
        for (int column = 0; column < CReplay::COLUMNS; ++column) {
            const CReplay::Cell& c = s.cells[row * CReplay::COLUMNS + column];
            if (c.type < 0) continue;
            CacheItem item(row, column, c.type, c.variant);
            data->cacheItem(item);
        }
    }
    data->cacheScore(s.score);
    data->setErasePandaNum(s.cleared);
    data->setGameTime(s.playTime);
    for (int i = 0; i < CReplay::PROPS; ++i) data->setPropsNum(i, s.props[i]);
    // Passes the address of the member copy, not of the caller's replay, so the caller's object
    // may go while this player lives.
    CReplayRecorder::sharedRecorder()->setPlayback(&m_replay);
    m_bPrepared = true;
    s_playing = this;
    return true;
}

CGameLayer* CReplayPlayer::playedLayer() const {
    CGameLayer* layer = CGameLayer::currentGameLayer();
    // Needs both to agree: the current layer may belong to another game, and the recorder's
    // pointer is null until the board is built and again once that game is left.
    return layer && layer == CReplayRecorder::sharedRecorder()->playbackLayer() ? layer : nullptr;
}

// Calls the layer's handlers directly instead of going through the touch dispatcher, so the replay
// controls, which swallow real touches, do not block recorded ones.
void CReplayPlayer::deliver(CGameLayer* layer, const CReplay::Input& in) {
    bamboo::Event event;
    switch (in.kind) {
        case CReplay::TOUCH_BEGAN:
        case CReplay::TOUCH_MOVED:
        case CReplay::TOUCH_ENDED:
        case CReplay::TOUCH_CANCELLED: {
            bamboo::Touch* touch = new bamboo::Touch(in.id, bamboo::Vec2(in.x, in.y));
            if (in.kind == CReplay::TOUCH_BEGAN)
                layer->onTouchBegan(touch, &event);
            else if (in.kind == CReplay::TOUCH_MOVED)
                layer->onTouchMoved(touch, &event);
            else if (in.kind == CReplay::TOUCH_ENDED)
                layer->onTouchEnded(touch, &event);
            else
                layer->onTouchCancelled(touch, &event);
            // Gives up the reference that came with new.
            touch->release();
            break;
        }
        case CReplay::PROP: {
            // The callback gets a bare node whose tag carries the recorded prop index, in place of
            // the button that was pressed.
            bamboo::Node* button = bamboo::Node::create();
            button->setTag(in.id);
            layer->usePropsCallback(button);
            break;
        }
        case CReplay::PAUSE: layer->pauseGame(); break;
        case CReplay::RESUME: layer->resumeGame(); break;
        // The frames the app spent in the background were never stepped, so they are not in
        // the replay; the marks only tell where they were.
        case CReplay::BACKGROUND:
        case CReplay::FOREGROUND:
        case CReplay::INPUT_KINDS: break;
    }
}

bool CReplayPlayer::beforeStep(float* dt) {
    if (m_bDone || !m_bPrepared) return false;
    const uint32_t total = static_cast<uint32_t>(m_replay.frameTimes.size());
    CGameLayer* layer = playedLayer();
    // Counts the frames already begun, so it is also the index of the next one: with 3 played,
    // frameTimes[3] is the dt to hand out.
    const uint32_t played = CReplayRecorder::sharedRecorder()->playbackFrames();
    if (played >= total) {
        // Inputs after the last frame (a pause before leaving) change no cell, but they are
        // part of the game.
        while (layer && m_nextInput < m_replay.inputs.size()) deliver(layer, m_replay.inputs[m_nextInput++]);
        // Comes after the trailing inputs so that the captured outcome includes their effect.
        finish(nullptr);
        return false;
    }
    if (m_bViewerPaused || m_bHeld) {
        *dt = m_replay.frameTimes[played];
        return true;
    }
    // m_lastPlayed starts at UINT32_MAX, so the first call counts as progress. If the count then
    // stays at 0, the following calls give 1, 2, 3 and 4, and the sixth call reaches 5 and ends
    // the replay.
    m_iStalled = played == m_lastPlayed ? m_iStalled + 1 : 0;
    m_lastPlayed = played;
    if (m_iStalled > STALL_LIMIT) {
        finish(layer && layer->m_bGameOver ? "the game ended before the replay's last frame"
                                           : "the game stopped stepping before the replay's last frame");
        return false;
    }
    // Inputs reach the layer only once it takes them as it did in play: entered and running.
    if (layer && layer->isRunning()) {
        // An input's frame is the number of frames recorded before it, so one marked 3 is
        // delivered when 3 have been played, just before the fourth. Using <= also catches up on
        // inputs held back while the layer was not yet running.
        while (m_nextInput < m_replay.inputs.size() && m_replay.inputs[m_nextInput].frame <= played)
            deliver(layer, m_replay.inputs[m_nextInput++]);
    }
    *dt = m_replay.frameTimes[played];
    return true;
}

void CReplayPlayer::finish(const char* reason) {
    // Set first because matches, called below, is false until the replay is done.
    m_bDone = true;
    if (reason) m_reason = reason;
    // The last frame may have been played just before the viewer paused; without this the director
    // would stay paused for a replay that is over.
    if (m_bViewerPaused) setViewerPaused(false);
    m_uPlayed = CReplayRecorder::sharedRecorder()->playbackFrames();
    const CGameLayer* layer = playedLayer();
    if (!layer) {
        if (m_reason.empty()) m_reason = "no game ran";
        return;
    }
    m_iScore = CGameData::sharedGameData()->getCacheScore();
    m_iLevel = layer->m_iLevel;
    m_uHash = CReplayRecorder::boardHash(layer);
    m_bGameOver = layer->m_bGameOver;
    // A reason passed in or set earlier is kept, since it says more than a plain mismatch.
    if (m_reason.empty() && !matches()) m_reason = "the game did not end as the replay says";
}

// The viewer's pause and the background hold share one director pause, and it is lifted only when
// neither remains. Unpausing during a hold just clears the flag; holdForBackground then resumes
// the director when the app returns.
void CReplayPlayer::setViewerPaused(bool paused) {
    if (paused == m_bViewerPaused || (paused && m_bDone)) return;
    m_bViewerPaused = paused;
    bamboo::Director* director = bamboo::Director::getInstance();
    if (paused)
        director->pause();
    else if (!m_bHeld)
        director->resume();
}

void CReplayPlayer::holdForBackground(bool background) {
    if (background == m_bHeld) return;
    m_bHeld = background;
    bamboo::Director* director = bamboo::Director::getInstance();
    if (background)
        director->pause();
    else if (!m_bViewerPaused && !m_bDone)
        director->resume();
}

// Other values fall back to normal speed: 3 gives 1.
void CReplayPlayer::setSpeed(int speed) { m_iSpeed = speed == 2 || speed == 4 ? speed : 1; }

bool CReplayPlayer::matches() const {
    const CReplay::End& e = m_replay.end;
    return m_bDone && m_uPlayed == m_replay.frameTimes.size() && m_iScore == e.score && m_iLevel == e.level &&
           m_uHash == e.boardHash && m_bGameOver == (e.kind == CReplay::END_GAME_OVER);
}

// Can be asked for at any time. Before the end, frames is the live count, score and level are
// still -1 and the hash is null.
Json::Value CReplayPlayer::summary() const {
    const CReplay::End& e = m_replay.end;
    Json::Value out(Json::objectValue);
    out["complete"] = m_bDone;
    out["matches"] = matches();
    out["frames"] = m_bDone ? m_uPlayed : CReplayRecorder::sharedRecorder()->playbackFrames();
    out["recorded_frames"] = e.frames;
    out["score"] = m_iScore;
    out["recorded_score"] = e.score;
    out["level"] = m_iLevel;
    out["recorded_level"] = e.level;
    out["board_hash"] = m_bDone ? Json::Value(hex64(m_uHash)) : Json::Value();
    out["recorded_board_hash"] = hex64(e.boardHash);
    out["end"] = e.kind == CReplay::END_GAME_OVER ? "game_over" : "left";
    out["reason"] = m_reason.empty() ? Json::Value() : Json::Value(m_reason);
    out["speed"] = m_iSpeed;
    out["paused"] = m_bViewerPaused;
    return out;
}
