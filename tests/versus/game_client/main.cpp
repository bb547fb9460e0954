// versus_game_client: the game's own fight client (CNetwork, CFightClient, the message
// dispatch) with no screens, for the server's tests. Its listener chains the matchmaking
// requests the way the game's versus listener does; every event is printed as one line on
// standard output, and commands come one a line on standard input:
//   ready | point N | prop N | change | leave | online | quit
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "Fight/CClient.h"
#include "Fight/CFightClient.h"
#include "Fight/CRoom.h"
#include "Fight/CTable.h"
#include "Fight/IOnFightListener.h"

namespace {

// Held for a whole line, so text and newline from one event can't be mixed with another's.
std::mutex g_outMutex;

// The attribute lets the compiler check the arguments against the format as it does for printf.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
    std::lock_guard<std::mutex> lock(g_outMutex);
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fputc('\n', stdout);
    // Standard output to a pipe is fully buffered, so without the flush a waiting reader would not
    // see the event in time.
    std::fflush(stdout);
}

// Each answer triggers the next request: connecting asks for the online count, the first count
// enters the room, and the room's answer asks for a table. From there the commands on standard
// input take over. Records passed to the callbacks are printed first and released afterwards,
// because the printed strings belong to them.
class Listener : public IOnFightListener {
public:
    CFightClient* fc() { return CFightClient::sharedFightClient(); }
    // Records the fight client keeps are its own; anything else handed over is ours to free.
    void release(CClient* c) {
        // The test is by pointer, not by id: a separate copy of the player's own record is still
        // freed, while deleting the kept one would leave the fight client with a dangling pointer.
        if (c && c != fc()->getClient()) delete c;
    }
    void release(CRoom* r) {
        if (r && r != fc()->getRoom()) delete r;
    }
    void release(CTable* t) {
        if (t && t != fc()->getTable()) delete t;
    }
    // Compares ids, so a fresh copy of the own record in a message also counts as self. A null
    // client, or no own record yet, gives false.
    bool isSelf(const CClient* c) { return c && fc()->getClient() && fc()->getClient()->isSameId(c->id); }

