/*
 * Keeps one recording at a time and doubles as the playback hook for the same calls from the game
 * layer. In recording, boardBuilding notes the generator state, beginGame takes the start, frame
 * and the input calls append, and endGame stores the result. In playback the same boardBuilding
 * and frame calls put the recorded generator states back and count frames instead. Each recording
 * call is checked against m_pLayer, so calls from a layer that is not being recorded change
 * nothing.
 */
#include "Replay/CReplayRecorder.h"

#include <cstdlib>
#include <cstring>

#include "Board/CGameLayer.h"
#include "Board/CPanda.h"
#include "Data/CGameData.h"
#include "Replay/CReplayStore.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"

CReplayRecorder* CReplayRecorder::sharedRecorder() {
    static CReplayRecorder recorder;
    return &recorder;
}

void CReplayRecorder::readRand48(uint16_t state[3]) {
    // There is no call that only reads the state, so it is swapped for a dummy one and then put
    // back.
    unsigned short probe[3] = {0, 0, 0};
    // seed48 hands back the state it replaces; putting that back leaves the sequence as it was.
    unsigned short* old = ::seed48(probe);
    // Copied before the second call, because seed48 returns a pointer to its own static buffer and
    // overwrites it each time.
    unsigned short saved[3] = {old[0], old[1], old[2]};
    ::seed48(saved);
    for (int i = 0; i < 3; ++i) state[i] = saved[i];
}

// The caller provides CELLS and COLUMNS entries. Each is reset first, so a missing array or an
// empty slot comes out as a default cell whatever the buffers held.
void CReplayRecorder::captureBoard(const CGameLayer* layer, CReplay::Cell* cells, CReplay::Cell* nextRow) {
    for (int i = 0; i < CReplay::CELLS; ++i) {
        const CPanda* p = layer->m_ppBoard ? layer->m_ppBoard[i] : nullptr;
        cells[i] = CReplay::Cell();
        if (p) {
            cells[i].type = static_cast<int8_t>(p->getType());
            cells[i].variant = static_cast<int8_t>(p->getVariant());
        }
    }
    for (int i = 0; i < CReplay::COLUMNS; ++i) {
        const CPanda* p = layer->m_ppNextRow ? layer->m_ppNextRow[i] : nullptr;
        nextRow[i] = CReplay::Cell();
        if (p) {
            nextRow[i].type = static_cast<int8_t>(p->getType());
            nextRow[i].variant = static_cast<int8_t>(p->getVariant());
        }
    }
}

// Used for both the recorded end and the replayed one, so the two hashes are built from the same
// cells in the same order.
uint64_t CReplayRecorder::boardHash(const CGameLayer* layer) {
    CReplay::Cell cells[CReplay::CELLS], next[CReplay::COLUMNS];
    captureBoard(layer, cells, next);
    return CReplay::hashBoard(cells, next);
}

void CReplayRecorder::beginGame(const CGameLayer* layer) {
    if (m_pPlayback || !layer) return;
    // Must come before m_replay is reset, as endGame stores what it holds.
    if (m_pLayer) endGame(m_pLayer, CReplay::END_LEFT);
    CGameData* data = CGameData::sharedGameData();
    m_replay = CReplay();
    CReplay::Start& s = m_replay.start;
    const bamboo::Size frame = bamboo::Director::getInstance()->getFrameSize();
    s.frameWidth = frame.width;
    s.frameHeight = frame.height;
    captureBoard(layer, s.cells, s.nextRow);
    // Read by boardBuilding before the pieces drew their numbers; by now the generator has moved
    // on. That call therefore has to come before this one.
    for (int i = 0; i < 3; ++i) s.buildRand48[i] = m_buildRand48[i];
    s.score = data->getCacheScore();
    s.level = layer->m_iLevel;
    s.cleared = data->m_iErasePandaNum;
    s.playTime = data->m_fGameTime;
    for (int i = 0; i < CReplay::PROPS; ++i) s.props[i] = data->getPropsNum(i);
    m_pLayer = layer;
    // The second generator state is left for the first frame, because other code may draw numbers
    // between now and then.
    m_bFirstFrame = true;
    m_iTouchDepth = 0;
}

void CReplayRecorder::boardBuilding(const CGameLayer* layer) {
    if (!m_pPlayback) {
        readRand48(m_buildRand48);
        return;
    }
    // Only the first board after setPlayback is seeded and followed; boards built later in the
    // same playback are ignored.
    if (m_bBuildSeeded) return;
    m_bBuildSeeded = true;
    m_pPlaybackLayer = layer;
    unsigned short state[3] = {m_pPlayback->start.buildRand48[0], m_pPlayback->start.buildRand48[1],
                               m_pPlayback->start.buildRand48[2]};
    ::seed48(state);
}

