/*
 * Keeps the running rivals in a numbered map under one mutex: seatAt() adds and starts one, and
 * the rival's own end callback erases it.
 */
#include "PracticeRivalPool.h"

#include <unistd.h>

namespace versus {

PracticeRivalPool::PracticeRivalPool(boost::asio::io_context& io, VersusServer& server,
                                     PracticeRivalSettings settings)
    : m_io(io), m_server(server), m_settings(std::move(settings)) {}

PracticeRivalPool::~PracticeRivalPool() = default;

void PracticeRivalPool::seatAt(int roomId, int tableId) {
    std::shared_ptr<PracticeRival> rival;
    int number;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        number = m_next++;
        rival = std::make_shared<PracticeRival>(m_io, m_server, m_settings, number);
        m_rivals[number] = rival;
    }
    // Started after the lock is released, so the mutex is not held while the rival calls into the
    // server. The callback uses a bare `this`: the pool must outlive it.
    rival->start(roomId, tableId, [this, number] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rivals.erase(number);
    });
}

void PracticeRivalPool::stopAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // stop() only queues work, so no rival is erased from the map during this loop.
    for (auto& [number, rival] : m_rivals) rival->stop();
}

size_t PracticeRivalPool::count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rivals.size();
}

std::string PracticeRivalPool::findBoardProgram() {
    // A set variable decides alone: if its file cannot be executed the result is empty, without a
    // look beside the executable.
    if (const char* set = ::getenv("MOSSBELL_PRACTICE_BOARD"))
        return ::access(set, X_OK) == 0 ? set : std::string();
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    // readlink adds no terminator, hence the explicit length. /srv/bin/versus gives
    // /srv/bin/mossbell-practice-board.
    std::string path(buf, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + "mossbell-practice-board";
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

}  // namespace versus
