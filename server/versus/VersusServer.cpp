#include "VersusServer.h"

#include "FrameCodec.h"
#include "PracticeRivals.h"
#include "VersusSession.h"

namespace versus {

namespace asio = boost::asio;
using asio::ip::tcp;

VersusServer::VersusServer(asio::io_context& io, VersusServerOptions options)
    : m_io(io), m_options(std::move(options)), m_acceptor(io), m_timer(io), m_lobby(m_options.lobby, *this) {}

VersusServer::~VersusServer() = default;

bool VersusServer::start(std::string* error) {
    boost::system::error_code ec;
    auto address = asio::ip::make_address(m_options.bindAddress, ec);
    if (ec) {
        *error = "bad bind address " + m_options.bindAddress;
        return false;
    }
    tcp::endpoint endpoint(address, m_options.port);
    m_acceptor.open(endpoint.protocol(), ec);
    if (!ec) m_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) m_acceptor.bind(endpoint, ec);
    if (!ec) m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        *error = "versus port " + std::to_string(m_options.port) + ": " + ec.message();
        return false;
    }
    m_port = m_acceptor.local_endpoint().port();
    accept();
    scheduleTick();
    return true;
}

void VersusServer::accept() {
    m_acceptor.async_accept(
        asio::make_strand(m_io), [this](boost::system::error_code ec, tcp::socket socket) {
            if (m_bDraining) return;
            if (ec) {
                // Out of descriptors and the like: keep serving the connections we have.
                if (ec == asio::error::operation_aborted) return;
                auto retry = std::make_shared<asio::steady_timer>(m_io, std::chrono::milliseconds(50));
                retry->async_wait([this, retry](boost::system::error_code) { accept(); });
                return;
            }
            SessionId id = m_nextSession++;
            VersusSession::Handlers handlers;
            handlers.request = [this](SessionId s, const CM_MESSAGE& request) {
                ++m_counters.framesIn;
                std::lock_guard<std::mutex> lock(m_lobbyMutex);
                m_lobby.received(s, request, Clock::now());
            };
            // Posted: a session may close from inside a lobby call that holds the lobby's lock.
            handlers.closed = [this](SessionId s) { asio::post(m_io, [this, s] { sessionClosed(s); }); };
            handlers.bytesIn = [this](size_t n) { m_counters.bytesIn += n; };
            handlers.frameOut = [this] { ++m_counters.framesOut; };
            auto session = std::make_shared<VersusSession>(std::move(socket), id, std::move(handlers));
            {
                std::lock_guard<std::mutex> lobby(m_lobbyMutex);
                {
                    std::lock_guard<std::mutex> lock(m_sessionsMutex);
                    m_sessions[id] = session;
                }
                m_lobby.connected(id, Clock::now());
            }
            ++m_counters.connections;
            ++m_counters.accepted;
            session->start();
            accept();
        });
}

void VersusServer::scheduleTick() {
    m_timer.expires_after(m_options.tick);
    m_timer.async_wait([this](boost::system::error_code ec) {
        if (ec || m_bDraining) return;
        {
            std::lock_guard<std::mutex> lock(m_lobbyMutex);
            m_lobby.tick(Clock::now());
        }
        scheduleTick();
    });
}

void VersusServer::sessionClosed(SessionId session) {
    {
        std::lock_guard<std::mutex> lobby(m_lobbyMutex);
        m_lobby.disconnected(session, Clock::now());
        std::lock_guard<std::mutex> lock(m_sessionsMutex);
        if (m_sessions.erase(session)) --m_counters.connections;
    }
    checkDrained();
}

void VersusServer::send(SessionId session, const SM_MESSAGE& message) {
    // Called with the lobby locked.
    std::lock_guard<std::mutex> lock(m_sessionsMutex);
    auto local = m_local.find(session);
    if (local != m_local.end()) {
        local->second(message);
        return;
    }
    auto found = m_sessions.find(session);
    if (found == m_sessions.end()) return;
    std::string frame;
    if (FrameCodec::encode(message, &frame)) found->second->deliver(std::move(frame));
}

void VersusServer::close(SessionId session) {
    std::lock_guard<std::mutex> lock(m_sessionsMutex);
    auto local = m_local.find(session);
    if (local != m_local.end()) {
        // A practice rival learns it is done from an empty message.
        local->second(SM_MESSAGE());
        m_local.erase(local);
        return;
    }
    auto found = m_sessions.find(session);
    if (found != m_sessions.end()) found->second->closeAfterWrites();
}

void VersusServer::wantPracticeRival(int roomId, int tableId) {
    if (!m_pRivals || m_bDraining) return;
    // Outside the lobby's lock: the new rival's first requests take it.
    asio::post(m_io, [this, roomId, tableId] {
        if (!m_bDraining) m_pRivals->seatAt(roomId, tableId);
    });
}

SessionId VersusServer::openLocalSession(std::function<void(const SM_MESSAGE&)> receive) {
    SessionId id = m_nextSession++;
    std::lock_guard<std::mutex> lobby(m_lobbyMutex);
    {
        std::lock_guard<std::mutex> lock(m_sessionsMutex);
        m_local[id] = std::move(receive);
    }
    m_lobby.connected(id, Clock::now(), true);
    return id;
}

void VersusServer::localRequest(SessionId session, const CM_MESSAGE& request) {
    std::lock_guard<std::mutex> lobby(m_lobbyMutex);
    m_lobby.received(session, request, Clock::now());
}

void VersusServer::closeLocalSession(SessionId session) {
    std::lock_guard<std::mutex> lobby(m_lobbyMutex);
    m_lobby.disconnected(session, Clock::now());
    std::lock_guard<std::mutex> lock(m_sessionsMutex);
    m_local.erase(session);
}

void VersusServer::drain(std::function<void()> done) {
    if (m_bDraining.exchange(true)) return;
    asio::post(m_io, [this, done = std::move(done)]() mutable {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        m_timer.cancel();
        {
            std::lock_guard<std::mutex> lobby(m_lobbyMutex);
            m_onDrained = std::move(done);
            m_lobby.shutdown(Clock::now());
        }
        checkDrained();
    });
}

void VersusServer::checkDrained() {
    std::function<void()> done;
    {
        std::lock_guard<std::mutex> lobby(m_lobbyMutex);
        if (!m_bDraining || !m_onDrained) return;
        std::lock_guard<std::mutex> lock(m_sessionsMutex);
        if (!m_sessions.empty()) return;
        done = std::move(m_onDrained);
        m_onDrained = nullptr;
    }
    done();
}

LobbyFigures VersusServer::lobbyFigures() {
    std::lock_guard<std::mutex> lock(m_lobbyMutex);
    return m_lobby.figures();
}

}  // namespace versus
