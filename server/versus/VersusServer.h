#pragma once
// The versus service on its TCP port, the session host: accepts sessions, runs the lobby and its
// clock, carries the lobby's messages to the sessions (and to practice rivals in this process),
// and drains. What crosses to other servers through Redis is VersusFederation's.
//
// Concurrency: any number of io threads. The lobby is under one reader-writer lock, the session
// maps under another, taken in that order and never the other way round; both are shared only
// where a score or attack passes between the players of a running match, so matches relay on
// every io thread at once. The per-address counts have a small lock of their own. Each
// session's socket is on a strand of its own; a closed session is let go on the server's own
// context.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio.hpp>

#include "LobbyOutput.h"
#include "VersusLobby.h"

namespace versus {

class VersusSession;
class VersusFederation;
class PracticeRivals;
class RedisLink;

struct VersusServerOptions {
    std::string bindAddress = "0.0.0.0";
    uint16_t port = 53777;  // 0: any free port (tests)
    LobbySettings lobby;
    // How often the lobby's clocks are looked at.
    std::chrono::milliseconds tick{100};
    // With a shared Redis: a player handed to another server that has not answered in this
    // long (it died or hangs) goes back to waiting here.
    std::chrono::milliseconds handOverTimeout{5000};
    // How long a newcomer waits for Redis to say whether another server has a seat before
    // being seated here.
    std::chrono::milliseconds seekTimeout{250};
    // Connections open at once from one address; 0: no limit.
    size_t maxPerAddress = 20000;
    // Bytes all connections together may hold of frames not yet whole; beyond it the one that
    // would add more is closed.
    size_t maxUnfinishedBytes = 64u << 20;
};

// Live figures for /metrics.
struct VersusCounters {
    std::atomic<int64_t> connections{0};
    std::atomic<uint64_t> accepted{0};
    std::atomic<uint64_t> framesIn{0};
    std::atomic<uint64_t> framesOut{0};
    std::atomic<uint64_t> bytesIn{0};
    std::atomic<uint64_t> malformed{0};
    std::atomic<uint64_t> refusedPerAddress{0};  // connections closed at once: too many from one address
    std::atomic<int64_t> unfinishedBytes{0};
};

class VersusServer : private LobbyOutput {
public:
    VersusServer(boost::asio::io_context& io, VersusServerOptions options);
    ~VersusServer() override;

    // Binds and starts accepting; false with `error` filled when the port cannot be had.
    bool start(std::string* error);
    // The bound port (the real one when asked for 0).
    uint16_t port() const { return m_port; }
    // Stops accepting, ends running matches and tells every client, then calls `done` once the
    // last connection has closed.
    void drain(std::function<void()> done);

    // Where practice rivals come from; without one, lone players just wait.
    void setPracticeRivals(PracticeRivals* rivals) { m_pRivals = rivals; }
    // Shares matchmaking with other servers; call before start(). Not owned.
    void setLink(RedisLink* link);
    // Spreads the connections over these contexts, in turn, instead of the server's own; call
    // before start(). They must outlive the server's connections and be running.
    void setSessionContexts(std::vector<boost::asio::io_context*> contexts) {
        m_sessionContexts = std::move(contexts);
    }
    // Lets an in-process session (a practice rival) speak to the lobby as a client would.
    SessionId openLocalSession(std::function<void(const SM_MESSAGE&)> receive);
    void localRequest(SessionId session, const CM_MESSAGE& request);
    void closeLocalSession(SessionId session);

    const VersusCounters& counters() const { return m_counters; }
    // The last connection closed for an unreadable stream, "address: why"; empty before any.
    std::string lastMalformed() const {
        std::lock_guard<std::mutex> lock(m_malformedMutex);
        return m_lastMalformed;
    }
    LobbyFigures lobbyFigures();

private:
    void send(SessionId session, const SM_MESSAGE& message) override;
    void sendSerialized(SessionId session, const std::string& payload) override;
    void holdReads(SessionId session, Clock::time_point until) override;
    void close(SessionId session) override;
    void wantPracticeRival(int roomId, int tableId) override;
    void tableWaiting(int roomId, int tableId, bool alone) override;
    Elsewhere seatElsewhere(SessionId session, int roomId, const Client& player) override;
    void loggedIn(SessionId session, const std::string& id) override;
    void onlineElsewhere(size_t limit, std::vector<Client>* clients, uint64_t* people) override;

    void accept();
    void scheduleTick();
    void sessionClosed(SessionId session);
    void checkDrained();

    boost::asio::io_context& m_io;
    std::vector<boost::asio::io_context*> m_sessionContexts;
    size_t m_nextContext = 0;  // accept chain only
    VersusServerOptions m_options;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::steady_timer m_timer;
    uint16_t m_port = 0;

    // Lock order: m_lobbyMutex before m_sessionsMutex. Both are shared only in the lobby's
    // relayInMatch() and the send it makes.
    std::shared_mutex m_lobbyMutex;
    VersusLobby m_lobby;
    std::shared_mutex m_sessionsMutex;
    std::unordered_map<SessionId, std::shared_ptr<VersusSession>> m_sessions;
    std::unordered_map<SessionId, std::function<void(const SM_MESSAGE&)>> m_local;
    std::atomic<SessionId> m_nextSession{1};
    PracticeRivals* m_pRivals = nullptr;

    // Open connections by peer address; accept chain and sessionClosed (both on m_io).
    std::mutex m_addressMutex;
    std::unordered_map<std::string, size_t> m_perAddress;
    std::unordered_map<SessionId, std::string> m_addressOf;
    // The last connection closed for a stream that cannot be read: "address: why".
    mutable std::mutex m_malformedMutex;
    std::string m_lastMalformed;

    std::atomic<bool> m_bDraining{false};
    std::function<void()> m_onDrained;
    VersusCounters m_counters;
    // With a shared Redis. It works on the members above, so it is destroyed before them.
    std::unique_ptr<VersusFederation> m_federation;
};

}  // namespace versus
