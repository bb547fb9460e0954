/*
 * Carries framed requests from TCP connections to the lobby and the lobby's answers back. An
 * accepted socket becomes a session whose handlers offer a request to the federation first and
 * then to the lobby, which calls back into this class as its LobbyOutput. Those callbacks run with
 * the lobby's lock held, so they must not take it again, and work that needs it is posted to m_io.
 * setLink() comes before start(); after drain(), closing sessions pass through sessionClosed()
 * until checkDrained() finds the session map empty.
 */
#include "VersusServer.h"

#include <unistd.h>

#include "FrameCodec.h"
#include "PracticeRivals.h"
#include "VersusFederation.h"
#include "VersusSession.h"

namespace versus {

namespace asio = boost::asio;
using asio::ip::tcp;

// The lobby is built from m_options.lobby, since options has been moved from by then; this relies
// on m_options being declared before m_lobby.
VersusServer::VersusServer(asio::io_context& io, VersusServerOptions options)
    : m_io(io), m_options(std::move(options)), m_acceptor(io), m_timer(io), m_lobby(m_options.lobby, *this) {}

// Defined here because the header only forward-declares VersusFederation, and unique_ptr needs the
// complete type to destroy it.
VersusServer::~VersusServer() = default;

// The previous federation is destroyed before a new one is built on the same members; a null link
// leaves the server on its own.
void VersusServer::setLink(RedisLink* link) {
    m_federation.reset();
    if (link)
        m_federation = std::make_unique<VersusFederation>(
            m_io, link,
            VersusHostState{m_options, m_lobbyMutex, m_lobby, m_sessionsMutex, m_sessions, m_nextSession,
                            m_bDraining});
}

bool VersusServer::start(std::string* error) {
    boost::system::error_code ec;
    auto address = asio::ip::make_address(m_options.bindAddress, ec);
    if (ec) {
        *error = "bad bind address " + m_options.bindAddress;
        return false;
    }
    // Each step runs only while ec is clear, so the first failure is the one reported: with port
    // 53777 taken, bind sets ec, listen is skipped and the text starts "versus port 53777: ".
    tcp::endpoint endpoint(address, m_options.port);
    m_acceptor.open(endpoint.protocol(), ec);
    if (!ec) m_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) m_acceptor.bind(endpoint, ec);
    if (!ec) m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        *error = "versus port " + std::to_string(m_options.port) + ": " + ec.message();
        return false;
    }
    // Read back from the socket because port 0 in the options lets the system choose.
    m_port = m_acceptor.local_endpoint().port();
    if (m_federation && !m_federation->start(error)) return false;
    accept();
    scheduleTick();
    return true;
}

