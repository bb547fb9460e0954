#include "ServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef MOSSBELL_SERVER_PATH
#error "MOSSBELL_SERVER_PATH must name the mossbell-server executable"
#endif

namespace versus {

namespace {

int connectLoopback(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    ::close(fd);
    return -1;
}

}  // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& flags) {
    char dir[] = "/tmp/mossbell-versus-XXXXXX";
    if (!::mkdtemp(dir)) return;
    m_dir = dir;
    // A port found free may be taken before the server binds it (by another test's server or
    // client): then the server exits and we try other ports.
    for (int attempt = 0; attempt < 5 && !m_started; ++attempt) {
        m_versusPort = freePort();
        m_rankPort = freePort();
        std::vector<std::string> args = {MOSSBELL_SERVER_PATH,
                                         "--bind",
                                         "127.0.0.1",
                                         "--versus-port",
                                         std::to_string(m_versusPort),
                                         "--rank-port",
                                         std::to_string(m_rankPort),
                                         "--data-dir",
                                         m_dir,
                                         "--threads",
                                         "2"};
        args.insert(args.end(), flags.begin(), flags.end());
        // Our own server says so once every service listens; a probe could reach someone else's.
        if (!m_child.launch(args, m_dir + "/server.log")) break;
        m_started = m_child.waitUntil(
            [this] { return log().find("mossbell-server running") != std::string::npos; }, 30);
        // One that never said so within the time is not left behind for the next attempt.
        if (!m_started) m_child.stop(SIGKILL);
    }
}

ServerProcess::~ServerProcess() {
    m_child.stop(SIGKILL);
    if (!m_dir.empty()) {
        std::string cmd = "rm -rf '" + m_dir + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
}

int ServerProcess::stop(int signo) {
    if (!m_child.running()) return -1;
    const int status = m_child.stop(signo);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::signal(int signo) { m_child.signal(signo); }

std::string ServerProcess::metrics() const {
    int fd = connectLoopback(m_rankPort);
    if (fd < 0) return std::string();
    std::string request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string response;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        response.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return response;
}

std::string ServerProcess::log() const { return m_child.log(); }

}  // namespace versus
