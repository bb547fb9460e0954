#pragma once
// Whether the rank store works, known without calling it from the request: a thread of its own
// pings the store twice a second, and posts report how they went. Unhealthy while the last
// ping failed, while a ping has gone unanswered for a second, or since a post failed (until a
// ping proves the store takes writes again).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/rank/RankStore.h"

namespace mossbell::server {

class StoreHealth {
public:
    using Clock = std::chrono::steady_clock;

    explicit StoreHealth(RankStore& store);
    ~StoreHealth();

    // Starts the pinging thread. Without it, healthy() pings the store itself.
    void start();
    bool healthy(Clock::time_point now);
    void postSucceeded() { m_postsFailing.store(false, std::memory_order_relaxed); }
    void postFailed() { m_postsFailing.store(true, std::memory_order_relaxed); }

private:
    bool probe();
    void run();

    RankStore& m_store;
    std::atomic<bool> m_pingOk{true};
    std::atomic<bool> m_postsFailing{false};
    std::atomic<Clock::rep> m_pingSince{0};  // when the ping under way began; 0 when none is
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
};

}  // namespace mossbell::server
