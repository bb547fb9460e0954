/*
 * Starts queued jobs in order of arrival on a fixed set of threads. submit() and the workers meet
 * in one deque under m_mutex, and close() lets the workers empty it before they end.
 */
#include "server/rank/StorePool.h"

#include <algorithm>

namespace mossbell::server {

StorePool::StorePool(int threads, size_t queueLimit) : m_limit(std::max<size_t>(1, queueLimit)) {
    for (int i = 0; i < std::max(1, threads); ++i) m_threads.emplace_back([this] { work(); });
}

StorePool::~StorePool() { close(); }

void StorePool::close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    for (auto& t : m_threads) {
        if (!t.joinable()) continue;
        if (t.get_id() == std::this_thread::get_id())
            t.detach();  // closed by one of its own jobs: that thread ends when the job returns
        else
            t.join();
    }
}

bool StorePool::submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop || m_jobs.size() >= m_limit) return false;
        m_jobs.push_back(std::move(job));
    }
    m_cv.notify_one();
    return true;
}

size_t StorePool::queued() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_jobs.size();
}

void StorePool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
            // Empty here means stopped, since the wait ends only on a stop or a job; a stop with
            // jobs left runs them first.
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Run outside the lock, so other workers can take jobs meanwhile and the job itself may
        // call submit().
        job();
    }
}

}  // namespace mossbell::server
