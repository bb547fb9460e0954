/*
 * Turns one server message into changes to the fight client's own client, room and table records
 * and a call on the listener. messageProc takes the record lock, works out whether the message is
 * about the local player and routes it by result to onSuccess or onFail, which switch on the
 * opcode. Objects made with new for a listener call are not kept or released here afterwards,
 * while those fetched from the fight client are its current records.
 */
#include "Fight/CMessageHandler.h"

#include "Fight/CClient.h"
#include "Fight/CFightClient.h"
#include "Fight/CFightModel.h"
#include "Fight/CRoom.h"
#include "Fight/CTable.h"
#include "Fight/IOnFightListener.h"
#include "bamboo/base/Log.h"
#include "fight.pb.h"

void CMessageHandler::messageProc(SM_MESSAGE& message) {
    if (!m_pListener) return;
    CFightClient* fc = CFightClient::sharedFightClient();
    // Held through the listener call as well. It has to be recursive, since model calls made
    // below, such as setServerTimeLeft, take the same lock again on this thread.
    std::lock_guard<std::recursive_mutex> lock(fc->getLock());
    CClient* me = fc->getClient();
    // True only with both a local record and a client in the message, so me is never null where
    // self is true. A message without a client counts as someone else's.
    const bool self = me && message.has_client() && me->isSameId(message.client().id().c_str());
    // Tested before the routing below, because NOT_LOGIN is neither SUCCESS nor FAIL and would be
    // dropped there.
    if (message.opcode() == PING && message.opresult() == NOT_LOGIN && fc->isResuming()) {
        // The server holds no seat for our token (restarted, or we came too late).
        BBLOG("versus: resume refused");
        fc->forgetResumeToken();
        fc->resumeAnswered(CFightClient::RESUME_REFUSED);
        return;
    }
    if (message.opresult() == SUCCESS)
        onSuccess(message, self);
    else if (message.opresult() == FAIL)
        onFail(message, self);
}

