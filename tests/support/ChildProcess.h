#pragma once
// A program run in the background for a test: standard input and output on /dev/null, standard
// error appended to a log file, stopped by a signal (SIGKILL when the test forgets).
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A TCP port nobody listens on on 127.0.0.1 right now (0 when none could be had).
uint16_t freeLoopbackPort();

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `argv` (argv[0] the program) with standard error appended to `logPath`, limited to
    // `maxFiles` open files when positive; false when it could not be started.
    bool launch(const std::vector<std::string>& argv, const std::string& logPath, int maxFiles = 0);
    // Polls until `ready` holds (true), or the program exits or `seconds` pass (false).
    bool waitUntil(const std::function<bool()>& ready, double seconds);
    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Sends `signo` and waits for the exit; the wait status, or -1 when nothing ran.
    int stop(int signo);
    // Sends `signo` and returns at once (SIGSTOP: a program that hangs).
    void signal(int signo) const;
    // What the program wrote to standard error so far.
    std::string log() const;

private:
    pid_t m_pid = -1;
    std::string m_logPath;
};
