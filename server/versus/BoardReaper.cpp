#include "BoardReaper.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

namespace versus {

namespace {

constexpr auto LOOK_EVERY = std::chrono::milliseconds(20);

}  // namespace

void BoardReaper::reap(boost::asio::io_context& io, pid_t pid, std::string dataDir) {
    auto reaper = std::make_shared<BoardReaper>(io, pid, std::move(dataDir));
    reaper->look();
}

BoardReaper::BoardReaper(boost::asio::io_context& io, pid_t pid, std::string dataDir)
    : m_timer(io),
      m_pid(pid),
      m_dir(std::move(dataDir)),
      m_deadline(std::chrono::steady_clock::now() + GRACE) {}

BoardReaper::~BoardReaper() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    removeDir();
}

bool BoardReaper::reaped() {
    int status;
    pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) return false;
    // Reaped now, or by someone else already (ECHILD): either way it is gone.
    m_pid = -1;
    return true;
}

void BoardReaper::look() {
    if (reaped()) {
        removeDir();
        return;
    }
    if (!m_bKilled && std::chrono::steady_clock::now() >= m_deadline) {
        // Its input closed a second ago and it still runs: it will not end by itself.
        ::kill(m_pid, SIGKILL);
        m_bKilled = true;
    }
    m_timer.expires_after(LOOK_EVERY);
    m_timer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (!ec) self->look();
    });
}

void BoardReaper::removeDir() {
    if (m_dir.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
    m_dir.clear();
}

}  // namespace versus
