/*
 * Keeps one entry per player id: the current token, the session it speaks for, its deadline and,
 * once the held seat is given up, what to tell the player. issue() replaces the entry, dropped()
 * and ended() give it a deadline, and take() removes it when the right token comes in time.
 * Deadlines are also queued by time in m_expiries, which sweep() works through. Nothing here
 * locks, so callers must not let calls overlap.
 */
#include "ResumeTokens.h"

#include <sys/random.h>

#include <cerrno>

namespace versus {

bool sameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return diff == 0;
}

std::string ResumeTokens::issue(const std::string& id, SessionId session) {
    unsigned char bytes[TOKEN_BYTES];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got < sizeof bytes) {
        // Without a full set of bytes the earlier token goes too, so a failed issue() leaves
        // nothing to resume with.
        m_entries.erase(id);
        return std::string();
    }
    static const char* const HEX = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token.push_back(HEX[b >> 4]);
        token.push_back(HEX[b & 15]);
    }
    Entry& entry = m_entries[id];
    entry = Entry();
    entry.token = token;
    entry.session = session;
    return token;
}

ResumeTokens::Taken ResumeTokens::take(const std::string& id, const std::string& token,
                                       Clock::time_point now) {
    Taken taken;
    auto found = m_entries.find(id);
    if (found == m_entries.end()) return taken;
    Entry& entry = found->second;
    // A wrong token leaves the entry in place, so the real player can still use theirs.
    if (entry.expires <= now || !sameSecret(entry.token, token)) return taken;
    taken.kind = entry.ended ? Kind::ENDED : Kind::HELD;
    taken.session = entry.session;
    taken.told = std::move(entry.told);
    m_entries.erase(found);
    return taken;
}

void ResumeTokens::expireAt(const std::string& id, Entry& entry, Clock::time_point until) {
    entry.expires = until;
    m_expiries.emplace(until, id);
}

void ResumeTokens::dropped(const std::string& id, SessionId session, Clock::time_point until) {
    auto found = m_entries.find(id);
    // A later login has put its own session in the entry, so late news of the old connection
    // changes nothing.
    if (found == m_entries.end() || found->second.session != session || found->second.ended) return;
    expireAt(id, found->second, until);
}

void ResumeTokens::ended(const std::string& id, SessionId session, std::vector<SM_MESSAGE> told,
                         Clock::time_point until) {
    auto found = m_entries.find(id);
    if (found == m_entries.end() || found->second.session != session) return;
    found->second.ended = true;
    found->second.told = std::move(told);
    expireAt(id, found->second, until);
}

void ResumeTokens::forget(const std::string& id, SessionId session) {
    auto found = m_entries.find(id);
    // A seat given up still has its ending to tell.
    if (found != m_entries.end() && found->second.session == session && !found->second.ended)
        m_entries.erase(found);
}

void ResumeTokens::sweep(Clock::time_point now) {
    while (!m_expiries.empty() && m_expiries.begin()->first <= now) {
        std::string id = std::move(m_expiries.begin()->second);
        m_expiries.erase(m_expiries.begin());
        auto found = m_entries.find(id);
        // The id may have a later deadline by now: queued for 10 but moved to 25, it stays at 10
        // and goes at 25.
        if (found != m_entries.end() && found->second.expires <= now) m_entries.erase(found);
    }
}

}  // namespace versus
