/*
 * Lets a player connected to one server sit at a table on another. On the connection's side
 * m_routed names the seating server: forward() sends requests there and fromLink() delivers what
 * comes back. On the seating side m_remote and m_remoteByKey tie a local session number to the far
 * node and its session. A lone player goes out through seatElsewhere(), settleSeeking() and
 * handOver(), and comes back through takeBackExpired() or adopt() when the other server fails.
 * Envelopes are handled on m_linkStrand, and commands to Redis run on the link's thread. Where
 * both mutexes are held, the lobby's is taken before the sessions'.
 */
#include "VersusFederation.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "FrameCodec.h"
#include "VersusServer.h"
#include "VersusSession.h"

namespace versus {

namespace asio = boost::asio;
using Elsewhere = LobbyOutput::Elsewhere;

// The strand is made on the given io_context, so work it receives from the link runs there, one
// handler at a time, and leaves the link's thread free for Redis.
VersusFederation::VersusFederation(asio::io_context& io, RedisLink* link, VersusHostState host)
    : m_pLink(link),
      m_options(host.options),
      m_lobbyMutex(host.lobbyMutex),
      m_lobby(host.lobby),
      m_sessionsMutex(host.sessionsMutex),
      m_sessions(host.sessions),
      m_nextSession(host.nextSession),
      m_bDraining(host.draining),
      m_linkStrand(asio::make_strand(io)) {}

// Jobs on the link and handlers on the strand capture this object by pointer, so both must have
// finished before it goes.
VersusFederation::~VersusFederation() = default;

bool VersusFederation::start(std::string* error) {
    bool linked = m_pLink->start(
        [this](RedisLink::Envelope e) {
            // Posting to the strand keeps the envelopes in the order they were received and frees
            // the receiving thread at once, even when the lobby is busy.
            asio::post(m_linkStrand,
                       [this, e = std::move(e)] { fromLink(e.kind, e.fromNode, e.session, e.payload); });
        },
        error);
    if (!linked) return false;
    m_heartbeatTimer = std::make_unique<asio::steady_timer>(m_pLink->context());
    // The first wait is set up on the link's thread, where the handler later sets up the next: the
    // timer is then touched by one thread alone.
    m_pLink->post([this] { scheduleHeartbeat(); });
    return true;
}

void VersusFederation::drain() {
    m_pLink->post([this] { m_heartbeatTimer->cancel(); });
    // Players seated by another server: tell it they are gone, and close.
    std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
    for (auto& [session, node] : m_routed) {
        // This queues the message and returns, so holding the sessions mutex here does not wait
        // for Redis.
        linkSend(node, RedisLink::GONE, session, std::string());
        auto found = m_sessions.find(session);
        if (found != m_sessions.end()) found->second->closeAfterWrites();
    }
    m_routed.clear();
    m_handingOver.clear();
}

bool VersusFederation::forward(SessionId s, const CM_MESSAGE& request) {
    std::string node;
    {
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        auto routed = m_routed.find(s);
        if (routed != m_routed.end()) {
            node = routed->second;
            Seen& seen = m_seen[s];
            seen.heardAt = Clock::now();
            // The score so far, should that server die before the match ends.
            if ((request.opcode() == SEND_POINT || request.opcode() == FIGHT_COMPLETE) &&
                request.has_point() && request.point() >= 0)
                seen.points = request.point();
        }
    }
    // No route: the request is for this server's own lobby, and false tells the caller so.
    if (node.empty()) return false;
    linkSend(node, RedisLink::REQUEST, s, request.SerializeAsString());
    return true;
}

void VersusFederation::expireSeeking(Clock::time_point now) {
    // Redis did not answer in time: away, as far as these newcomers are concerned.
    for (auto it = m_seeking.begin(); it != m_seeking.end();) {
        if (now < it->second.deadline) {
            ++it;
            continue;
        }
        // The question to Redis may still be under way. Should it bring a table later,
        // settleSeeking() finds no record of this player and gives that table back.
        m_lobby.seatHere(it->first, now);
        it = m_seeking.erase(it);
    }
}

// Clears what the connection's side knows of a session that has ended. With the hand-over record
// gone takeBackExpired() cannot bring the player back, and with the seeking record gone a table
// found too late is returned to the list.
void VersusFederation::forget(SessionId session) {
    std::string node;
    {
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        auto routed = m_routed.find(session);
        if (routed != m_routed.end()) {
            node = routed->second;
            m_routed.erase(routed);
        }
        m_handingOver.erase(session);
        m_seen.erase(session);
    }
    if (!node.empty()) linkSend(node, RedisLink::GONE, session, std::string());
    m_seeking.erase(session);
}

bool VersusFederation::sendRemote(SessionId session, const SM_MESSAGE& message) {
    auto remote = m_remote.find(session);
    if (remote == m_remote.end()) return false;
    // A muted session still counts as handled: the message is swallowed, and true keeps the caller
    // from looking for a local connection.
    if (session != m_muted)
        linkSend(remote->second.node, RedisLink::MESSAGE, remote->second.theirs, message.SerializeAsString());
    return true;
}

bool VersusFederation::closeRemote(SessionId session) {
    auto remote = m_remote.find(session);
    if (remote == m_remote.end()) return false;
    linkSend(remote->second.node, RedisLink::CLOSE, remote->second.theirs, std::string());
    // The key is read through the iterator, so the reverse entry has to go before the entry
    // itself.
    m_remoteByKey.erase({remote->second.node, remote->second.theirs});
    m_remote.erase(remote);
    return true;
}

// Sends from any thread without waiting: the job owns copies of its arguments, and jobs run in the
// order posted, so messages queued one after the other leave in that order. The result of the send
// is not looked at; what gets lost is settled later by reconcile() and adoptOrphans().
void VersusFederation::linkSend(const std::string& node, char kind, SessionId session, std::string payload) {
    m_pLink->post([this, node, kind, session, payload = std::move(payload)] {
        m_pLink->send(node, static_cast<RedisLink::Kind>(kind), session, payload);
    });
}

void VersusFederation::tableWaiting(int roomId, int tableId, bool alone) {
    // Called with the lobby locked: the link's thread lists it, in the order the lobby said so.
    m_pLink->post([this, roomId, tableId, alone] { m_pLink->advertise(roomId, tableId, alone); });
}

LobbyOutput::Elsewhere VersusFederation::seatElsewhere(SessionId session, int roomId, const Client& player) {
    // Called with the lobby locked: nothing here waits for Redis.
    if (m_bDraining || m_pLink->away()) return Elsewhere::NO;
    {
        // A player seated here for another server has a session number too, but no connection in
        // m_sessions. Refusing those keeps a player from being passed along a chain of servers.
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        // Only players on our own connections are handed on.
        if (!m_sessions.count(session)) return Elsewhere::NO;
    }
    // The player's record is kept with the question because the answer comes back with just the
    // session and the room. From here one of three ends the search: settleSeeking() with an
    // answer, expireSeeking() at the deadline, or forget() when the player leaves.
    m_seeking[session] = Seeking{Clock::now() + m_options.seekTimeout, roomId, player};
    m_pLink->post([this, session, roomId] {
        auto taken = m_pLink->takeWaiting(roomId);
        asio::post(m_linkStrand, [this, session, roomId, taken] { settleSeeking(session, roomId, taken); });
    });
    return Elsewhere::ASKING;
}

// Ends a search with Redis's answer. No table: the player is seated here. A table that cannot be
// used: it goes back on the list. Otherwise the player is handed over. Taking the seeking record
// out first makes sure that a search is settled once, whichever of the answer and the deadline
// comes first.
void VersusFederation::settleSeeking(SessionId session, int room,
                                     std::optional<RedisLink::WaitingTable> taken) {
    std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
    auto seeking = m_seeking.find(session);
    bool waiting = seeking != m_seeking.end();
    Seeking wanted;
    if (waiting) {
        wanted = std::move(seeking->second);
        m_seeking.erase(seeking);
    }
    if (!taken) {
        if (waiting) m_lobby.seatHere(session, Clock::now());
        return;
    }
    // Seated here meanwhile, gone, or out of the room: that table waits for someone else.
    if (!waiting || m_bDraining || !m_lobby.handedOn(session)) {
        if (waiting && !m_bDraining) m_lobby.seatHere(session, Clock::now());
        // takeWaiting() took the table off the list, so without this the person waiting there
        // would no longer be found by other servers.
        m_pLink->post([this, room, taken] { m_pLink->giveBack(room, *taken); });
        return;
    }
    handOver(session, room, wanted.player, taken->node, taken->table);
}

// Routes the player to the other server and asks it for the seat. Call with the lobby locked and
// the sessions mutex free, as it is taken here. The hand-over stays open until the first message
// from that server; if none comes by the deadline, takeBackExpired() seats the player here.
void VersusFederation::handOver(SessionId session, int roomId, const Client& player, const std::string& node,
                                int table) {
    {
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        // The route is on record before JOIN is posted, because fromLink() throws away messages
        // for a session that is not routed to their sender.
        m_routed[session] = node;
        m_handingOver[session] = HandOver{Clock::now() + m_options.handOverTimeout, roomId, player};
        Seen& seen = m_seen[session];
        // Starts from a blank record, so that a rival or score from an earlier table cannot be
        // taken for this one's.
        seen = Seen();
        seen.player = player;
        seen.room = roomId;
        seen.heardAt = Clock::now();
    }
    CM_MESSAGE join;
    join.set_apiverison(VersusLobby::API_VERSION);
    join.set_opcode(ENTER_TABLE);
    *join.mutable_client() = player;
    join.mutable_client()->clear_playstate();
    join.mutable_room()->set_id(roomId);
    join.mutable_table()->set_id(table);
    m_pLink->post([this, session, node, join = join.SerializeAsString()] {
        if (m_pLink->send(node, RedisLink::JOIN, session, join)) return;
        // Its server is gone (nobody reads its inbox): the player waits here instead, at once.
        asio::post(m_linkStrand, [this, session] {
            std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
            {
                std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
                auto found = m_handingOver.find(session);
                // No open hand-over means that it has been settled in the meantime, for instance
                // because the player left.
                if (found == m_handingOver.end()) return;
                // Ending the time limit now sends the player down the same path as a late answer.
                // The test there is `now < deadline`, so a deadline equal to now has passed.
                found->second.deadline = Clock::now();
            }
            takeBackExpired(Clock::now());
        });
    });
}

// Handles one envelope, on the strand. The session number was given out by the server where the
// player is connected: for JOIN, REQUEST, GONE and ELSEWHERE that is the sender, so it is
// translated through m_remoteByKey; for MESSAGE, CLOSE and KICK it is one of our own, whatever the
// parameter is called.
void VersusFederation::fromLink(char kind, const std::string& node, SessionId theirs,
                                const std::string& payload) {
    auto now = Clock::now();
    switch (kind) {
        case RedisLink::JOIN: {
            CM_MESSAGE enter;
            if (!enter.ParseFromString(payload) || m_bDraining) return;
            // Servers number their sessions independently, so session 7 of one node and session 7
            // of another may both sit here. Each gets a fresh local number, and the pair of node
            // and number leads back to it.
            SessionId id = m_nextSession++;
            std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
            {
                std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
                // Both maps are filled before the lobby hears of the player, since its replies
                // find their way out through sendRemote().
                m_remote[id] = Remote{node, theirs};
                m_remoteByKey[{node, theirs}] = id;
            }
            m_lobby.connected(id, now);
            m_lobby.markRemote(id);
            // The player entered the room on their own server already; only the table is news.
            CM_MESSAGE room = enter;
            room.set_opcode(ENTER_ROOM);
            room.clear_table();
            // The player has had the answer to entering the room from their own server; muting
            // keeps this second one from reaching them. The lobby lock is held throughout, so no
            // other player's handling sees the mark.
            m_muted = id;
            m_lobby.received(id, room, now);
            m_muted = 0;
            m_lobby.received(id, enter, now);
            if (!m_lobby.seated(id)) {
                // The seat went to someone else meanwhile: ordinary matchmaking here.
                enter.clear_table();
                m_lobby.received(id, enter, now);
            }
            break;
        }
        case RedisLink::REQUEST:
        case RedisLink::GONE: {
            std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
            SessionId id = 0;
            {
                std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
                auto found = m_remoteByKey.find({node, theirs});
                if (found == m_remoteByKey.end()) return;
                id = found->second;
                if (kind == RedisLink::GONE) {
                    // The entries go before the lobby is told: what it then says to this session
                    // finds no remote and is not sent to a player who has left.
                    m_remoteByKey.erase(found);
                    m_remote.erase(id);
                }
            }
            if (kind == RedisLink::GONE) {
                m_lobby.disconnected(id, now);
            } else {
                CM_MESSAGE request;
                if (request.ParseFromString(payload)) m_lobby.received(id, request, now);
            }
            break;
        }
        case RedisLink::MESSAGE:
        case RedisLink::CLOSE: {
            std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
            auto routed = m_routed.find(theirs);
            auto session = m_sessions.find(theirs);
            // Only the server that seats a player speaks for them.
            if (routed == m_routed.end() || routed->second != node || session == m_sessions.end()) return;
            // The other server has taken the player: the hand-over is done.
            m_handingOver.erase(theirs);
            if (kind == RedisLink::CLOSE) {
                // With the route gone first, forget() will not answer this CLOSE with a GONE when
                // the connection ends.
                m_routed.erase(routed);
                session->second->closeAfterWrites();
                return;
            }
            SM_MESSAGE message;
            std::string frame;
            if (!message.ParseFromString(payload)) return;
            // see() changes m_seen, which the sessions mutex held here protects.
            see(theirs, message);
            if (FrameCodec::encode(message, &frame)) session->second->deliver(std::move(frame));
            break;
        }
        case RedisLink::KICK: kickLoggedElsewhere(theirs, payload); break;
        case RedisLink::ROUTES:
        // The session field names no player here: 1 asks for the receiver's own list in return and
        // 0 does not. Replies carry 0, so the exchange ends instead of going back and forth.
        case RedisLink::HOLDS: reconciled(kind, node, payload, theirs == 1); break;
        case RedisLink::ELSEWHERE: {
            std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
            SessionId id = 0;
            {
                std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
                auto found = m_remoteByKey.find({node, theirs});
                if (found == m_remoteByKey.end()) return;
                id = found->second;
            }
            m_lobby.kickLoggedElsewhere(id, payload, now);
            break;
        }
        default: break;
    }
}

void VersusFederation::loggedIn(SessionId session, const std::string& id) {
    // Called with the lobby locked.
    {
        // Players of other servers log in where they are connected.
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        if (!m_sessions.count(session)) return;
    }
    // Claims are made in the order of the logins, as the link runs its jobs in turn. If the id was
    // last claimed by session 9 here and now logs in on 12, session 9 is kicked; if it was claimed
    // on another node, that node gets a KICK with its own session number.
    m_pLink->post([this, session, id] {
        if (m_bDraining) return;
        auto before = m_pLink->claimLogin(id, session);
        // The same session logging in again finds its own claim and must not kick itself.
        if (!before || (before->node == m_pLink->node() && before->session == session)) return;
        if (before->node != m_pLink->node()) {
            m_pLink->send(before->node, RedisLink::KICK, before->session, id);
            return;
        }
        asio::post(m_linkStrand, [this, old = before->session, id] { kickLoggedElsewhere(old, id); });
    });
}

void VersusFederation::kickLoggedElsewhere(SessionId session, const std::string& id) {
    // The node is copied out and the sessions mutex released before the lobby is locked below;
    // locking the lobby while holding it would reverse the order used elsewhere and could
    // deadlock.
    std::string node;
    {
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        auto routed = m_routed.find(session);
        if (routed != m_routed.end()) node = routed->second;
    }
    // The server that seats the player kicks them, as it would a second login of its own.
    if (!node.empty()) {
        linkSend(node, RedisLink::ELSEWHERE, session, id);
        return;
    }
    std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
    m_lobby.kickLoggedElsewhere(session, id, Clock::now());
}

// Answers from the copy that linkHousekeeping() last stored, so the caller does not wait for
// Redis. The list is cut to `limit`, while `people` is the full count and can be larger than the
// list.
void VersusFederation::onlineElsewhere(size_t limit, std::vector<Client>* clients, uint64_t* people) {
    std::lock_guard<std::mutex> lock(m_presenceMutex);
    size_t n = std::min(limit, m_elsewhere.size());
    clients->assign(m_elsewhere.begin(), m_elsewhere.begin() + n);
    *people = m_peopleElsewhere;
}

// One round of upkeep, run on the link's thread by the heartbeat timer. The connection and
// subscription counts are compared before adoptOrphans(), which relies on m_linkSettledAt to tell
// a fresh recovery from a dead server.
void VersusFederation::linkHousekeeping() {
    // Redis is asked only here, on the link's thread, and never with the lobby locked.
    m_pLink->heartbeat();
    uint64_t connections = m_pLink->connections();
    if (connections != m_linkConnections) {
        // A stored count of 0 means the first round, when there has been no outage to recover
        // from.
        if (m_linkConnections) m_linkSettledAt = Clock::now();
        // A Redis that came back may have lost our waiting tables: listed again (once each).
        bool again = m_linkConnections != 0;
        m_linkConnections = connections;
        if (again) {
            std::vector<std::pair<int, int>> tables;
            {
                std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
                // The tables are copied under the lock and listed after it is released, so that
                // players do not wait for these commands.
                tables = m_lobby.advertisedTables();
            }
            // Any change the lobby made since is queued behind these and comes after them.
            for (const auto& [room, table] : tables) {
                m_pLink->advertise(room, table, false);
                m_pLink->advertise(room, table, true);
            }
        }
    }
    SM_MESSAGE mine;
    mine.set_opcode(GET_ONLINE_COUNT);
    mine.set_opresult(SUCCESS);
    {
        std::shared_lock<std::shared_mutex> lobby(m_lobbyMutex);
        m_lobby.online(VersusLobby::MAX_ONLINE_LIST, &mine);
    }
    m_pLink->publishPresence(mine.SerializeAsString());
    std::vector<Client> merged;
    uint64_t people = 0;
    for (const std::string& entry : m_pLink->othersPresence()) {
        SM_MESSAGE theirs;
        if (!theirs.ParseFromString(entry)) continue;
        // A negative count from another server is taken as 0, as the cast would turn -1 into an
        // enormous number. The count goes on growing after the merged list is full.
        people += static_cast<uint64_t>(std::max(0, theirs.peoplecount()));
        for (const Client& c : theirs.clients())
            if (merged.size() < VersusLobby::MAX_ONLINE_LIST) merged.push_back(c);
    }
    {
        // The new list was built without the lock; it is held just long enough to swap it in.
        std::lock_guard<std::mutex> lock(m_presenceMutex);
        m_elsewhere.swap(merged);
        m_peopleElsewhere = people;
    }

    if (m_pLink->subscriptions() != m_linkSubscriptions) {
        // Made again, not for the first time.
        if (m_linkSubscriptions) m_linkSettledAt = Clock::now();
        m_linkSubscriptions = m_pLink->subscriptions();
    }
    adoptOrphans();
    // Every few seconds: what an outage lost is put right soon after Redis is back.
    if (++m_housekeepingRound % 5 == 0) reconcile();

    moveToOlderServers();

    std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
    takeBackExpired(Clock::now());
}

// Follows the messages passing through to a routed player and keeps what adopt() needs to rebuild
// the table: the rival, whether a match is running, and the score. Call with the sessions mutex
// held. Sessions without a record are ignored.
void VersusFederation::see(SessionId session, const SM_MESSAGE& message) {
    auto found = m_seen.find(session);
    if (found == m_seen.end()) return;
    Seen& seen = found->second;
    bool aboutSelf = message.has_client() && message.client().id() == seen.player.id();
    switch (message.opcode()) {
        case ENTER_TABLE:
            if (message.opresult() != SUCCESS) break;
            if (aboutSelf) {
                // The player's own arrival carries the whole table, so the rival is worked out
                // afresh from its clients. With the table listing players 4 and 8 and our player
                // being 4, the rival is 8; with 4 alone there is none.
                seen.hasRival = false;
                for (const Client& c : message.table().clients())
                    if (c.id() != seen.player.id()) {
                        seen.rival = c;
                        seen.hasRival = true;
                    }
            } else if (message.has_client()) {
                seen.rival = message.client();
                seen.hasRival = true;
            }
            seen.running = false;
            break;
        case LEAVE_TABLE:
        case KICK_CLIENT:
            if (!aboutSelf) seen.hasRival = false;
            seen.running = false;
            break;
        case GAME_START:
            seen.running = true;
            // forward() keeps the latest score from the player's requests; a new match must not
            // begin with the last one's.
            seen.points = 0;
            break;
        case GAME_FINISH: seen.running = false; break;
        default: break;
    }
}

void VersusFederation::adoptOrphans() {
    // Players seated by a server that has died carry on here, as its own would had they only
    // lost their rival. Its mark takes seconds to expire; its inbox empties at once, but just
    // after Redis came back nobody's may be renewed yet.
    bool settled = Clock::now() - m_linkSettledAt > std::chrono::seconds(3);
    std::map<std::string, std::vector<SessionId>> byNode;
    {
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        // Players still being handed over are left to takeBackExpired(), which has its own
        // deadline for them.
        for (const auto& [session, node] : m_routed)
            if (!m_handingOver.count(session)) byNode[node].push_back(session);
    }
    for (const auto& [node, sessions] : byNode) {
        // An expired mark is enough by itself. With a live mark and nobody reading the inbox, it
        // depends on the time since Redis came back: after 10 seconds the server counts as dead,
        // after 1 second it gets the benefit of the doubt.
        if (m_pLink->alive(node) && (!settled || m_pLink->listening(node))) continue;
        std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
        adopt(sessions, node);
    }
}

// Turns routed players back into players of this server, with what see() and forward() noted about
// their match. Call with the lobby locked and the sessions mutex free.
void VersusFederation::adopt(const std::vector<SessionId>& sessions, const std::string& node) {
    std::vector<std::pair<SessionId, Seen>> orphans;
    {
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        for (SessionId s : sessions) {
            auto routed = m_routed.find(s);
            // The list was drawn up before this lock was taken, so each player is checked again:
            // they may have left, or been routed elsewhere since.
            if (routed == m_routed.end() || routed->second != node || !m_sessions.count(s) ||
                m_handingOver.count(s))
                continue;
            m_routed.erase(routed);
            auto seen = m_seen.find(s);
            if (seen == m_seen.end()) continue;
            orphans.emplace_back(s, std::move(seen->second));
            m_seen.erase(seen);
        }
    }
    auto now = Clock::now();
    // The sessions mutex is free again by now: the lobby can call back into methods here that take
    // it, such as seatElsewhere(), and it cannot be locked twice by one thread.
    for (auto& [session, seen] : orphans)
        m_lobby.adoptOrphan(session, seen.player, seen.room, seen.hasRival ? &seen.rival : nullptr,
                            seen.running, seen.points, m_nextSession++, now);
}

// Tells the other servers what this one believes about shared players, so that both sides can drop
// what the other no longer has. It sends directly and not through linkSend(), as it already runs
// on the link's thread.
void VersusFederation::reconcile() {
    std::map<std::string, std::string> routes, holds;
    std::vector<std::shared_ptr<VersusSession>> silent;
    auto now = Clock::now();
    {
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        for (const auto& [session, node] : m_routed) {
            routes[node] += std::to_string(session) + " ";
            // Its seating server would have dropped it by now, had it heard nothing either.
            auto seen = m_seen.find(session);
            auto found = m_sessions.find(session);
            if (seen != m_seen.end() && found != m_sessions.end() &&
                now - seen->second.heardAt > m_options.lobby.silenceLimit)
                silent.push_back(found->second);
        }
        for (const auto& [id, remote] : m_remote) {
            holds[remote.node] += std::to_string(remote.theirs) + " ";
            // emplace() leaves an existing list alone and adds an empty one where there is none.
            // Routing 4 and 9 to B while seating 7 of C gives routes B "4 9 " and C "", and holds
            // C "7 " and B "". The empty lists matter: they tell the other side that anything it
            // still has is out of date.
            routes.emplace(remote.node, std::string());
        }
        for (const auto& [node, ids] : routes) holds.emplace(node, std::string());
    }
    for (auto& session : silent) session->closeAfterWrites();
    // Asking for the other side's list in return (session 1): it may hold nothing of ours.
    for (const auto& [node, ids] : routes) m_pLink->send(node, RedisLink::ROUTES, 1, ids);
    for (const auto& [node, ids] : holds) m_pLink->send(node, RedisLink::HOLDS, 1, ids);
}

// Compares another server's list with our own records and lets go of the difference. HOLDS is
// checked against m_routed and brings players home; ROUTES is checked against m_remote and ends
// seats here. With `answer` set, our matching list goes back.
void VersusFederation::reconciled(char kind, const std::string& node, const std::string& ids, bool answer) {
    std::set<SessionId> listed;
    for (size_t at = 0; at < ids.size();) {
        size_t end = ids.find(' ', at);
        if (end == std::string::npos) end = ids.size();
        // strtoull() stops at the space, so "4 9 " gives 4 and 9; the length test skips empty
        // pieces.
        if (end > at) listed.insert(std::strtoull(ids.c_str() + at, nullptr, 10));
        at = end + 1;
    }
    std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
    if (kind == RedisLink::HOLDS) {
        // Ours routed there that it no longer seats: they carry on here.
        std::vector<SessionId> lost;
        {
            std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
            for (const auto& [session, to] : m_routed)
                if (to == node && !listed.count(session) && !m_handingOver.count(session))
                    lost.push_back(session);
        }
        adopt(lost, node);
        // The list is made after adopt() has removed the lost routes, so it does not name them
        // again.
        if (answer) linkSend(node, RedisLink::ROUTES, 0, listOf(RedisLink::ROUTES, node));
        return;
    }
    // Its players seated here that it no longer routes to us: gone, as if it had said so.
    std::vector<SessionId> gone;
    {
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        for (auto it = m_remote.begin(); it != m_remote.end();) {
            if (it->second.node != node || listed.count(it->second.theirs)) {
                ++it;
                continue;
            }
            m_remoteByKey.erase({it->second.node, it->second.theirs});
            gone.push_back(it->first);
            it = m_remote.erase(it);
        }
    }
    auto now = Clock::now();
    // The lobby is told after the loop, when the sessions mutex is free and the entries are gone,
    // so nothing more is sent for these players.
    for (SessionId id : gone) m_lobby.disconnected(id, now);
    if (answer) linkSend(node, RedisLink::HOLDS, 0, listOf(RedisLink::HOLDS, node));
}

// Both kinds of list use the numbers given by the server where the players are connected: our own
// for ROUTES, the other side's for HOLDS. That lets the receiver compare them directly with its
// records. It takes the sessions mutex, so do not call it with that held.
std::string VersusFederation::listOf(char kind, const std::string& node) {
    std::string ids;
    std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
    if (kind == RedisLink::ROUTES) {
        for (const auto& [session, to] : m_routed)
            if (to == node) ids += std::to_string(session) + " ";
    } else {
        for (const auto& [id, remote] : m_remote)
            if (remote.node == node) ids += std::to_string(remote.theirs) + " ";
    }
    return ids;
}

void VersusFederation::moveToOlderServers() {
    // Two players who found nobody at the same moment wait on two servers: the one on the
    // server whose node sorts after the other's moves over.
    int rooms = static_cast<int>(std::max<size_t>(1, m_options.lobby.roomNames.size()));
    for (int room = 1; room <= rooms; ++room) {
        for (int table : m_pLink->ownWaiting(room)) {
            {
                std::shared_lock<std::shared_mutex> lobby(m_lobbyMutex);
                SessionId session = m_lobby.loneAt(table);
                if (!session) continue;
                std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
                // A lone player who belongs to another server, or a session already routed away,
                // is not ours to move.
                if (!m_sessions.count(session) || m_routed.count(session)) continue;
            }
            // Taking only from lower nodes makes one side move: with nodes "a" and "b", the player
            // on "b" goes to "a", while "a" finds nothing lower. Otherwise both could move at once
            // and miss each other again.
            auto other = m_pLink->takeWaiting(room, true);
            // Nothing was found for this room, so its other tables need not ask.
            if (!other) break;
            std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
            // Looked at again: the lobby went on while Redis answered.
            SessionId session = m_lobby.loneAt(table);
            Client record;
            int at = 0;
            bool ours = false;
            if (session) {
                std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
                ours = m_sessions.count(session) && !m_routed.count(session);
            }
            // release() comes last, once the player is known to be ours, and supplies the record
            // and room that handOver() needs. If it refuses, the other server's table goes back on
            // the list.
            if (!ours || !m_lobby.release(session, &record, &at)) {
                m_pLink->post([this, room, other] { m_pLink->giveBack(room, *other); });
                continue;
            }
            handOver(session, at, record, other->node, other->table);
        }
    }
}

// Brings home the players whose new server did not answer in time. Call with the lobby locked and
// the sessions mutex free. The expired ones are first moved out of the maps under that mutex, and
// the lobby is called after it is released.
void VersusFederation::takeBackExpired(Clock::time_point now) {
    std::vector<std::pair<SessionId, HandOver>> expired;
    std::vector<std::string> nodes;
    {
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        for (auto it = m_handingOver.begin(); it != m_handingOver.end();) {
            // A session whose connection is gone is passed over here; forget() removes its
            // hand-over.
            if (now < it->second.deadline || !m_sessions.count(it->first)) {
                ++it;
                continue;
            }
            // The node is read before the route is erased, as it is still needed for the GONE
            // below.
            nodes.push_back(m_routed[it->first]);
            m_routed.erase(it->first);
            expired.emplace_back(it->first, std::move(it->second));
            it = m_handingOver.erase(it);
        }
    }
    for (size_t i = 0; i < expired.size(); ++i) {
        auto& [session, handOver] = expired[i];
        // Should that server wake up, it forgets the seat it is late to give.
        linkSend(nodes[i], RedisLink::GONE, session, std::string());
        // Back to waiting here, and never handed on again.
        m_lobby.connected(session, now);
        m_lobby.markRemote(session);
        CM_MESSAGE enter;
        enter.set_apiverison(VersusLobby::API_VERSION);
        enter.set_opcode(ENTER_ROOM);
        *enter.mutable_client() = handOver.player;
        enter.mutable_client()->clear_playstate();
        enter.mutable_room()->set_id(handOver.room);
        // The client entered the room already; only the table is news to it.
        m_muted = session;
        m_lobby.received(session, enter, now);
        m_muted = 0;
        enter.set_opcode(ENTER_TABLE);
        m_lobby.received(session, enter, now);
    }
}

void VersusFederation::scheduleHeartbeat() {
    // The next wait begins when a round is over, so rounds do not overlap: if Redis takes 2
    // seconds over one, the next starts 1 second after that.
    m_heartbeatTimer->expires_after(std::chrono::seconds(1));
    m_heartbeatTimer->async_wait([this](boost::system::error_code ec) {
        // Cancelling sets the error code, but a handler that was already due runs without one; the
        // draining flag stops the chain in that case.
        if (ec || m_bDraining) return;
        linkHousekeeping();
        scheduleHeartbeat();
    });
}

}  // namespace versus
