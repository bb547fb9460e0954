/*
 * Runs the client program as a child process and exchanges text lines with it over two pipes. The
 * constructor forks and wires the pipes to the child's standard input and output; command() writes
 * one line, and await() draws lines through nextLine(), which keeps partial reads in m_buffer and
 * records finished lines in m_history for transcript().
 */
#include "GameClientProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef VERSUS_GAME_CLIENT_PATH
#error "VERSUS_GAME_CLIENT_PATH must name the versus_game_client executable"
#endif

namespace versus {

GameClientProcess::GameClientProcess(const std::string& clientId, uint16_t port, const std::string& name)
    : id(clientId) {
    // Close-on-exec keeps these ends out of other programs started later; a stray copy of the
    // input's write end would stop the child from seeing end of input. The dup2 copies on 0 and 1
    // don't carry the flag, so they survive execv.
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = {
        VERSUS_GAME_CLIENT_PATH,           "--id", id, "--port", std::to_string(port), "--name",
        name.empty() ? "Name " + id : name};
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    m_in = in[1];
    m_out = out[0];
}

GameClientProcess::~GameClientProcess() {
    if (m_in >= 0) ::close(m_in);
    if (m_pid > 0) {
        // Closing its input asks it to leave; a stuck one is killed.
        for (int i = 0; i < 200; ++i) {
            int status;
            // WNOHANG returns 0 while the child still runs, so 200 tries 10 ms apart give it about
            // 2 s.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            ::usleep(10000);
        }
        if (m_pid > 0) kill();
    }
    if (m_out >= 0) ::close(m_out);
}

void GameClientProcess::kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int status;
    ::waitpid(m_pid, &status, 0);
    // Once reaped, the pid may be reused by the system; -1 keeps later calls from signalling it.
    m_pid = -1;
}

void GameClientProcess::command(const std::string& line) {
    std::string text = line + "\n";
    if (m_in >= 0 && ::write(m_in, text.data(), text.size()) < 0) {
    }
}

std::optional<std::string> GameClientProcess::nextLine(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        size_t nl = m_buffer.find('\n');
        if (nl != std::string::npos) {
            std::string line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            m_history.push_back(line);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        // This also keeps a negative timeout, which means no limit, from reaching poll().
        if (m_out < 0 || left.count() <= 0) return std::nullopt;
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        char buffer[1024];
        ssize_t n = ::read(m_out, buffer, sizeof buffer);
        // At end of output, text without a closing newline stays in m_buffer and is not returned.
        if (n <= 0) return std::nullopt;
        m_buffer.append(buffer, static_cast<size_t>(n));
    }
}

std::optional<std::string> GameClientProcess::await(const std::string& prefix,
                                                    std::chrono::milliseconds timeout) {
    // One deadline covers all lines read, so unrelated output can't extend the wait. Skipped lines
    // are consumed: a later await() won't find them.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (auto line = nextLine(deadline))
        if (line->rfind(prefix, 0) == 0) return line;
    return std::nullopt;
}

std::string GameClientProcess::transcript() const {
    std::string all = id + ":";
    for (const auto& l : m_history) all += "\n  " + l;
    return all;
}

}  // namespace versus
