#pragma once
// A mossbell-server run in the background for a test, with its standard error in a file,
// and a small blocking HTTP client for talking to it over loopback.
#include <string>
#include <vector>

#include "ChildProcess.h"

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();

    // Starts the program with `args` and waits until it accepts connections on `port`; false
    // when it exits or does not listen within a generous time.
    bool start(const std::vector<std::string>& args, int port);
    // Sends `signo` and waits for the exit; the exit status, or 128 + signal number.
    int stop(int signo);
    bool running() const { return m_child.running(); }
    int pid() const { return m_child.pid(); }
    // Sends `signo` and returns at once (SIGSTOP, SIGCONT).
    void signal(int signo) const { m_child.signal(signo); }
    // Limits the next start() to this many open files (0: inherit).
    void setMaxFiles(int n) { m_maxFiles = n; }
    // What the server wrote to standard error so far.
    std::string log() const;

private:
    ChildProcess m_child;
    int m_maxFiles = 0;
    std::string m_logPath;
};

struct HttpResult {
    int status = 0;  // 0: no answer (connection failed or closed)
    std::string body;
    std::string contentType;
};

// One request on a fresh connection.
HttpResult httpCall(int port, const std::string& method, const std::string& target,
                    const std::string& body = "");
// The body of a score post.
std::string postBody(const std::string& player, long long score, const std::string& game = "mossbell");

// A raw loopback connection for sending bytes at our own pace.
class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    bool connected() const { return m_fd >= 0; }
    bool send(const std::string& bytes);
    // Everything until the server closes the connection or `seconds` pass.
    std::string readAll(double seconds);
    // The next `count` bytes, or fewer when the server closes or `seconds` pass first.
    std::string read(size_t count, double seconds);
    // True when the server closed the connection within `seconds` (reading and dropping data).
    bool closedWithin(double seconds);

private:
    int m_fd = -1;
};
