#pragma once
// A real mossbell-server for tests: started on free loopback ports with its own data
// directory, stopped (SIGTERM, or SIGKILL for a crash) by the test.
#include <cstdint>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace versus {

// A TCP port nobody listens on right now.
inline uint16_t freePort() { return freeLoopbackPort(); }

class ServerProcess {
public:
    // Extra flags go after the ports; false from started() when it never listened.
    explicit ServerProcess(const std::vector<std::string>& flags = {});
    ~ServerProcess();

    bool started() const { return m_started; }
    uint16_t versusPort() const { return m_versusPort; }
    uint16_t rankPort() const { return m_rankPort; }
    // Sends a signal and waits for the exit; returns the exit status (-1: killed by a signal).
    int stop(int signo);
    // Sends a signal and returns at once (SIGSTOP: a server that hangs).
    void signal(int signo);
    // GET /metrics from the rank port; empty on failure.
    std::string metrics() const;
    // Its standard error so far.
    std::string log() const;

private:
    ChildProcess m_child;
    bool m_started = false;
    uint16_t m_versusPort = 0, m_rankPort = 0;
    std::string m_dir;
};

}  // namespace versus
