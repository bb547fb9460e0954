/*
 * Starts practice rivals up to a limit and holds a reference to each until its onDone callback
 * takes it out of the map. The mutex guards the map and the next number, since callbacks and
 * callers may be on different threads.
 */
#include "PracticeRivalPool.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace versus {

PracticeRivalPool::PracticeRivalPool(boost::asio::io_context& io, VersusServer& server,
                                     PracticeRivalSettings settings, size_t limit)
    : m_io(io), m_server(server), m_settings(std::move(settings)), m_limit(limit) {}

PracticeRivalPool::~PracticeRivalPool() = default;

void PracticeRivalPool::seatAt(int roomId, int tableId) {
    std::shared_ptr<PracticeRival> rival;
    int number;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Each is a process of its own: a crowd of lone players must not start one each.
        if (m_rivals.size() >= m_limit) return;
        number = m_next++;
        rival = std::make_shared<PracticeRival>(m_io, m_server, m_settings, number);
        m_rivals[number] = rival;
    }
    // Called after the mutex is released, so the pool is not locked while the rival calls into the
    // server. The rival is already in the map and counts towards the limit.
    rival->start(roomId, tableId, [this, number] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rivals.erase(number);
    });
}

// stop() only posts, so the map does not change during this loop; the rivals drop out later.
void PracticeRivalPool::stopAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [number, rival] : m_rivals) rival->stop();
}

size_t PracticeRivalPool::count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rivals.size();
}

// 8 GiB gives 32; less than 256 MiB still gives 1.
size_t PracticeRivalPool::defaultLimit() {
    long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 16;
    uint64_t bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
    return std::max<size_t>(1, static_cast<size_t>(bytes / (256ull << 20)));
}

// A set environment variable decides alone: when it names nothing executable, the result is empty
// and the neighbouring program is not tried.
std::string PracticeRivalPool::findBoardProgram() {
    if (const char* set = ::getenv("MOSSBELL_PRACTICE_BOARD"))
        return ::access(set, X_OK) == 0 ? set : std::string();
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + "mossbell-practice-board";
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

}  // namespace versus
