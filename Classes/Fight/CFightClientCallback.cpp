#include "Fight/CFightClientCallback.h"

#include <cstring>
#include <mutex>

#include "Data/CGameData.h"
#include "Fight/CClient.h"
#include "Fight/CFightClient.h"
#include "Fight/CFightModel.h"
#include "Fight/CRoom.h"
#include "Fight/CTable.h"
#include "bamboo/base/Log.h"
#include "fight.pb.h"

namespace {
// Recursive because the model's setters take the same lock again while a handler here already
// holds it.
typedef std::lock_guard<std::recursive_mutex> Guard;

CFightClient* fc() { return CFightClient::sharedFightClient(); }
CFightModel* model() { return CFightModel::sharedFightModel(); }

// Records handed over are ours to release, except the fight client's own.
void release(CClient* client) {
    // Compared by address, not by id: a copy carrying the local player's id is still deleted. The
    // lock must be held, so that neither kept pointer changes meanwhile.
    if (client && client != fc()->getClient() && client != model()->m_pRival) delete client;
}
void release(CRoom* room) {
    if (room && room != fc()->getRoom()) delete room;
}
void release(CTable* table) {
    if (table && table != fc()->getTable()) delete table;
}
}  // namespace

bool CFightClientCallback::isSelf(const CClient* client) {
    if (!client) return false;
    return std::strncmp(client->id, CGameData::sharedGameData()->getUserID(), CClient::ID_LENGTH) == 0;
}

namespace {
// Whether a lost connection is worth getting back: a match or a seat the server may hold.
bool worthResuming() {
    Guard g(fc()->getLock());
    if (!fc()->hasResumeToken() || model()->getState() == CFightModel::FIGHT_KICKED) return false;
    return model()->isMatchRunning() || fc()->getRoom() != nullptr;
}

// The connection is logged in anew with nothing held: the lobby's chain starts again.
void startOverInLobby() {
    Guard g(fc()->getLock());
    fc()->replaceTable(nullptr);
    fc()->replaceRoom(nullptr);
    if (CClient* me = fc()->getClient()) me->playState = NOT_READY;
    model()->setRival(nullptr);
    fc()->getOnLineCount();
}

// The connection dropped: got back in the background if it is worth it. True when so.
bool tryResume() {
    if (fc()->isResuming()) return true;  // one try failed; the others follow
    if (!worthResuming()) return false;
    BBLOG("versus: the connection dropped; reconnecting");
    model()->setReconnecting(true);
    fc()->beginResume();
    return true;
}
}  // namespace

void CFightClientCallback::onConnectServer() {
    if (fc()->isResuming()) {
        // The resume request goes first: anything else would be a new login.
        fc()->sendResume();
        fc()->startHeartBeat();
        return;
    }
    fc()->startHeartBeat();
    fc()->getOnLineCount();
}

void CFightClientCallback::rivalConnection(bool away) {
    BBLOG("versus: the rival's connection is %s", away ? "away" : "back");
    model()->setRivalAway(away);
}

void CFightClientCallback::resumeFinished(int outcome) {
    model()->setReconnecting(false);
    switch (outcome) {
        case CFightClient::RESUME_SEATED:
            BBLOG("versus: resumed");
            // Our points went on while away; the server kept the last it had.
            if (model()->isMatchRunning()) fc()->sendPoint(model()->getSelfPoint());
            fc()->sendHeldProps();
            break;
        case CFightClient::RESUME_ENDED:
        case CFightClient::RESUME_REFUSED:
            if (model()->isMatchRunning()) {
                // No ending came for the match we were in: it cannot go on.
                BBLOG("versus: the match could not be resumed");
                model()->setResumeFailed();
                fc()->disconnectServer();
                model()->setDisconnected();
            } else {
                BBLOG("versus: back online with nothing held");
                startOverInLobby();
            }
            break;
        default:
            BBLOG("versus: could not reconnect");
            fc()->disconnectServer();
            model()->setDisconnected();
            break;
    }
}

void CFightClientCallback::getOnlineCount(int count) {
    BBLOG("CFightClientCallback::getOnlineCount  %d", count);
    model()->setOLCount(count);
    fc()->enterRoom(nullptr);
}

void CFightClientCallback::enterRoom(CClient* client, CRoom* room) {
    Guard g(fc()->getLock());
    CRoom* chosen = fc()->getRoom();
    // A room already held wins over the one in the event. The request comes before the releases
    // because it may be given `room`, which release() can delete.
    fc()->enterTable(chosen ? chosen : room, nullptr);
    release(client);
    release(room);
}

