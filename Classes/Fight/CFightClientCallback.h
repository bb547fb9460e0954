#pragma once
// The game's one listener of the versus connection: it chains the matchmaking requests that
// follow a connection (online count, a room, a table), keeps the rival and the match figures
// in CFightModel and hands the rival's attacks over to the board. It runs on the receive
// thread and only writes the model; the screens poll the model on the main thread.
#include "Fight/IOnFightListener.h"

class CFightClientCallback : public IOnFightListener {
public:
    virtual ~CFightClientCallback() = default;

    void getOnlineCount(int count) override;
    void getRoomList(CRoomList* rooms) override;
    void getTableList(CTableList* tables) override;
    void enterRoom(CClient* client, CRoom* room) override;
    void enterTable(CClient* client, CTable* table) override;
    void changeState(CClient* client, int state) override;
    void gameStart() override;
    void sendPoint(CClient* client, int point) override;
    void syncData(CClient* client, CRoom* room, CTable* table) override;
    void leaveTable(CTable* table, CClient* client) override;
    void changeTable(CTable* table) override;
    void leaveRoom(CClient* client, CRoom* room) override;
    void fightComplete(CClient* client, int point) override;
    void gameFinish(int reason) override;
    void useProp(CClient* client, int prop) override;
    void error(int opCode, int result) override;
    void unSupportMessageType(int opCode) override;
    void onDisconnectServer(int code, const char* text) override;
    void onConnectTimeout() override;
    void kickByServer(CClient* client, int reason) override;
    void onConnectServer() override;
    void rivalConnection(bool away) override;
    void resumeFinished(int outcome) override;

    // Whether the record is the local player: its id is the game data's player id.
    static bool isSelf(const CClient* client);
};