void CReplayRecorder::frame(const CGameLayer* layer, float dt) {
    if (m_pPlayback) {
        // Another game still running (a scene on its way out) is not the one played back.
        if (layer != m_pPlaybackLayer) return;
        // The generator is read at the same point of the same frame it was recorded at, so
        // whatever ran before the game (menus, lobbies, another game) does not matter.
        if (m_uPlaybackFrames == 0) {
            unsigned short state[3] = {m_pPlayback->start.rand48[0], m_pPlayback->start.rand48[1],
                                       m_pPlayback->start.rand48[2]};
            ::seed48(state);
        }
        // Counted as the frame begins, which matches the recording, where dt is stored at the same
        // point.
        ++m_uPlaybackFrames;
        return;
    }
    if (!isRecording(layer)) return;
    if (m_bFirstFrame) {
        readRand48(m_replay.start.rand48);
        m_bFirstFrame = false;
    }
    // Checked before storing, so a recording holds at most MAX_FRAMES times; one frame more
    // discards it.
    if (m_replay.frameTimes.size() >= CReplay::MAX_FRAMES) {
        abandon("the game has outlasted the longest replay");
        return;
    }
    m_replay.frameTimes.push_back(dt);
}

void CReplayRecorder::addInput(const CGameLayer* layer, CReplay::InputKind kind, int id, float x, float y) {
    if (m_pPlayback || !isRecording(layer)) return;
    const size_t frames = m_replay.frameTimes.size();
    // The allowance grows with the frames, and the extra 64 leaves room before the first one: with
    // no frames yet, 64 inputs fit and the next one abandons the recording.
    if (m_replay.inputs.size() >= CReplay::MAX_INPUTS ||
        m_replay.inputs.size() >= frames * CReplay::MAX_INPUTS_PER_FRAME + 64) {
        abandon("the game has taken more inputs than a replay holds");
        return;
    }
    CReplay::Input in;
    // The number of frames begun so far: after 10 frames an input gets 10 and is replayed before
    // the eleventh.
    in.frame = static_cast<uint32_t>(frames);
    in.kind = kind;
    in.id = id;
    in.x = x;
    in.y = y;
    m_replay.inputs.push_back(in);
}

void CReplayRecorder::touch(const CGameLayer* layer, CReplay::InputKind kind, int id,
                            const bamboo::Vec2& point) {
    if (m_iTouchDepth > 0) return;
    // As the board takes it.
    const bamboo::Vec2 p = CReplay::snapTouch(point);
    addInput(layer, kind, id, p.x, p.y);
}

CReplayRecorder::TouchScope::TouchScope(const CGameLayer* layer, CReplay::InputKind kind, int id,
                                        const bamboo::Vec2& point) {
    CReplayRecorder* r = sharedRecorder();
    // Recorded before the depth goes up, or touch would take this outermost call for a nested one
    // and drop it. An inner scope finds the depth at 1 and records nothing, yet still raises and
    // lowers it.
    r->touch(layer, kind, id, point);
    ++r->m_iTouchDepth;
}

CReplayRecorder::TouchScope::~TouchScope() { --sharedRecorder()->m_iTouchDepth; }

void CReplayRecorder::prop(const CGameLayer* layer, int index) {
    addInput(layer, CReplay::PROP, index, 0, 0);
}
void CReplayRecorder::pause(const CGameLayer* layer) { addInput(layer, CReplay::PAUSE, 0, 0, 0); }
void CReplayRecorder::resume(const CGameLayer* layer) { addInput(layer, CReplay::RESUME, 0, 0, 0); }
// Outside a recording m_pLayer is null, which isRecording refuses, so the call does nothing.
void CReplayRecorder::background() { addInput(m_pLayer, CReplay::BACKGROUND, 0, 0, 0); }
void CReplayRecorder::foreground() { addInput(m_pLayer, CReplay::FOREGROUND, 0, 0, 0); }

// In playback a game over keeps the layer pointer, so the player can still read the final board;
// only leaving clears it. In recording the layer must still have its board here, since the end
// hash is taken from it.
void CReplayRecorder::endGame(const CGameLayer* layer, CReplay::EndKind kind) {
    // The layer played back is left (or goes): nothing may compare with it any more.
    if (m_pPlayback && layer == m_pPlaybackLayer && kind == CReplay::END_LEFT) m_pPlaybackLayer = nullptr;
    if (m_pPlayback || !isRecording(layer)) return;
    // Cleared before anything is stored, so a second end for the same layer is ignored.
    m_pLayer = nullptr;
    // A game left before its first frame has nothing to show.
    if (m_replay.frameTimes.empty()) return;
    CGameData* data = CGameData::sharedGameData();
    CReplay::End& e = m_replay.end;
    e.kind = kind;
    e.score = data->getCacheScore();
    e.level = layer->m_iLevel;
    e.frames = static_cast<uint32_t>(m_replay.frameTimes.size());
    e.boardHash = boardHash(layer);
    CReplayStore::keep(m_replay);
    m_replay = CReplay();
}

void CReplayRecorder::abandon(const char* why) {
    BBLOG("CReplayRecorder: %s; this game is not recorded", why);
    // With no layer set, the rest of this game's frames and inputs are ignored until the next
    // beginGame.
    m_pLayer = nullptr;
    m_replay = CReplay();
}

void CReplayRecorder::setPlayback(const CReplay* replay) {
    // Ends the running recording while m_pPlayback is still unset; once it is set, endGame returns
    // early and the recording would not be stored.
    if (replay && m_pLayer) endGame(m_pLayer, CReplay::END_LEFT);
    // Only the pointer is kept, so the replay must stay alive until this is called again with
    // another one or null.
    m_pPlayback = replay;
    m_uPlaybackFrames = 0;
    m_bBuildSeeded = false;
    m_pPlaybackLayer = nullptr;
}
