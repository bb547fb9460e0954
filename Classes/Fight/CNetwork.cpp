/*
 * Runs one TCP connection at a time on a receive thread. The connect calls end in start(), which
 * sets the shared flags and launches run(); that resolves the address, connects, feeds each chunk
 * to the data function and closes the socket at the end. Other threads only clear m_bRunning and
 * shut the socket down, which wakes run() to report the cause, unless disconnect() asked for the
 * end. The next start() is accepted only after run() has released the socket and cleared its
 * flags.
 */
#include "Fight/CNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "Fight/FightText.h"
#include "Fight/IOnFightListener.h"
#include "bamboo/base/Log.h"

CNetwork* CNetwork::s_pNetwork = nullptr;

namespace {

typedef std::chrono::steady_clock Clock;

// Never negative, because poll() takes a negative timeout as a wait without end.
int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

void stopNetworkAtExit() { CNetwork::sharedNetwork()->shutdownForExit(); }

}  // namespace

CNetwork* CNetwork::sharedNetwork() {
    static std::once_flag once;
    std::call_once(once, [] {
        s_pNetwork = new CNetwork();
        // Handlers run in reverse order of registration, so the receive thread is stopped
        // before anything created earlier (the log, the protobuf runtime) is torn down.
        std::atexit(stopNetworkAtExit);
    });
    return s_pNetwork;
}

CNetwork::CNetwork() { m_szHost[0] = '\0'; }

CNetwork::~CNetwork() { shutdownForExit(); }

void CNetwork::connectServerByIP(const char* host, int port) { start(host, port, true); }

void CNetwork::connectServerByDN(const char* host, int port) { start(host, port, false); }

void CNetwork::connectServer(const char* host, int port) {
    // Copied out in a block of its own, since start() locks the same non-recursive mutex.
    bool byIP;
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        byIP = m_bByIP;
    }
    start(host, port, byIP);
}

void CNetwork::reconnect() {
    // A local copy, because start() writes into m_szHost. Before any connection the port is still
    // 0, so start() does nothing.
    char host[sizeof m_szHost];
    int port;
    bool byIP;
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        fight::copyText(host, sizeof host, m_szHost, false);
        port = m_iPort;
        byIP = m_bByIP;
    }
    start(host, port, byIP);
}

void CNetwork::start(const char* host, int port, bool byIP) {
    if (!host || port < 1 || port > 65535) return;
    std::lock_guard<std::mutex> lock(m_threadMutex);
    // Two receive threads must never read one socket: the last one has to be gone.
    if (m_bRunning.load() || m_iSocket.load() != -1 || m_bThreadActive.load()) return;
    // A thread that has ended stays joinable until joined, and assigning over a joinable
    // std::thread terminates the process.
    if (m_thread.joinable()) m_thread.join();

    fight::copyText(m_szHost, sizeof m_szHost, host, false);
    m_iPort = port;
    m_bByIP = byIP;
    // Without these resets the new connection could report the old cause, or end with no report at
    // all.
    m_pAbortReason.store(nullptr);
    m_bStopRequested.store(false);
    m_bConnected.store(false);
    // Set before the thread exists, because run() gives up as soon as it reads false.
    m_bRunning.store(true);
    m_bThreadActive.store(true);
    try {
        m_thread = std::thread([] { recvData(nullptr); });
    } catch (const std::system_error& e) {
        // Both flags are taken back, or every later start() would be refused. This report comes on
        // the caller's thread.
        m_bRunning.store(false);
        m_bThreadActive.store(false);
        BBLOG("CNetwork: no receive thread: %s", e.what());
        report("thread failed");
    }
}

void CNetwork::disconnect() {
    // Set before the shutdown, so the receive thread already knows on waking that no report is
    // wanted.
    m_bStopRequested.store(true);
    m_bRunning.store(false);
    m_bConnected.store(false);
    shutdownSocket();
}

bool CNetwork::isIdle() const {
    // The exact opposite of the test by which start() refuses.
    return !m_bThreadActive.load() && !m_bRunning.load() && m_iSocket.load() == -1;
}

