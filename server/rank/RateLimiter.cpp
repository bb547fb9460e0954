/*
 * Limits requests per client address with token buckets that have no timer: each call first
 * credits the time since the bucket's last use, then tries to take one token. One mutex covers the
 * whole table, and sweep() runs inside allow() with that mutex already held.
 */
#include "server/rank/RateLimiter.h"

#include <algorithm>

namespace mossbell::server {

// At a rate of 0.5 the bucket still holds one token; a smaller cap could never reach the 1.0 that
// allow() asks for.
RateLimiter::RateLimiter(double rate) : m_rate(rate), m_burst(std::max(1.0, rate)) {}

bool RateLimiter::allow(const std::string& address, Clock::time_point now) {
    if (m_rate <= 0) return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto [it, fresh] = m_buckets.try_emplace(address, Bucket{m_burst, now});
    Bucket& b = it->second;
    if (!fresh) {
        double dt = std::chrono::duration<double>(now - b.last).count();
        if (dt > 0) b.tokens = std::min(m_burst, b.tokens + dt * m_rate);
        // `last` never moves back, so an older `now` cannot make the same interval count twice.
        b.last = std::max(b.last, now);
    }
    bool ok = b.tokens >= 1.0;
    if (ok) b.tokens -= 1.0;
    if (m_buckets.size() >= m_sweepAt) sweep(now);
    return ok;
}

size_t RateLimiter::trackedAddresses() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_buckets.size();
}

void RateLimiter::sweep(Clock::time_point now) {
    for (auto it = m_buckets.begin(); it != m_buckets.end();) {
        double dt = std::chrono::duration<double>(now - it->second.last).count();
        // A bucket that would be full by now acts just like a new one, so erasing it changes no
        // later answer.
        if (it->second.tokens + dt * m_rate >= m_burst)
            it = m_buckets.erase(it);
        else
            ++it;
    }
    // When most addresses are busy, wait for twice as many before the next sweep.
    m_sweepAt = std::max<size_t>(4096, m_buckets.size() * 2);
}

}  // namespace mossbell::server
