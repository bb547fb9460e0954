#pragma once
// The versus service on its TCP port: accepts sessions, runs the lobby's clock, and carries the
// lobby's messages to the sessions. Safe to run on an io_context with many threads.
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
#include "RedisLink.h"
#include "VersusLobby.h"

namespace versus {

class VersusSession;
class PracticeRivals;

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
    void setLink(RedisLink* link) { m_pLink = link; }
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
    // On the link's strand: what Redis said about a seat elsewhere for a newcomer who waits.
    void settleSeeking(SessionId session, int room, std::optional<RedisLink::WaitingTable> taken);
    // Routes our session's player to a waiting table of another server; taken back here when
    // nobody reads that server's inbox.
    void handOver(SessionId session, int roomId, const Client& player, const std::string& node, int table);
    // With the lobby locked: players handed over and not answered in time wait here again.
    void takeBackExpired(Clock::time_point now);
    // Queues a message to another server on the link's thread.
    void linkSend(const std::string& node, char kind, SessionId session, std::string payload);
    void onlineElsewhere(size_t limit, std::vector<Client>* clients, uint64_t* people) override;
    // A message from another server, in arrival order.
    void fromLink(char kind, const std::string& node, SessionId session, const std::string& payload);
    void scheduleHeartbeat();
    // On the link's thread: renews our marks in Redis, trades online lists, and takes back
    // hand-overs nobody answered.
    void linkHousekeeping();
    // On the link's thread: players seated by servers that have died carry on here.
    void adoptOrphans();
    // On the link's thread: tells the other servers what we hold of theirs, and ends routed
    // players gone silent (their seating server may have lost them unheard).
    void reconcile();
    // On the link's strand: a server's list of what it holds (ROUTES or HOLDS); with
    // `answer`, ours goes back.
    void reconciled(char kind, const std::string& node, const std::string& ids, bool answer);
    // Our ROUTES or HOLDS list for that server.
    std::string listOf(char kind, const std::string& node);
    // With the lobby locked: our routed players carry on here as if their rival had left.
    void adopt(const std::vector<SessionId>& sessions, const std::string& node);
    // Keeps what a routed player is told, under m_sessionsMutex.
    void see(SessionId session, const SM_MESSAGE& message);
    // On the link's thread: a lone player here moves to an older server's waiting table.
    void moveToOlderServers();
    // On the link's strand: the player on our `session` logged in elsewhere.
    void kickLoggedElsewhere(SessionId session, const std::string& id);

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

    // Lock order: m_lobbyMutex before m_sessionsMutex, never the other way round. Both are
    // shared only where a score or attack passes between the players of a running match (the
    // lobby's relayInMatch() and the send it makes), so matches relay on every io thread at once.
    std::shared_mutex m_lobbyMutex;
    VersusLobby m_lobby;
    std::shared_mutex m_sessionsMutex;
    std::unordered_map<SessionId, std::shared_ptr<VersusSession>> m_sessions;
    std::unordered_map<SessionId, std::function<void(const SM_MESSAGE&)>> m_local;
    std::atomic<SessionId> m_nextSession{1};
    PracticeRivals* m_pRivals = nullptr;

    // With a link: our connections whose player another server seats (session to node), and
    // the players of other servers seated here (our id to theirs).
    struct Remote {
        std::string node;
        SessionId theirs;
    };
    RedisLink* m_pLink = nullptr;
    uint64_t m_linkConnections = 0;  // the link's count when last looked at; link thread only
    // Where messages from other servers are handled, in order (never the link's own thread,
    // which may be waiting on Redis).
    boost::asio::strand<boost::asio::io_context::executor_type> m_linkStrand;
    std::unique_ptr<boost::asio::steady_timer> m_heartbeatTimer;  // on the link's thread
    std::unordered_map<SessionId, std::string> m_routed;
    // What our routed players have been told by the server that seats them, enough to carry
    // on here should that server die.
    struct Seen {
        Client player;
        int room = 0;
        bool hasRival = false;
        Client rival;
        bool running = false;
        int points = 0;
        Clock::time_point heardAt;  // the player's last request
    };
    std::unordered_map<SessionId, Seen> m_seen;  // under m_sessionsMutex
    uint64_t m_linkSubscriptions = 0;            // the link's count when last looked at; link thread only
    Clock::time_point m_linkSettledAt{};         // when either link was last made again; link thread only
    int m_housekeepingRound = 0;                 // link thread only
    std::unordered_map<SessionId, Remote> m_remote;
    std::map<std::pair<std::string, SessionId>, SessionId> m_remoteByKey;
    SessionId m_muted = 0;  // answers to this session are dropped (its room was entered elsewhere)
    // Hand-overs not yet answered by the other server, with what it takes to seat them here.
    struct HandOver {
        Clock::time_point deadline;
        int room;
        Client player;
    };
    std::unordered_map<SessionId, HandOver> m_handingOver;  // under m_sessionsMutex
    // Newcomers waiting for Redis to say whether another server has a seat; under m_lobbyMutex.
    struct Seeking {
        Clock::time_point deadline;
        int room;
        Client player;
    };
    std::unordered_map<SessionId, Seeking> m_seeking;
    std::mutex m_presenceMutex;
    std::vector<Client> m_elsewhere;  // the other servers' online lists, merged
    uint64_t m_peopleElsewhere = 0;

    // Open connections by peer address; accept chain and sessionClosed (both on m_io).
    std::mutex m_addressMutex;
    std::unordered_map<std::string, size_t> m_perAddress;
    std::unordered_map<SessionId, std::string> m_addressOf;

    std::atomic<bool> m_bDraining{false};
    std::function<void()> m_onDrained;
    VersusCounters m_counters;
};

}  // namespace versus