void CNetwork::abortConnection(const char* reason) { dropConnection(reason); }

void CNetwork::dropConnection(const char* reason) {
    const char* none = nullptr;
    // The first reason wins and later ones are ignored until run() takes it. It is stored before
    // the shutdown so that run() finds it on waking.
    m_pAbortReason.compare_exchange_strong(none, reason);
    m_bRunning.store(false);
    m_bConnected.store(false);
    shutdownSocket();
}

void CNetwork::shutdownSocket() {
    std::lock_guard<std::mutex> lock(m_fdMutex);
    int fd = m_iSocket.load();
    // Ends traffic both ways but keeps the descriptor number taken; a close here would free it
    // while run() may still be polling it.
    if (fd != -1) ::shutdown(fd, SHUT_RDWR);
}

void CNetwork::closeSocket() {
    // Under the send lock no send is using the descriptor when it goes.
    std::lock_guard<std::mutex> sendLock(m_sendMutex);
    // Taken second, in the same order as a failing sendData(), which reaches shutdownSocket() with
    // the send lock held. The reverse order could deadlock.
    std::lock_guard<std::mutex> fdLock(m_fdMutex);
    int fd = m_iSocket.exchange(-1);
    if (fd != -1) ::close(fd);
}

int CNetwork::sendData(const unsigned char* data, int length) {
    if (!data || length <= 0) return -1;
    std::lock_guard<std::mutex> lock(m_sendMutex);
    const int fd = m_iSocket.load();
    // The socket exists before the connect completes, so a valid descriptor alone does not mean
    // data can be sent.
    if (fd == -1 || !m_bConnected.load()) return -1;

    // One deadline for the whole frame; partial progress does not extend it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(SEND_TIMEOUT_MS);
    int sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
        // SIGPIPE, which by default ends the process.
        ssize_t n = ::send(fd, data + sent, static_cast<size_t>(length - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int left = msLeft(deadline);
            if (left == 0 || !m_bConnected.load()) break;
            // With 250 ms left and no room, the waits are 100, 100 and then 50 ms.
            pollfd p{fd, POLLOUT, 0};
            // Short slices, so a connection ended meanwhile stops the wait.
            if (::poll(&p, 1, left < POLL_INTERVAL_MS ? left : POLL_INTERVAL_MS) < 0 && errno != EINTR) break;
            continue;
        }
        break;
    }
    if (sent == length) return length;
    // Half a frame on the wire would corrupt everything after it, so the stream is done.
    if (!m_bStopRequested.load()) {
        BBLOG("CNetwork: send failed after %d of %d bytes", sent, length);
        dropConnection("send failed");
    }
    return -1;
}

void CNetwork::report(const char* text) {
    IOnFightListener* listener = m_pListener.load();
    if (listener) listener->onDisconnectServer(0, text);
}

void CNetwork::calculateDeltaTime() {
    struct timeval now;
    if (gettimeofday(&now, nullptr) != 0) return;
    float elapsed = static_cast<float>(now.tv_sec - m_tvLastReceive.tv_sec) +
                    static_cast<float>(now.tv_usec - m_tvLastReceive.tv_usec) / 1000000.0f;
    // At the default interval of 100 the limit is 300 seconds. Passing it only tells the listener;
    // the connection stays up.
    if (elapsed > 3.0f * static_cast<float>(m_iHeartBeatSecs.load())) {
        IOnFightListener* listener = m_pListener.load();
        if (listener) listener->onConnectTimeout();
        // Restarting the count gives one call per limit of silence, not one at every poll after
        // it.
        m_tvLastReceive = now;
    }
}

