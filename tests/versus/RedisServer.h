#pragma once
// A real redis-server (Debian's) for tests, on a free loopback port with its own data
// directory; `problem` says why when it could not start.
#include <sys/types.h>

#include <string>

namespace versus {

class RedisServer {
public:
    // On `port` when given (a restart where the last one ran), else on a free one.
    explicit RedisServer(uint16_t port = 0);
    ~RedisServer();
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port); }
    // SIGSTOP: a Redis that hangs with its connections open; SIGCONT wakes it.
    void signal(int signo);

    bool ready = false;
    std::string problem;
    uint16_t port = 0;

private:
    pid_t m_pid = -1;
    std::string m_dir;
};

}  // namespace versus