// One accept is pending at a time. Each path through the handler that keeps serving must call
// accept() again exactly once, or the server stops taking connections or runs two chains.
void VersusServer::accept() {
    // Accepted on the acceptor's own context and moved to its session's context afterwards: an
    // accept still pending at shutdown then holds nothing of a context that may be gone first.
    m_acceptor.async_accept(m_io, [this](boost::system::error_code ec, tcp::socket accepted) {
        if (m_bDraining) return;
        if (ec) {
            // Out of descriptors and the like: keep serving the connections we have.
            if (ec == asio::error::operation_aborted) return;
            // The pause keeps a lasting error from spinning the loop. The handler's own copy of
            // the shared_ptr keeps the timer alive until it fires.
            auto retry = std::make_shared<asio::steady_timer>(m_io, std::chrono::milliseconds(50));
            retry->async_wait([this, retry](boost::system::error_code) { accept(); });
            return;
        }
        // Contexts are taken in turn: with three of them, the counter values 0, 1, 2, 3 pick
        // contexts 0, 1, 2, 0.
        asio::io_context& home =
            m_sessionContexts.empty() ? m_io : *m_sessionContexts[m_nextContext++ % m_sessionContexts.size()];
        tcp::socket socket(asio::make_strand(home));
        auto protocol = accepted.local_endpoint(ec).protocol();
        if (!ec) {
            // After release() no object owns the descriptor until assign() succeeds, so a failed
            // assign must close it by hand.
            int fd = accepted.release(ec);
            if (!ec) {
                socket.assign(protocol, fd, ec);
                if (ec) ::close(fd);
            }
        }
        if (ec) {
            // Gone before it could be served (reset by the peer): nobody to tell.
            accept();
            return;
        }
        std::string address = socket.remote_endpoint(ec).address().to_string();
        if (ec) {
            accept();
            return;
        }
        SessionId id = m_nextSession++;
        if (m_options.maxPerAddress) {
            std::lock_guard<std::mutex> lock(m_addressMutex);
            // A new address starts at 0, and the test comes before the increment, so a refused
            // connection is never counted. With a limit of 2, the third connection finds 2 open
            // and is refused.
            size_t& open = m_perAddress[address];
            if (open >= m_options.maxPerAddress) {
                // One address holding that many is not a crowd of players behind one router.
                ++m_counters.refusedPerAddress;
                boost::system::error_code ignored;
                socket.close(ignored);
                // Safe under m_addressMutex: async_accept never runs its handler from inside the
                // call that starts it.
                accept();
                return;
            }
            ++open;
            m_addressOf[id] = address;
        }
        VersusSession::Handlers handlers;
        handlers.request = [this](SessionId s, const CM_MESSAGE& request) {
            ++m_counters.framesIn;
            // A player another server seats: their requests go there.
            if (m_federation && m_federation->forward(s, request)) return;
            auto now = Clock::now();
            {
                // Tried first under the shared lock so that sessions need not wait for one
                // another. A shared_mutex cannot be upgraded, so this lock is let go before the
                // exclusive one is taken; the lobby may change in between, and received() starts
                // from the request afresh.
                std::shared_lock<std::shared_mutex> shared(m_lobbyMutex);
                if (m_lobby.relayInMatch(s, request, now) || m_lobby.answerPing(s, request, now) ||
                    m_lobby.answerList(s, request, now))
                    return;
            }
            std::lock_guard<std::shared_mutex> lock(m_lobbyMutex);
            m_lobby.received(s, request, now);
        };
        // Posted: a session may close from inside a lobby call that holds the lobby's lock.
        handlers.closed = [this](SessionId s) { asio::post(m_io, [this, s] { sessionClosed(s); }); };
        handlers.malformed = [this](SessionId s, const char* why) {
            ++m_counters.malformed;
            std::string address;
            {
                // The address is copied out first so that the two mutexes are never held together.
                // It stays empty when maxPerAddress is 0, as no addresses are recorded then.
                std::lock_guard<std::mutex> lock(m_addressMutex);
                auto it = m_addressOf.find(s);
                if (it != m_addressOf.end()) address = it->second;
            }
            std::lock_guard<std::mutex> last(m_malformedMutex);
            m_lastMalformed = address + ": " + why;
        };
        handlers.bytesIn = [this](size_t n) { m_counters.bytesIn += n; };
        handlers.frameOut = [this](size_t n) { m_counters.framesOut += n; };
        handlers.unfinished = [this](int64_t delta) {
            // The delta is added whatever the answer. With the default limit of 67108864, going
            // from 67108000 by 1000 gives 67109000 and returns false; a delta that is zero or
            // negative returns true even while the total is over.
            int64_t total = m_counters.unfinishedBytes += delta;
            return delta <= 0 || total <= static_cast<int64_t>(m_options.maxUnfinishedBytes);
        };
        auto session = std::make_shared<VersusSession>(std::move(socket), id, std::move(handlers));
        {
            // The session is in the map and known to the lobby before start() lets it read, so its
            // first request finds both. The map's lock ends before connected(), because a message
            // sent from there locks the map again.
            std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
            {
                std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
                m_sessions[id] = session;
            }
            m_lobby.connected(id, Clock::now());
        }
        // Counted before start(), so that a connection closing at once is not subtracted before it
        // was added.
        ++m_counters.connections;
        ++m_counters.accepted;
        session->start();
        accept();
    });
}

// The timer is set again only after the lobby's work is done, so ticks never overlap and the real
// interval is the tick plus that work.
void VersusServer::scheduleTick() {
    m_timer.expires_after(m_options.tick);
    m_timer.async_wait([this](boost::system::error_code ec) {
        if (ec || m_bDraining) return;
        {
            std::lock_guard<std::shared_mutex> lock(m_lobbyMutex);
            auto now = Clock::now();
            if (m_federation) m_federation->expireSeeking(now);
            m_lobby.tick(now);
        }
        scheduleTick();
    });
}

void VersusServer::sessionClosed(SessionId session) {
    {
        std::lock_guard<std::mutex> lock(m_addressMutex);
        auto address = m_addressOf.find(session);
        if (address != m_addressOf.end()) {
            auto open = m_perAddress.find(address->second);
            // An address whose count reaches 0 is removed, so the map does not grow with every
            // address ever seen.
            if (open != m_perAddress.end() && --open->second == 0) m_perAddress.erase(open);
            m_addressOf.erase(address);
        }
    }
    {
        std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
        if (m_federation) m_federation->forget(session);
        // The lobby is told before the map is locked, since it may send to other players from here
        // and send() takes that lock.
        m_lobby.disconnected(session, Clock::now());
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        // erase() returns 0 for a session already gone, which keeps the connection count from
        // dropping twice.
        if (m_sessions.erase(session)) --m_counters.connections;
    }
    checkDrained();
}

// Tries the in-process receivers, then the federation, then this server's sockets. A session found
// nowhere, or a message that cannot be encoded, is dropped silently.
void VersusServer::send(SessionId session, const SM_MESSAGE& message) {
    // Called with the lobby locked: shared only for a relay between two of our own connections,
    // which touches nothing here but the session map and that session's queue.
    if (m_federation && m_federation->muted(session)) return;
    std::shared_lock<std::shared_mutex> lock(m_sessionsMutex);
    auto local = m_local.find(session);
    if (local != m_local.end()) {
        // The receiver runs with the locks held, so it must not call straight into localRequest()
        // or closeLocalSession(), which would lock them again.
        local->second(message);
        return;
    }
    if (m_federation && m_federation->sendRemote(session, message)) return;
    auto found = m_sessions.find(session);
    if (found == m_sessions.end()) return;
    std::string frame;
    if (FrameCodec::encode(message, &frame)) found->second->deliver(frame);
}

