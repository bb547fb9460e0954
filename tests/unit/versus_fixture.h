#pragma once
// Versus tests in process: the game's shared state (game_fixture.h) with the fight client's
// local player "me" (also the player id of the game data), the game's own listener and a
// scripted server on loopback (fight_fixture.h) standing in for the versus server.
#include <memory>

#include "App/CConstants.h"
#include "Fight/CFightClientCallback.h"
#include "Fight/CFightModel.h"
#include "fight_fixture.h"
#include "game_fixture.h"

namespace versus_test {
using namespace fight_test;

inline SM_MESSAGE about(OpCode op, const char* id, OpResult result = SUCCESS) {
    SM_MESSAGE m = reply(op, result);
    setClient(m.mutable_client(), id);
    return m;
}

// Mixed into a GameTest: the fight client's player, listener and records, and the model.
class VersusState {
protected:
    void setUpVersus() {
        fc = CFightClient::sharedFightClient();
        CGameData::sharedGameData()->setUserID("me");
        fc->setClient(new CClient("me", "Ann", 0.0f, 1));
        fc->setListener(&callback);
        fc->replaceRoom(nullptr);
        fc->replaceTable(nullptr);
        model = CFightModel::sharedFightModel();
        model->reset();
        m_savedPort = CConstants::SERVER_PORT;
    }
    void tearDownVersus() {
        fc->disconnectServer();
        waitIdle();
        fc->replaceRoom(nullptr);
        fc->replaceTable(nullptr);
        model->reset();
        CConstants::SERVER_PORT = m_savedPort;
    }
    static bool waitIdle(std::chrono::milliseconds timeout = WAIT) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!CNetwork::sharedNetwork()->isIdle()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    // Waits (on this thread) until the model satisfies `cond`.
    static bool waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout = WAIT) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!cond()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // The bytes of a server message, as the receive thread hands them over.
    void feed(const SM_MESSAGE& m) {
        Bytes bytes = frameOf(m);
        CFightClient::messageReceived(bytes.data(), static_cast<int>(bytes.size()));
    }
    // Seats the local player in room 5 at table 3 (no request goes out).
    void seat() {
        CRoom* room = new CRoom(5, "Meadow");
        fc->replaceRoom(room);
        CTable* table = new CTable(3, "t");
        fc->replaceTable(table);
    }
    // A rival "rv" seated with the local player: the table listing both.
    void rivalArrives(const char* id = "rv", const char* name = "Bo") {
        SM_MESSAGE m = about(ENTER_TABLE, id);
        m.mutable_client()->set_name(name);
        m.mutable_table()->set_id(3);
        feed(m);
    }
    void setStates(int self, int rival) {
        std::lock_guard<std::recursive_mutex> lock(fc->getLock());
        fc->getClient()->playState = self;
        if (model->m_pRival) model->m_pRival->playState = rival;
    }

    CFightClient* fc = nullptr;
    CFightModel* model = nullptr;
    CFightClientCallback callback;

private:
    int m_savedPort = 0;
};

}  // namespace versus_test
