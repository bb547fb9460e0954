#pragma once
// What the match logic asks of whatever carries its messages: the sessions over TCP, or a test.
#include <cstdint>

class SM_MESSAGE;

namespace versus {

using SessionId = uint64_t;

class LobbyOutput {
public:
    virtual ~LobbyOutput() = default;
    // Queues one message for a session, in order.
    virtual void send(SessionId session, const SM_MESSAGE& message) = 0;
    // Closes a session once what was queued for it has gone out.
    virtual void close(SessionId session) = 0;
    // A player has waited alone long enough: seat a practice rival at this table.
    virtual void wantPracticeRival(int roomId, int tableId) = 0;
};

}  // namespace versus