// For a socket of this server the payload is only framed, not serialized again; other sessions go
// to the base class once the map's lock is released.
void VersusServer::sendSerialized(SessionId session, const std::string& payload) {
    if (m_federation && m_federation->muted(session)) return;
    {
        std::shared_lock<std::shared_mutex> lock(m_sessionsMutex);
        auto found = m_sessions.find(session);
        if (found != m_sessions.end()) {
            std::string frame;
            if (FrameCodec::encodePayload(payload, &frame)) found->second->deliver(frame);
            return;
        }
    }
    LobbyOutput::sendSerialized(session, payload);
}

void VersusServer::holdReads(SessionId session, Clock::time_point until) {
    // From that session's own request, on its strand.
    std::shared_lock<std::shared_mutex> lock(m_sessionsMutex);
    auto found = m_sessions.find(session);
    if (found != m_sessions.end()) found->second->holdReads(until);
}

void VersusServer::close(SessionId session) {
    // Exclusive because a local entry is erased below. A socket's entry stays in m_sessions until
    // sessionClosed() removes it, which the drain relies on.
    std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
    auto local = m_local.find(session);
    if (local != m_local.end()) {
        // A practice rival learns it is done from an empty message.
        local->second(SM_MESSAGE());
        m_local.erase(local);
        return;
    }
    if (m_federation && m_federation->closeRemote(session)) return;
    auto found = m_sessions.find(session);
    if (found != m_sessions.end()) found->second->closeAfterWrites();
}

void VersusServer::tableWaiting(int roomId, int tableId, bool alone) {
    if (m_federation) m_federation->tableWaiting(roomId, tableId, alone);
}

LobbyOutput::Elsewhere VersusServer::seatElsewhere(SessionId session, int roomId, const Client& player) {
    return m_federation ? m_federation->seatElsewhere(session, roomId, player) : Elsewhere::NO;
}

void VersusServer::loggedIn(SessionId session, const std::string& id) {
    if (m_federation) m_federation->loggedIn(session, id);
}

void VersusServer::onlineElsewhere(size_t limit, std::vector<Client>* clients, uint64_t* people) {
    if (m_federation) {
        m_federation->onlineElsewhere(limit, clients, people);
        return;
    }
    clients->clear();
    *people = 0;
}

void VersusServer::wantPracticeRival(int roomId, int tableId) {
    if (!m_pRivals || m_bDraining) return;
    // Outside the lobby's lock: the new rival's first requests take it.
    asio::post(m_io, [this, roomId, tableId] {
        // Checked again because a drain may have begun between the post and this call.
        if (!m_bDraining) m_pRivals->seatAt(roomId, tableId);
    });
}

// Takes the lobby's lock, so it must not be called from a lobby callback. The receiver is stored
// before connected() and may therefore be called before the caller has the returned id.
SessionId VersusServer::openLocalSession(std::function<void(const SM_MESSAGE&)> receive) {
    SessionId id = m_nextSession++;
    std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
    {
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        m_local[id] = std::move(receive);
    }
    m_lobby.connected(id, Clock::now(), true);
    return id;
}

void VersusServer::localRequest(SessionId session, const CM_MESSAGE& request) {
    std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
    m_lobby.received(session, request, Clock::now());
}

void VersusServer::closeLocalSession(SessionId session) {
    std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
    // Disconnected first, so that what the lobby sends meanwhile still reaches the receiver; once
    // the entry is erased under the exclusive lock, the receiver is not called again.
    m_lobby.disconnected(session, Clock::now());
    std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
    m_local.erase(session);
}

void VersusServer::drain(std::function<void()> done) {
    // Only the first call counts; the callback of a later one is never run.
    if (m_bDraining.exchange(true)) return;
    asio::post(m_io, [this, done = std::move(done)]() mutable {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        m_timer.cancel();
        if (m_federation) m_federation->drain();
        {
            std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
            // Set before shutdown(), because checkDrained() does nothing while it is empty.
            m_onDrained = std::move(done);
            m_lobby.shutdown(Clock::now());
        }
        // With no connection open, no sessionClosed() would follow to finish the drain.
        checkDrained();
    });
}

void VersusServer::checkDrained() {
    std::function<void()> done;
    {
        std::lock_guard<std::shared_mutex> lobby(m_lobbyMutex);
        if (!m_bDraining || !m_onDrained) return;
        std::lock_guard<std::shared_mutex> lock(m_sessionsMutex);
        if (!m_sessions.empty()) return;
        done = std::move(m_onDrained);
        // A moved-from std::function has no specified state, so it is cleared explicitly for the
        // test above to stop a second run.
        m_onDrained = nullptr;
    }
    // Called after both locks are released, so the callback may use the server, for example
    // lobbyFigures().
    done();
}

LobbyFigures VersusServer::lobbyFigures() {
    std::lock_guard<std::shared_mutex> lock(m_lobbyMutex);
    return m_lobby.figures();
}

}  // namespace versus