    void onConnectServer() override {
        say("connected");
        fc()->startHeartBeat();
        fc()->getOnLineCount();
    }
    void getOnlineCount(int count) override {
        say("online %d", count);
        // Only the first count leads on to the room; later ones were asked for by a command.
        if (!m_bEntered) fc()->enterRoom(nullptr);
        m_bEntered = true;
    }
    void getRoomList(CRoomList* rooms) override {
        // Both the list and its elements are freed here, as nothing is kept from them.
        for (CRoom* r : *rooms) delete r;
        delete rooms;
    }
    void getTableList(CTableList* tables) override {
        for (CTable* t : *tables) delete t;
        delete tables;
    }
    void enterRoom(CClient* client, CRoom* room) override {
        say("room %d", room ? room->id : 0);
        release(client);
        // Uses the room record the fight client keeps, not the one passed in.
        fc()->enterTable(fc()->getRoom(), nullptr);
    }
    void enterTable(CClient* client, CTable* table) override {
        // The same callback reports the own seating and a rival's arrival. Another id prints one
        // rival line; the own id prints the table with its head count, then a rival line for each
        // player already there. Whoever sits down second therefore still learns of the first.
        if (!isSelf(client)) {
            say("rival %s %s", client->id, client->name);
        } else {
            say("table %d %zu", table ? table->id : 0, table ? table->clients.size() : 0);
            if (table)
                for (CClient* c : table->clients)
                    if (!isSelf(c)) say("rival %s %s", c->id, c->name);
        }
        release(client);
        release(table);
    }
    void changeState(CClient* client, int state) override {
        say("state %s %d", client ? client->id : "", state);
        release(client);
    }
    void gameStart() override { say("start"); }
    void sendPoint(CClient* client, int point) override {
        // Only the rival's points are printed, so a point line in a transcript proves that a relay
        // arrived.
        if (!isSelf(client)) say("point %s %d", client->id, point);
        release(client);
    }
    void syncData(CClient* client, CRoom* room, CTable* table) override {
        say("sync");
        release(client);
        release(room);
        release(table);
    }
    void leaveTable(CTable* table, CClient* client) override {
        say("leave %s", client ? client->id : "");
        release(client);
        release(table);
    }
    void changeTable(CTable* table) override {
        say("changed");
        release(table);
    }
    void leaveRoom(CClient* client, CRoom* room) override {
        release(client);
        release(room);
    }
    void fightComplete(CClient* client, int point) override {
        say("complete %s %d", client ? client->id : "", point);
        release(client);
    }
    void gameFinish(int reason) override { say("finish %d", reason); }
    void useProp(CClient* client, int prop) override {
        if (!isSelf(client)) say("prop %s %d", client->id, prop);
        release(client);
    }
    void error(int opCode, int result) override {
        say("error %d %d", opCode, result);
        // After a refusal the client asks the server for its room and table again, which leads to
        // a sync line.
        fc()->syncData();
    }
    void unSupportMessageType(int opCode) override { say("unsupported %d", opCode); }
    void onDisconnectServer(int code, const char* text) override {
        say("disconnected %s", text ? text : "");
        fc()->disconnectServer();
    }
    void onConnectTimeout() override {
        say("timeout");
        fc()->disconnectServer();
    }
    void kickByServer(CClient* client, int reason) override {
        // Prints self for the own id, otherwise the id of the player who was kicked, or nothing
        // when no client came along.
        say("kicked %s", isSelf(client) ? "self" : client ? client->id : "");
        release(client);
    }

private:
    bool m_bEntered = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", id, name = "Guest";
    int port = 53777;
    // Arguments are read in pairs. A last flag without a value is ignored, and an unknown flag is
    // skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--port")
            port = std::atoi(argv[i + 1]);
        else if (flag == "--id")
            id = argv[i + 1];
        else if (flag == "--name")
            name = argv[i + 1];
        else if (flag == "--host")
            host = argv[i + 1];
    }
    if (id.empty()) {
        std::fprintf(stderr, "usage: versus_game_client --id ID [--name NAME] [--port N] [--host ADDRESS]\n");
        return 2;
    }
    // Static storage keeps the listener alive after main returns, so the pointer held by the fight
    // client stays valid until the process exits.
    static Listener listener;
    CFightClient* fc = CFightClient::sharedFightClient();
    // The own record and the listener are set before connecting, because the first events already
    // need both.
    fc->setClient(new CClient(id.c_str(), name.c_str(), 0, 1));
    fc->setListener(&listener);
    fc->connectServerByIP(host.c_str(), port);

    std::string line;
    while (std::getline(std::cin, line)) {
        // Taken only after getline returns, so waiting for input doesn't hold the lock. It is
        // recursive, so calls made below may lock it again on this thread.
        std::lock_guard<std::recursive_mutex> lock(fc->getLock());
        if (line == "ready") {
            fc->changeState(READY);
        } else if (line.rfind("point ", 0) == 0) {
            // The offset skips "point " with its space: "point 120" gives 120. Text that isn't a
            // number gives 0.
            fc->sendPoint(std::atoi(line.c_str() + 6));
        } else if (line.rfind("prop ", 0) == 0) {
            fc->useProp(std::atoi(line.c_str() + 5));
        } else if (line == "change") {
            fc->changeTable();
        } else if (line == "leave") {
            fc->leaveTable(fc->getRoom(), fc->getTable());
        } else if (line == "online") {
            fc->getOnLineCount();
        } else if (line == "quit") {
            break;
        }
    }
    // Reached by quit and by the end of standard input alike, so closing the pipe also ends the
    // client in order.
    fc->disconnectServer();
    fc->shutdownForExit();
    return 0;
}