void CMessageHandler::onSuccess(SM_MESSAGE& message, bool self) {
    CFightClient* fc = CFightClient::sharedFightClient();
    CClient* me = fc->getClient();
    // Absent records read as empty ones: the default instances, with the schema's defaults.
    const Client* client = &message.client();
    const Room* room = &message.room();
    const Table* table = &message.table();
    // Someone else, or the local player when the message is about us.
    auto who = [&]() { return self ? me : new CClient(client); };

    switch (message.opcode()) {
        // The count is the number of client entries in the message; none gives 0.
        case GET_ONLINE_COUNT: m_pListener->getOnlineCount(message.clients_size()); break;
        case GET_ROOMLIST: {
            CRoomList* rooms = new CRoomList();
            rooms->reserve(message.rooms_size());
            for (const Room& r : message.rooms()) rooms->push_back(new CRoom(&r));
            m_pListener->getRoomList(rooms);
            break;
        }
        case ENTER_ROOM:
            // Recorded before the call, so the listener gets the very room the fight client now
            // holds, not a second copy.
            fc->replaceRoom(new CRoom(room));
            m_pListener->enterRoom(new CClient(client), fc->getRoom());
            break;
        case GET_TABLELIST: {
            CTableList* tables = new CTableList();
            tables->reserve(message.tables_size());
            for (const Table& t : message.tables()) tables->push_back(new CTable(&t));
            m_pListener->getTableList(tables);
            break;
        }
        case ENTER_TABLE:
            fc->replaceTable(new CTable(table));
            m_pListener->enterTable(new CClient(client), fc->getTable());
            break;
        case CHANGE_STATE:
            if (self) me->playState = message.playstate();
            m_pListener->changeState(who(), message.playstate());
            break;
        case GAME_START:
            // GAME_FINISH in onFail sets the table back to WAITING.
            if (fc->getTable()) fc->getTable()->tableState = GAMEING;
            m_pListener->gameStart();
            break;
        case SEND_POINT:
            BBLOG("send_point");
            // Points are never negative: such a message is refused, not shown.
            if (message.point() < 0) {
                BBLOG("refused a point count of %d", message.point());
                break;
            }
            m_pListener->sendPoint(new CClient(client), message.point());
            break;
        case LEAVE_TABLE:
            if (self) {
                // The held table is gone before the listener runs, which is why the call below
                // builds one from the message.
                fc->replaceTable(nullptr);
                me->playState = NOT_READY;
            }
            m_pListener->leaveTable(new CTable(table), who());
            break;
        case CHANGE_TABLE:
            // Our own readiness drops whichever client the message names.
            if (me) me->playState = NOT_READY;
            m_pListener->changeTable(new CTable(table));
            break;
        case LEAVE_ROOM:
            if (self) {
                fc->replaceTable(nullptr);
                fc->replaceRoom(nullptr);
                me->playState = NOT_READY;
            }
            m_pListener->leaveRoom(who(), new CRoom(room));
            break;
        case FIGHT_COMPLETE:
            if (message.point() < 0) {
                BBLOG("refused a final point count of %d", message.point());
                break;
            }
            m_pListener->fightComplete(new CClient(client), message.point());
            break;
        case USE_PROP: m_pListener->useProp(who(), message.data()); break;
        case SYNC_DATA:
            if (self) {
                // The server kept our seat: the match goes on (the listener hears syncData).
                if (message.resumed()) {
                    // Stored only when sent, and before the resume answer and syncData, so the
                    // value is already waiting when those run.
                    if (message.has_timeleft())
                        CFightModel::sharedFightModel()->setServerTimeLeft(message.timeleft());
                    fc->resumeAnswered(CFightClient::RESUME_SEATED);
                }
                me->update(client);
                // The message replaces what was held: a missing room or table clears the record
                // instead of keeping the old one.
                fc->replaceRoom(message.has_room() ? new CRoom(room) : nullptr);
                fc->replaceTable(message.has_table() ? new CTable(table) : nullptr);
                m_pListener->syncData(me, fc->getRoom(), fc->getTable());
            } else {
                m_pListener->syncData(new CClient(client), nullptr, nullptr);
            }
            break;
        case PING:
            // A PING with no token, or an empty one, leaves the stored token and a resume under
            // way as they are.
            if (message.has_resumetoken() && !message.resumetoken().empty()) {
                fc->setResumeToken(message.resumetoken());
                // A fresh token with no seat given back first: logged in anew.
                fc->resumeAnswered(CFightClient::RESUME_ENDED);
            }
            break;
        case CLIENT_OFFLINE:
            if (!self) m_pListener->rivalConnection(message.data() == 1);
            break;
        default:
            // GAME_FINISH, CLIENT_OFFLINE and KICK_CLIENT come only as FAIL notifications.
            m_pListener->unSupportMessageType(message.opcode());
            break;
    }
}

// FAIL carries two notices, a finished game and a kick, besides real failures. Other opcodes go to
// error() and change no record.
void CMessageHandler::onFail(SM_MESSAGE& message, bool self) {
    CFightClient* fc = CFightClient::sharedFightClient();
    CClient* me = fc->getClient();
    switch (message.opcode()) {
        case GAME_FINISH: {
            CTable* held = fc->getTable();
            // Only the table the message names is reopened: holding table 7, a finish for table 5
            // changes nothing here.
            if (held && held->id == message.table().id()) held->tableState = WAITING;
            m_pListener->gameFinish(1);
            // Reset after gameFinish, so the listener still sees the old playState during that
            // call.
            if (me) me->playState = NOT_READY;
            break;
        }
        case KICK_CLIENT:
            if (self) {
                // A kick of the local player clears the records before the listener hears of it; a
                // kick of someone else leaves them alone.
                fc->replaceRoom(nullptr);
                fc->replaceTable(nullptr);
                me->playState = NOT_READY;
                m_pListener->kickByServer(me, 1);
            } else {
                m_pListener->kickByServer(new CClient(&message.client()), 1);
            }
            break;
        default: m_pListener->error(message.opcode(), 1); break;
    }
}
