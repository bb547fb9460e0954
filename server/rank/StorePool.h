#pragma once
// The threads that make the rank store's calls, so that no io thread ever waits on the store.
// Jobs wait in a bounded queue; a full queue refuses new ones at once (the caller answers
// 503), so a slow store costs memory and time only up to that bound.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mossbell::server {

class StorePool {
public:
    StorePool(int threads, size_t queueLimit);
    // close()
    ~StorePool();

    // Takes no more jobs, runs what is queued and joins the threads. Safe to call twice.
    void close();
    // Queues `job`; false, leaving it unrun, when the queue is full or the pool closed.
    bool submit(std::function<void()> job);
    size_t queued() const;
    size_t queueLimit() const { return m_limit; }

private:
    void work();

    size_t m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

}  // namespace mossbell::server
