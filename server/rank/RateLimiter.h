#pragma once
// A token bucket per client address: `rate` tokens a second, holding at most `rate` (at
// least one). Buckets that have refilled are dropped now and then so the table stays small.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace mossbell::server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    // A rate of 0 lets everything through.
    explicit RateLimiter(double rate);
    // Takes one token for `address`; false when its bucket is empty.
    bool allow(const std::string& address, Clock::time_point now);
    size_t trackedAddresses() const;

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    void sweep(Clock::time_point now);

    double m_rate;
    double m_burst;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
    size_t m_sweepAt = 4096;
};

}  // namespace mossbell::server
