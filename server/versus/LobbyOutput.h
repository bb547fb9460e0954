#pragma once
// What the match logic asks of whatever carries its messages: the sessions over TCP, or a test.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class SM_MESSAGE;
class Client;

namespace versus {

using SessionId = uint64_t;

class LobbyOutput {
public:
    virtual ~LobbyOutput() = default;
    // Queues one message for a session, in order.
    virtual void send(SessionId session, const SM_MESSAGE& message) = 0;
    // The same for a message already serialised (a large answer put together from parts).
    virtual void sendSerialized(SessionId session, const std::string& payload);
    // A session asks for more than its share: read nothing more from it until `until`, so what
    // it sends meanwhile waits in its own connection. Called from that session's request.
    virtual void holdReads(SessionId session, std::chrono::steady_clock::time_point until) {}
    // Closes a session once what was queued for it has gone out.
    virtual void close(SessionId session) = 0;
    // A player has waited alone long enough: seat a practice rival at this table.
    virtual void wantPracticeRival(int roomId, int tableId) = 0;
    // Whether a table has one person waiting alone (so a stranger may be seated there).
    virtual void tableWaiting(int roomId, int tableId, bool alone) {}
    // No table here has anyone waiting: may another server seat this player? TAKEN: it took
    // the player (the lobby then forgets them without a word; the session is routed). ASKING:
    // the answer comes later, through the lobby's seatHere() or handedOn(); the player waits
    // unseated until then. NO: seated here.
    enum class Elsewhere { NO, TAKEN, ASKING };
    virtual Elsewhere seatElsewhere(SessionId session, int roomId, const Client& player) {
        return Elsewhere::NO;
    }
    // A connection has named its player (the first request); a server shared with others
    // makes sure no other server keeps an older login of that id.
    virtual void loggedIn(SessionId session, const std::string& id) {}
    // Players online on other servers, as last heard (at most `limit` records), and how many.
    virtual void onlineElsewhere(size_t limit, std::vector<Client>* clients, uint64_t* people) {}
};

}  // namespace versus
