/*
 * Runs a redis-server child for as long as the object lives. The constructor makes a temporary
 * directory, picks a port, forks, and returns once a connection to that port succeeds, the child
 * exits or the tries run out. The child's pid is the shared state: signal() and the destructor act
 * only while it is positive.
 */
#include "RedisServer.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "TestClient.h"

namespace versus {

RedisServer::RedisServer(uint16_t at) {
    char dir[] = "/tmp/mossbell-redis-XXXXXX";
    if (!::mkdtemp(dir)) return;
    m_dir = dir;
    port = at ? at : freePort();
    std::string program = "/usr/bin/redis-server";
    if (::access(program.c_str(), X_OK) != 0) {
        problem = "redis-server is not installed";
        return;
    }
    std::vector<std::string> args = {
        program, "--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no",
        "--dir", m_dir,    "--daemonize",        "no"};
    m_pid = ::fork();
    if (m_pid == 0) {
        FILE* log = std::fopen((m_dir + "/redis.log").c_str(), "w");
        if (log) {
            ::dup2(fileno(log), 1);
            ::dup2(fileno(log), 2);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // 500 tries, 20 ms apart, give a slow start about ten seconds.
    for (int i = 0; i < 500; ++i) {
        TestClient probe("probe", port);
        if (probe.connected()) {
            ready = true;
            return;
        }
        int status;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child has been reaped and its pid may be reused; clearing it keeps signal() and
            // the destructor off another process.
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    problem = "redis-server did not start on port " + std::to_string(port);
}

void RedisServer::signal(int signo) {
    if (m_pid > 0) ::kill(m_pid, signo);
}

RedisServer::~RedisServer() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        // One stopped by the test hears the first only once it runs again.
        ::kill(m_pid, SIGCONT);
        // Waits for the exit, so Redis is not still writing in the directory when it is removed.
        int status;
        ::waitpid(m_pid, &status, 0);
    }
    if (!m_dir.empty() && std::system(("rm -rf '" + m_dir + "'").c_str()) != 0) {
    }
}

}  // namespace versus
