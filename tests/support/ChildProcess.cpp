/*
 * Starts a program as a child process, waits for it to become ready and ends it, with its stderr
 * collected in a log file. A positive m_pid marks a child that has not been reaped; launch()
 * refuses to start another one meanwhile, and stop() or an early death seen by waitUntil() sets it
 * to -1. The destructor kills a child that is still held.
 */
#include "ChildProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

// Binding to port 0 lets the kernel choose. The socket is closed again, so the port is not
// reserved; 0 means failure.
uint16_t freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0) stop(SIGKILL);
}

bool ChildProcess::launch(const std::vector<std::string>& args, const std::string& logPath, int maxFiles) {
    if (m_pid > 0 || args.empty()) return false;
    m_logPath = logPath;
    // Everything the child needs is made before fork: other threads may hold the heap's lock.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    // These pointers refer into copy, which must not change before execv().
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int fd = ::open(m_logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
        if (fd >= 0) ::dup2(fd, STDERR_FILENO);
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
        }
        if (maxFiles > 0) {
            // Soft and hard limit are both set, so an unprivileged child cannot raise it again.
            rlimit files{static_cast<rlim_t>(maxFiles), static_cast<rlim_t>(maxFiles)};
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    m_pid = pid;
    return true;
}

bool ChildProcess::waitUntil(const std::function<bool()>& ready, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (m_pid > 0 && std::chrono::steady_clock::now() < until) {
        int st;
        // A child that died early is reaped here, which ends the wait at once.
        if (::waitpid(m_pid, &st, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Blocks until the child exits and returns the raw wait status, to be decoded with WIFEXITED and
// the like.
int ChildProcess::stop(int signo) {
    if (m_pid <= 0) return -1;
    ::kill(m_pid, signo);
    int st = 0;
    ::waitpid(m_pid, &st, 0);
    m_pid = -1;
    return st;
}

std::string ChildProcess::log() const {
    std::ifstream in(m_logPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void ChildProcess::signal(int signo) const {
    if (m_pid > 0) ::kill(m_pid, signo);
}
