#pragma once
// The resume tokens of the versus players: one per player id, handed out at login, good for a
// single return to the seat it was given for. A token lives while its connection does and for
// the hold after that connection is lost; once the held seat is given up, it is good only for
// telling the returning player how the match ended. Tokens are secrets: made from the system's
// random source, compared in constant time and never logged.
#include <chrono>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "LobbyOutput.h"
#include "fight.pb.h"

namespace versus {

class ResumeTokens {
public:
    using Clock = std::chrono::steady_clock;

    enum class Kind {
        REFUSED,  // no such token for that id, used already, or too old
        HELD,     // the seat of `session` waits for its player
        ENDED,    // the held seat was given up; `told` is what the player missed of it
    };
    struct Taken {
        Kind kind = Kind::REFUSED;
        SessionId session = 0;
        std::vector<SM_MESSAGE> told;
    };

    // A fresh token for `id`, speaking for `session`; any earlier one of that id is void. Empty
    // when the system gave no random bytes (the player then simply cannot resume).
    std::string issue(const std::string& id, SessionId session);
    // Uses up the token presented for `id`; what it was good for.
    Taken take(const std::string& id, const std::string& token, Clock::time_point now);
    // The connection of `session` is lost: its token stays good until `until`.
    void dropped(const std::string& id, SessionId session, Clock::time_point until);
    // The seat held for `session` was given up: the token is good until `until` for `told`.
    void ended(const std::string& id, SessionId session, std::vector<SM_MESSAGE> told,
               Clock::time_point until);
    // The player of `session` left for good (logged out, kicked, seated elsewhere).
    void forget(const std::string& id, SessionId session);
    // Lets go of tokens past their time.
    void sweep(Clock::time_point now);
    size_t size() const { return m_entries.size(); }

    static constexpr size_t TOKEN_BYTES = 16;

private:
    struct Entry {
        std::string token;
        SessionId session = 0;
        bool ended = false;
        Clock::time_point expires = Clock::time_point::max();
        std::vector<SM_MESSAGE> told;
    };
    void expireAt(const std::string& id, Entry& entry, Clock::time_point until);

    std::unordered_map<std::string, Entry> m_entries;
    // When tokens may be due to go, by id; stale when the entry changed since.
    std::multimap<Clock::time_point, std::string> m_expiries;
};

// Whether two strings are equal, in a time that depends only on their lengths.
bool sameSecret(const std::string& a, const std::string& b);

}  // namespace versus
