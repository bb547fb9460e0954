/*
 * Judges the store from atomics written by a loop of pings and by callers reporting their posts.
 * Once start() has run, healthy() combines the last ping's result, the age of a ping still under
 * way and the post flag, without calling the store. m_mutex guards only the stop flag.
 */
#include "server/rank/StoreHealth.h"

namespace mossbell::server {

namespace {
constexpr auto INTERVAL = std::chrono::milliseconds(500);
constexpr auto SLOW = std::chrono::seconds(1);
}  // namespace

StoreHealth::StoreHealth(RankStore& store) : m_store(store) {}

StoreHealth::~StoreHealth() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void StoreHealth::start() {
    m_thread = std::thread([this] { run(); });
}

bool StoreHealth::probe() {
    bool failing = m_postsFailing.load(std::memory_order_relaxed);
    m_pingSince.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    // A write is asked for only after a failed post, since a ping without one would not show that
    // posts work again.
    bool ok = m_store.ping(failing);
    m_pingSince.store(0, std::memory_order_relaxed);
    m_pingOk.store(ok, std::memory_order_relaxed);
    if (ok && failing) m_postsFailing.store(false, std::memory_order_relaxed);
    return ok;
}

void StoreHealth::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        // Unlocked during the ping, so the destructor can set m_stop at once; its join still waits
        // for that ping to return.
        lock.unlock();
        probe();
        lock.lock();
        m_cv.wait_for(lock, INTERVAL, [&] { return m_stop; });
    }
}

bool StoreHealth::healthy(Clock::time_point now) {
    if (!m_thread.joinable()) return probe();
    Clock::rep since = m_pingSince.load(std::memory_order_relaxed);
    bool stuck = since != 0 && now.time_since_epoch().count() - since > Clock::duration(SLOW).count();
    return !stuck && m_pingOk.load(std::memory_order_relaxed) &&
           !m_postsFailing.load(std::memory_order_relaxed);
}

}  // namespace mossbell::server
