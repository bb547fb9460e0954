/*
 * Starts and stops a server program on loopback for the tests and talks to it in two ways.
 * ServerProcess::start launches the child and polls its port with canConnect, so once it returns
 * true a call can go out at once. httpCall sends one well-formed request and turns any failure
 * into status 0, while RawConnection leaves bytes and pacing to the caller. Both reading methods
 * of RawConnection fix one deadline up front and poll towards it.
 */
#include "ServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

bool canConnect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

ServerProcess::~ServerProcess() {
    m_child.stop(SIGKILL);
    if (!m_logPath.empty()) ::unlink(m_logPath.c_str());
}

// The log file is created once and its name kept, so an object started again after stop() reuses
// the same path. False can also mean that no log file could be made or that the launch failed.
bool ServerProcess::start(const std::vector<std::string>& args, int port) {
    if (m_logPath.empty()) {
        char tmpl[] = "/tmp/mossbell-server-log-XXXXXX";
        // mkstemp replaces the X's in tmpl with a unique name and creates the file. Only the name
        // is needed, so the descriptor is closed again.
        int fd = mkstemp(tmpl);
        if (fd < 0) return false;
        ::close(fd);
        m_logPath = tmpl;
    }
    std::vector<std::string> argv = {MOSSBELL_SERVER_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!m_child.launch(argv, m_logPath, m_maxFiles)) return false;
    return m_child.waitUntil([port] { return canConnect(port); }, 60);
}

// A normal exit gives its own status, and death by SIGKILL (9) gives 137. A child that is not
// running gives -1, which neither of the other results can be.
int ServerProcess::stop(int signo) {
    if (!m_child.running()) return -1;
    const int st = m_child.stop(signo);
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    return 128 + WTERMSIG(st);
}

std::string ServerProcess::log() const { return m_child.log(); }

HttpResult httpCall(int port, const std::string& method, const std::string& target, const std::string& body) {
    HttpResult out;
    try {
        asio::io_context io;
        beast::tcp_stream stream(io);
        stream.expires_after(std::chrono::seconds(60));
        stream.connect(
            asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)));
        http::request<http::string_body> req{http::string_to_verb(method), target, 11};
        req.set(http::field::host, "127.0.0.1");
        // An empty POST still goes through prepare_payload, which gives it a Content-Length of 0.
        if (!body.empty() || method == "POST") {
            req.body() = body;
            req.prepare_payload();
        }
        http::write(stream, req);
        beast::flat_buffer buf;
        http::response_parser<http::string_body> parser;
        // Raises the parser's limit to 64 MiB. A longer body makes read throw, so it ends as
        // status 0.
        parser.body_limit(64u << 20);
        http::read(stream, buf, parser);
        auto res = parser.release();
        out.status = static_cast<int>(res.result_int());
        out.body = res.body();
        out.contentType = std::string(res[http::field::content_type]);
        // With an error code the shutdown cannot throw, so a peer that has already closed does not
        // turn a good answer into status 0.
        beast::error_code ec;
        stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    } catch (const std::exception&) {
        out.status = 0;
    }
    return out;
}

// Only quotes and backslashes in the player name are escaped, so a"b becomes a\"b; control
// characters and the game name go in as they are. The member is spelled "socre" because the
// service refuses "score".
std::string postBody(const std::string& player, long long score, const std::string& game) {
    std::string p;
    for (char c : player) {
        if (c == '"' || c == '\\') p += '\\';
        p += c;
    }
    return "{\"gameName\":\"" + game + "\",\"playerName\":\"" + p + "\",\"socre\":" + std::to_string(score) +
           "}";
}

RawConnection::RawConnection(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RawConnection::~RawConnection() {
    if (m_fd >= 0) ::close(m_fd);
}

// A send may take only part of the bytes, so the loop goes on from the offset reached.
// MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the test
// program.
bool RawConnection::send(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::send(m_fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

// No string reaches npos bytes, so only a close, an error or the deadline ends the read.
std::string RawConnection::readAll(double seconds) { return read(std::string::npos, seconds); }

std::string RawConnection::read(size_t count, double seconds) {
    std::string out;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (out.size() < count) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // Less than a millisecond left truncates to 0 and ends the wait. This also keeps a
        // negative timeout, which means forever, away from poll.
        if (left.count() <= 0) break;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[4096];
        // Never asks for more than is still wanted, so later bytes stay in the socket for the next
        // read. A count of 5000 asks for at most 4096 bytes first, then for the rest.
        ssize_t n = ::recv(m_fd, buf, std::min(sizeof buf, count - out.size()), 0);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

bool RawConnection::closedWithin(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buf[4096];
        ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        // An orderly close gives 0 and a reset gives -1; both count as closed.
        if (n <= 0) return true;
    }
}
