#pragma once
// Everything the versus connection and the message dispatch report. Runs on the receive
// thread, except error() for a request refused on the caller's own thread. Records handed
// over belong to the listener, except the fight client's own player, room and table
// (CFightClient::getClient, getRoom, getTable), which stay with the fight client.
#include <vector>

class CClient;
class CRoom;
class CTable;

typedef std::vector<CRoom*> CRoomList;
typedef std::vector<CTable*> CTableList;

class IOnFightListener {
public:
    virtual void getOnlineCount(int count) = 0;
    // The list and every room in it belong to the listener.
    virtual void getRoomList(CRoomList* rooms) = 0;
    // The list and every table in it belong to the listener.
    virtual void getTableList(CTableList* tables) = 0;
    virtual void enterRoom(CClient* client, CRoom* room) = 0;
    virtual void enterTable(CClient* client, CTable* table) = 0;
    virtual void changeState(CClient* client, int state) = 0;
    virtual void gameStart() = 0;
    virtual void sendPoint(CClient* client, int point) = 0;
    virtual void syncData(CClient* client, CRoom* room, CTable* table) = 0;
    virtual void leaveTable(CTable* table, CClient* client) = 0;
    virtual void changeTable(CTable* table) = 0;
    virtual void leaveRoom(CClient* client, CRoom* room) = 0;
    virtual void fightComplete(CClient* client, int point) = 0;
    virtual void gameFinish(int reason) = 0;
    virtual void useProp(CClient* client, int prop) = 0;
    // A refused request (opCode, OpResult) or a FAIL result (opCode, 1).
    virtual void error(int opCode, int result) = 0;
    virtual void unSupportMessageType(int opCode) = 0;
    // The connection failed or dropped; code is always 0, text names what failed.
    virtual void onDisconnectServer(int code, const char* text) = 0;
    // Nothing arrived for three heartbeat intervals; repeated after each further silent period.
    virtual void onConnectTimeout() = 0;
    virtual void kickByServer(CClient* client, int reason) = 0;
    virtual void onConnectServer() = 0;
    // The rival's connection is lost for now, their seat held (true), or they are back (false).
    virtual void rivalConnection(bool away) {}
    // A lost connection's return ended (CFightClient::ResumeOutcome).
    virtual void resumeFinished(int outcome) {}

protected:
    // Never deleted through the interface.
    ~IOnFightListener() = default;
};
