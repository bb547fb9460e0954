#include "ServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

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

uint16_t freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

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
        std::string logPath = m_dir + "/server.log";
        m_pid = ::fork();
        if (m_pid == 0) {
            FILE* log = std::fopen(logPath.c_str(), "w");
            if (log) ::dup2(fileno(log), 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // Our own server says so once every service listens; a probe could reach someone else's.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            int status;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            if (log().find("mossbell-server running") != std::string::npos) {
                m_started = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

ServerProcess::~ServerProcess() {
    if (m_pid > 0) stop(SIGKILL);
    if (!m_dir.empty()) {
        std::string cmd = "rm -rf '" + m_dir + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
}

int ServerProcess::stop(int signo) {
    if (m_pid <= 0) return -1;
    ::kill(m_pid, signo);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::signal(int signo) {
    if (m_pid > 0) ::kill(m_pid, signo);
}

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

std::string ServerProcess::log() const {
    std::ifstream in(m_dir + "/server.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace versus