bool CNetwork::connectWithTimeout(int fd, const void* addr, unsigned addrLength) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
    if (::connect(fd, static_cast<const sockaddr*>(addr), addrLength) == 0) return true;
    if (errno != EINPROGRESS) return false;

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_iConnectTimeoutMs.load());
    while (m_bRunning.load()) {
        const int left = msLeft(deadline);
        if (left == 0) return false;
        pollfd p{fd, POLLOUT, 0};
        int r = ::poll(&p, 1, left < POLL_INTERVAL_MS ? left : POLL_INTERVAL_MS);
        if (r < 0 && errno != EINTR) return false;
        if (r > 0) {
            // Writable only means the attempt is over. SO_ERROR tells how it went: 0 for
            // connected, otherwise the error, such as a refusal.
            int error = 0;
            socklen_t len = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return false;
            return error == 0;
        }
    }
    // Reached when m_bRunning was cleared during the attempt.
    return false;
}

void* CNetwork::recvData(void*) {
    sharedNetwork()->run();
    return nullptr;
}

void CNetwork::run() {
    unsigned char buffer[RECV_BUFFER_SIZE] = {0};
    std::string lost;

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        lost = "socket failed";
    } else {
        // Published before the connect, so disconnect() can reach the socket during the attempt.
        m_iSocket.store(fd);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(m_iPort));
        bool haveAddress = true;
        if (m_bByIP) {
            // Bad dotted text cannot be connected to: the same report as a refused connect.
            if (inet_pton(AF_INET, m_szHost, &addr.sin_addr) != 1) {
                haveAddress = false;
                lost = "connect failed";
            }
        } else {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_protocol = IPPROTO_TCP;
            addrinfo* found = nullptr;
            if (getaddrinfo(m_szHost, nullptr, &hints, &found) == 0 && found) {
                // The first address found is the only one tried. The hints limit results to IPv4,
                // which makes this cast valid.
                addr.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
            } else {
                haveAddress = false;
                lost = "gethostbyname failed";
            }
            if (found) freeaddrinfo(found);
        }
        if (haveAddress && !connectWithTimeout(fd, &addr, sizeof addr)) lost = "connect failed";
    }

    if (lost.empty() && m_bRunning.load()) {
        // A zero send buffer makes the system use its smallest; small frames go out at once
        // instead of waiting for the delayed acknowledgement.
        int zero = 0, one = 1;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &zero, sizeof zero);
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Set before onConnectServer(), so the listener can already send from within that call.
        m_bConnected.store(true);
        IOnFightListener* listener = m_pListener.load();
        if (listener) listener->onConnectServer();
        gettimeofday(&m_tvLastReceive, nullptr);

        while (m_bRunning.load()) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, POLL_INTERVAL_MS);
            if (r < 0) {
                if (errno == EINTR) continue;
                lost = std::strerror(errno);
                break;
            }
            if (r == 0) {
                calculateDeltaTime();
                continue;
            }
            ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                gettimeofday(&m_tvLastReceive, nullptr);
                DataFunction fn = m_pfnOnData.load();
                // The buffer is overwritten by the next recv(), so the data function must copy
                // whatever it keeps.
                if (fn) fn(buffer, static_cast<int>(n));
                continue;
            }
            if (n == 0) {
                // recv() also returns 0 after our own shutdown; a stored abort reason then
                // replaces this text below.
                lost = "connection closed";
                break;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                calculateDeltaTime();
                continue;
            }
            lost = std::strerror(errno);
            break;
        }
    }

    m_bConnected.store(false);
    // What a send or the data function gave as the cause outranks the read that followed.
    const char* aborted = m_pAbortReason.exchange(nullptr);
    if (aborted) lost = aborted;
    if (!lost.empty() && !m_bStopRequested.load()) {
        BBLOG("CNetwork: connection to %s:%d ended: %s", m_szHost, m_iPort, lost.c_str());
        // Comes before the socket and flags are released, so a connect made from inside this call
        // is refused; isIdle() tells when one will be accepted.
        report(lost.c_str());
    }
    closeSocket();
    m_bRunning.store(false);
    // Cleared last: from here start() may join this thread and launch the next.
    m_bThreadActive.store(false);
}

void CNetwork::shutdownForExit() {
    // Without this the join below would wait until the connection ended by itself.
    disconnect();
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (!m_thread.joinable()) return;
    // A thread cannot join itself, which would happen if exit() were called from a callback on the
    // receive thread.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}
