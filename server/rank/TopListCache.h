#pragma once
// The top of one game's rankings, kept in memory with its response body ready to send. A post
// that could change the top marks it stale; a list read while stale rebuilds it once. The
// store's change mark is checked every `recheck` so that posts made by other processes on a
// shared database show up too. Given a scheduler, reads never call the store: they answer
// from the snapshot at hand and leave the rebuild or check to the scheduler's threads.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/rank/RankStore.h"

namespace mossbell::server {

class TopListCache {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int SIZE = 200;

    struct Snapshot {
        std::vector<RankEntry> entries;  // at most SIZE, in rank order
        std::string body;                // the list response for all of them
        // The whole HTTP/1.1 keep-alive response for `body`, status line and headers included,
        // sent as is by every session that asks for the full list.
        std::string wire;
    };

    // Queues a job on another thread; false when it cannot.
    using Scheduler = std::function<bool(std::function<void()>)>;

    TopListCache(RankStore& store, std::string game, Clock::duration recheck, Scheduler schedule = {});

    // The current list; null when it is stale and the store cannot be read (without a
    // scheduler), or before the first build (with one).
    std::shared_ptr<const Snapshot> get(Clock::time_point now);
    // Rebuilds the list here if it is stale, checking the change mark when due; the store is
    // called on this thread. Null when the store cannot be read.
    std::shared_ptr<const Snapshot> refresh(Clock::time_point now);
    // A post of `game` raised a player's best to `score`; true when that may change the list.
    bool noteImproved(int64_t score);

    // The list response for the first `count` entries of `entries`.
    static std::string renderBody(const std::vector<RankEntry>& entries, size_t count);
    // `body` as a 200 application/json HTTP/1.1 response without a Connection header.
    static std::string renderWire(const std::string& body);

private:
    std::shared_ptr<const Snapshot> current() const;

    RankStore& m_store;
    std::string m_game;
    Clock::duration m_recheck;
    Scheduler m_schedule;
    std::atomic<bool> m_refreshQueued{false};
    std::atomic<uint64_t> m_wanted{1};  // bumped by every change that may move the list
    std::atomic<uint64_t> m_built{0};   // the m_wanted value the snapshot was read after
    mutable std::mutex m_snapMutex;     // guards m_snapshot only
    std::shared_ptr<const Snapshot> m_snapshot;
    std::mutex m_rebuildMutex;  // one rebuild at a time; guards the fields below
    // When the change mark was last read, as steady-clock ticks; read without the lock by the
    // fast path.
    std::atomic<Clock::rep> m_checkedAt{0};
    std::optional<uint64_t> m_mark;
    // Entries at or below this score cannot enter a full list.
    std::atomic<int64_t> m_cutoff{-1};
};

// `text` as a JSON string literal (quotes included).
std::string jsonString(const std::string& text);

}  // namespace mossbell::server
