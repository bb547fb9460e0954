/*
 * Holds the state of one versus match for the whole process: the rival, both scores, the rival's
 * queued attacks and the phase the screens show. The receive thread writes it and the main thread
 * polls it, so its data is touched only under the fight client's lock. startMatch opens a match,
 * and finishMatch or setDisconnected closes it. The phase is partly stored and partly worked out
 * on demand from the two players' play states. The take methods hand a value over once and clear
 * it in the same locked step.
 */
#include "Fight/CFightModel.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "Fight/CClient.h"
#include "Fight/CFightClient.h"
#include "fight.pb.h"

CFightModel* CFightModel::s_pSharedFightModel = nullptr;

namespace {
// Recursive because the listener callbacks often hold this lock already when they call in here; a
// plain mutex would deadlock.
std::recursive_mutex& lock() { return CFightClient::sharedFightClient()->getLock(); }
typedef std::lock_guard<std::recursive_mutex> Guard;
}  // namespace

CFightModel* CFightModel::sharedFightModel() {
    // Built with the fight client first, whose lock guards the model.
    static CFightModel* model = [] {
        CFightClient::sharedFightClient();
        s_pSharedFightModel = new CFightModel();
        s_pSharedFightModel->reset();
        return s_pSharedFightModel;
    }();
    return model;
}

void CFightModel::reset() {
    Guard g(lock());
    m_iSelfPoint = 0;
    m_iRivalPoint = 0;
    delete m_pRival;
    m_pRival = nullptr;
    m_iState = FIGHT_NO_RIVAL;
    m_iOnlineCount = 0;
    m_attacks.clear();
    m_bMatchRunning = m_bStartPending = false;
    m_bSelfFinal = m_bRivalFinal = m_bResult = false;
    m_bReconnecting = m_bRivalAway = m_bResumeFailed = false;
    m_iServerTimeLeft = -1;
}

int CFightModel::getState() {
    Guard g(lock());
    // These four phases stay as stored until another method moves them on; the rest are recomputed
    // from the players on each call.
    switch (m_iState) {
        case FIGHT_PLAYING:
        case FIGHT_FINISHED:
        case FIGHT_DISCONNECTED:
        case FIGHT_KICKED: return m_iState;
        default: break;
    }
    CClient* self = CFightClient::sharedFightClient()->getClient();
    if (!self || !m_pRival) {
        m_iState = FIGHT_NO_RIVAL;
        return m_iState;
    }
    const int s = self->playState, r = m_pRival->playState;
    // Tested first, so one player not ready outweighs the other: READY against NOT_READY gives
    // FIGHT_RIVAL_IN, and so does PLAY against NOT_READY.
    if (s == NOT_READY || r == NOT_READY)
        m_iState = FIGHT_RIVAL_IN;
    else if (s == READY && r == READY)
        m_iState = FIGHT_BOTH_READY;
    else if (s == PLAY || r == PLAY)
        m_iState = FIGHT_IN_PLAY;
    // Otherwise someone is counting down and the state stays.
    return m_iState;
}

int CFightModel::getState(Player player) {
    Guard g(lock());
    if (player == PLAYER_SELF) {
        CClient* self = CFightClient::sharedFightClient()->getClient();
        return self ? self->playState : 0;
    }
    if (player == PLAYER_RIVAL) return m_pRival ? m_pRival->playState : 0;
    return 0;
}

void CFightModel::setOLCount(int count) {
    // Scales the random number to 0 to 1, so the figure kept is the count plus 800 to 900: a count
    // of 12 with r at 0.5 gives 862.
    const float r = static_cast<float>(lrand48()) * std::ldexp(1.0f, -31);
    const int shown = count + static_cast<int>(800.0f + 100.0f * r);
    Guard g(lock());
    m_iOnlineCount = shown;
}

int CFightModel::getSelfPoint() {
    Guard g(lock());
    return m_iSelfPoint;
}

int CFightModel::getRivalPoint() {
    Guard g(lock());
    return m_iRivalPoint;
}

void CFightModel::setSelfPoint(int point) {
    Guard g(lock());
    m_iSelfPoint = point;
}

void CFightModel::setRivalPoint(int point) {
    Guard g(lock());
    m_iRivalPoint = point;
}

int CFightModel::addSelfPoint(int points) {
    Guard g(lock());
    m_iSelfPoint += points;
    return m_iSelfPoint;
}

int CFightModel::getOnlineCount() {
    Guard g(lock());
    return m_iOnlineCount;
}

bool CFightModel::hasRival() {
    Guard g(lock());
    return m_pRival != nullptr;
}

std::string CFightModel::getRivalName() {
    Guard g(lock());
    return m_pRival ? m_pRival->name : "";
}

