#pragma once
// The versus servers that share one Redis, as this server takes part: seating our newcomers at
// other servers' waiting tables, carrying the requests and messages of players routed between
// servers, moving lone players to older servers, adopting the players of a server that died,
// and reconciling ROUTES and HOLDS after an outage.
//
// Concurrency: Redis is asked only on the link's own thread (RedisLink::post), never with a
// lock held; what other servers send is handled in arrival order on one strand. The tables
// here belong to the host's sessions and are guarded by the host's locks, taken in the host's
// order (lobby, then sessions): routed, seen, remote and hand-over records by the session
// lock, newcomers waiting for Redis and the muted session by the lobby lock; only the other
// servers' online lists have a small lock of their own. Members the host calls say which of
// its locks they expect held.
#include <atomic>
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
struct VersusServerOptions;

// The host's state the federation works on, with the locks that guard it.
struct VersusHostState {
    const VersusServerOptions& options;
    std::shared_mutex& lobbyMutex;
    VersusLobby& lobby;
    std::shared_mutex& sessionsMutex;
    const std::unordered_map<SessionId, std::shared_ptr<VersusSession>>& sessions;
    std::atomic<SessionId>& nextSession;
    const std::atomic<bool>& draining;
};

class VersusFederation {
public:
    // `link` is not owned and outlives this.
    VersusFederation(boost::asio::io_context& io, RedisLink* link, VersusHostState host);
    ~VersusFederation();

    // Starts the link and the housekeeping; false with `error` filled when Redis is not there.
    bool start(std::string* error);
    // Stops the housekeeping, tells the servers seating our players they are gone, and closes
    // those connections.
    void drain();

    // A request from one of our connections; true when another server seats that player and it
    // went there.
    bool forward(SessionId session, const CM_MESSAGE& request);
    // With the lobby locked: newcomers Redis did not answer for in time are seated here.
    void expireSeeking(Clock::time_point now);
    // With the lobby locked: our connection has closed; what was routed of it lets go.
    void forget(SessionId session);
    // With the lobby locked: answers to this session are dropped (its room was entered
    // elsewhere).
    bool muted(SessionId session) const { return m_muted && session == m_muted; }
    // With the session lock held (shared): a message for a player another server's connection
    // carries goes there; false when `session` is not such a player.
    bool sendRemote(SessionId session, const SM_MESSAGE& message);
    // With the session lock held: closes such a player's connection on its server.
    bool closeRemote(SessionId session);

    // The lobby's questions to the federation (LobbyOutput), each called with the lobby locked.
    void tableWaiting(int roomId, int tableId, bool alone);
    LobbyOutput::Elsewhere seatElsewhere(SessionId session, int roomId, const Client& player);
    void loggedIn(SessionId session, const std::string& id);
    void onlineElsewhere(size_t limit, std::vector<Client>* clients, uint64_t* people);

private:
    // On the link's strand: what Redis said about a seat elsewhere for a newcomer who waits.
    void settleSeeking(SessionId session, int room, std::optional<RedisLink::WaitingTable> taken);
    // Routes our session's player to a waiting table of another server; taken back here when
    // nobody reads that server's inbox.
    void handOver(SessionId session, int roomId, const Client& player, const std::string& node, int table);
    // With the lobby locked: players handed over and not answered in time wait here again.
    void takeBackExpired(Clock::time_point now);
    // Queues a message to another server on the link's thread.
    void linkSend(const std::string& node, char kind, SessionId session, std::string payload);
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
    // Keeps what a routed player is told, under the session lock.
    void see(SessionId session, const SM_MESSAGE& message);
    // On the link's thread: a lone player here moves to an older server's waiting table.
    void moveToOlderServers();
    // On the link's strand: the player on our `session` logged in elsewhere.
    void kickLoggedElsewhere(SessionId session, const std::string& id);

    RedisLink* m_pLink;
    // The host's, under its locks.
    const VersusServerOptions& m_options;
    std::shared_mutex& m_lobbyMutex;
    VersusLobby& m_lobby;
    std::shared_mutex& m_sessionsMutex;
    const std::unordered_map<SessionId, std::shared_ptr<VersusSession>>& m_sessions;
    std::atomic<SessionId>& m_nextSession;
    const std::atomic<bool>& m_bDraining;

    // Our connections whose player another server seats (session to node), and the players of
    // other servers seated here (our id to theirs).
    struct Remote {
        std::string node;
        SessionId theirs;
    };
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
    std::unordered_map<SessionId, Seen> m_seen;  // under the session lock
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
    std::unordered_map<SessionId, HandOver> m_handingOver;  // under the session lock
    // Newcomers waiting for Redis to say whether another server has a seat; under the lobby lock.
    struct Seeking {
        Clock::time_point deadline;
        int room;
        Client player;
    };
    std::unordered_map<SessionId, Seeking> m_seeking;
    // The only lock of its own: the other servers' online lists, merged, which the lobby reads.
    std::mutex m_presenceMutex;
    std::vector<Client> m_elsewhere;
    uint64_t m_peopleElsewhere = 0;
};

}  // namespace versus