void CFightClientCallback::enterTable(CClient* client, CTable* table) {
    BBLOG("CFightClientCallback  enterTable");
    Guard g(fc()->getLock());
    if (client && !isSelf(client)) {
        BBLOG("CFightClientCallback  enterTable rival");
        model()->setRival(client);
        // The model owns the record now, so the release below must get null.
        client = nullptr;
    } else if (table) {
        // Seated: whoever else sits here is the rival, not yet ready whatever the table says.
        for (CClient* entry : table->clients) {
            if (!entry || isSelf(entry)) continue;
            // Copied because the model deletes its rival itself, while this entry stays listed in
            // the table. If several others sit here the last one remains, since setRival()
            // releases the one before.
            CClient* rival = new CClient(entry->id, entry->name, entry->winrate, entry->level);
            rival->playState = NOT_READY;
            model()->setRival(rival);
        }
    }
    release(client);
    release(table);
}

void CFightClientCallback::changeState(CClient* client, int state) {
    BBLOG("CFightClientCallback  changeState");
    Guard g(fc()->getLock());
    if (client && !isSelf(client)) {
        BBLOG("CFightClientCallback  changeState rival  %d", state);
        // Only readiness is kept: a rival who was ready stays ready in the lobby.
        if (state == READY) model()->setRivalState(READY);
    }
    release(client);
}

void CFightClientCallback::gameStart() {
    BBLOG("CFightClientCallback  gameStart");
    model()->startMatch();
}

void CFightClientCallback::sendPoint(CClient* client, int point) {
    Guard g(fc()->getLock());
    // A score never starts a game: a late one from a match that is over would open a match
    // the server does not run.
    if (client && !isSelf(client) && model()->isMatchRunning()) {
        BBLOG("rival score: %d", point);
        model()->setRivalPoint(point);
    }
    release(client);
}

void CFightClientCallback::syncData(CClient* client, CRoom* room, CTable* table) {
    Guard g(fc()->getLock());
    release(client);
    release(room);
    release(table);
}

void CFightClientCallback::leaveTable(CTable* table, CClient* client) {
    Guard g(fc()->getLock());
    // The message handler passes a separate copy of the leaving player, so clearing the model's
    // rival does not free `client`.
    if (client && !isSelf(client)) model()->setRival(nullptr);
    release(client);
    release(table);
}

void CFightClientCallback::changeTable(CTable* table) {
    Guard g(fc()->getLock());
    release(table);
}

void CFightClientCallback::leaveRoom(CClient* client, CRoom* room) {
    Guard g(fc()->getLock());
    release(client);
    release(room);
}

void CFightClientCallback::fightComplete(CClient* client, int point) {
    BBLOG("CFightClientCallback::fightComplete");
    Guard g(fc()->getLock());
    model()->setFinalPoint(isSelf(client) ? CFightModel::PLAYER_SELF : CFightModel::PLAYER_RIVAL, point);
    release(client);
}

void CFightClientCallback::gameFinish(int reason) {
    BBLOG("CFightClientCallback::gameFinish  %d", reason);
    model()->finishMatch();
}

void CFightClientCallback::useProp(CClient* client, int prop) {
    Guard g(fc()->getLock());
    // The board takes it on the main thread, in arrival order.
    if (client && !isSelf(client)) model()->pushAttack(prop);
    release(client);
}

void CFightClientCallback::error(int opCode, int result) {
    BBLOG("CFightClientCallback::error %d, %d", opCode, result);
    // The answer arrives as SYNC_DATA, from which the message handler rebuilds the held room and
    // table.
    fc()->syncData();
}

void CFightClientCallback::unSupportMessageType(int opCode) {
    BBLOG("CFightClientCallback::unSupportMessageType %d", opCode);
}

void CFightClientCallback::onDisconnectServer(int code, const char* text) {
    if (tryResume()) return;
    fc()->disconnectServer();
    model()->setDisconnected();
}

void CFightClientCallback::onConnectTimeout() {
    BBLOG("CFightClientCallback::onConnectTimeout");
    if (tryResume()) return;
    fc()->disconnectServer();
    model()->setDisconnected();
}

void CFightClientCallback::kickByServer(CClient* client, int reason) {
    Guard g(fc()->getLock());
    if (isSelf(client)) {
        // A kick is final: the close that follows is not a drop to come back from.
        fc()->forgetResumeToken();
        // The server ends a match it kicks us from; nothing of it is ours to wait for.
        model()->setDisconnected();
        model()->setState(CFightModel::FIGHT_KICKED);
    } else
        model()->setRival(nullptr);
    release(client);
}

void CFightClientCallback::getRoomList(CRoomList* rooms) {
    BBLOG("CFightClientCallback::getRoomList  %d", rooms ? static_cast<int>(rooms->size()) : 0);
    if (!rooms) return;
    // The rooms were built for this list alone, so they are deleted without a comparison with the
    // held room.
    for (CRoom* room : *rooms) delete room;
    delete rooms;
}

void CFightClientCallback::getTableList(CTableList* tables) {
    BBLOG("CFightClientCallback::getTableList  %d", tables ? static_cast<int>(tables->size()) : 0);
    if (!tables) return;
    for (CTable* table : *tables) delete table;
    delete tables;
}