void CFightModel::setState(int state) {
    Guard g(lock());
    m_iState = state;
}

// Takes ownership of the client; null drops the rival. Pointers to the old rival dangle
// afterwards.
void CFightModel::setRival(CClient* client) {
    Guard g(lock());
    // Without this, setting the same record again would delete it and keep the dead pointer.
    if (client == m_pRival) return;
    delete m_pRival;
    m_pRival = client;
}

void CFightModel::setRivalState(int state) {
    Guard g(lock());
    if (m_pRival) m_pRival->playState = state;
}

void CFightModel::pushAttack(int prop) {
    Guard g(lock());
    m_attacks.push_back(prop);
}

// Returns the attacks in arrival order and empties the queue under one lock, so none is lost or
// given out twice.
std::vector<int> CFightModel::takeAttacks() {
    Guard g(lock());
    std::vector<int> out(m_attacks.begin(), m_attacks.end());
    m_attacks.clear();
    return out;
}

void CFightModel::startMatch() {
    Guard g(lock());
    m_iSelfPoint = 0;
    m_iRivalPoint = 0;
    m_bSelfFinal = m_bRivalFinal = m_bResult = false;
    m_bMatchRunning = true;
    m_bStartPending = true;
    m_bRivalAway = m_bResumeFailed = false;
    m_iServerTimeLeft = -1;
    m_iState = FIGHT_PLAYING;
}

// True once per match start; a start whose match has already ended is dropped.
bool CFightModel::takeMatchStart() {
    Guard g(lock());
    const bool pending = m_bStartPending && m_bMatchRunning;
    m_bStartPending = false;
    return pending;
}

bool CFightModel::isMatchRunning() {
    Guard g(lock());
    return m_bMatchRunning;
}

void CFightModel::setFinalPoint(Player player, int point) {
    Guard g(lock());
    // Scores of a match this model never saw start (or already closed) decide nothing.
    if (!m_bMatchRunning) return;
    if (player == PLAYER_SELF) {
        m_iSelfPoint = point;
        m_bSelfFinal = true;
    } else {
        m_iRivalPoint = point;
        m_bRivalFinal = true;
    }
    // One final score is not enough. With both in, the result stands but the match still counts as
    // running until finishMatch or setDisconnected.
    if (m_bSelfFinal && m_bRivalFinal) {
        m_bResult = true;
        m_iState = FIGHT_FINISHED;
    }
}

// Closes the match even if a final score is missing; the last known points then stand.
void CFightModel::finishMatch() {
    Guard g(lock());
    // Keeps a late finish from overwriting FIGHT_DISCONNECTED or FIGHT_KICKED.
    if (!m_bMatchRunning) return;
    m_bMatchRunning = false;
    m_bStartPending = false;
    m_bResult = true;
    m_iState = FIGHT_FINISHED;
}

bool CFightModel::hasResult() {
    Guard g(lock());
    return m_bResult;
}

void CFightModel::leaveFinished() {
    Guard g(lock());
    // getState never leaves FIGHT_FINISHED by itself; this lets it follow the players again.
    if (m_iState == FIGHT_FINISHED) m_iState = m_pRival ? FIGHT_RIVAL_IN : FIGHT_NO_RIVAL;
}

void CFightModel::setReconnecting(bool reconnecting) {
    Guard g(lock());
    m_bReconnecting = reconnecting;
}

bool CFightModel::isReconnecting() {
    Guard g(lock());
    return m_bReconnecting;
}

void CFightModel::setRivalAway(bool away) {
    Guard g(lock());
    m_bRivalAway = away;
}

bool CFightModel::isRivalAway() {
    Guard g(lock());
    return m_bRivalAway;
}

void CFightModel::setResumeFailed() {
    Guard g(lock());
    m_bResumeFailed = true;
}

bool CFightModel::resumeFailed() {
    Guard g(lock());
    return m_bResumeFailed;
}

void CFightModel::setServerTimeLeft(int ms) {
    Guard g(lock());
    m_iServerTimeLeft = ms;
}

// Returns -1 when no new time has come since the last call.
int CFightModel::takeServerTimeLeft() {
    Guard g(lock());
    const int ms = m_iServerTimeLeft;
    m_iServerTimeLeft = -1;
    return ms;
}

void CFightModel::setDisconnected() {
    Guard g(lock());
    m_bReconnecting = m_bRivalAway = false;
    m_bMatchRunning = false;
    m_bStartPending = false;
    // A kick outlasts the disconnect that follows it, so the screens still see the kick.
    if (m_iState != FIGHT_KICKED) m_iState = FIGHT_DISCONNECTED;
}
