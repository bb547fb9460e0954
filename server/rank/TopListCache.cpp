/*
 * Keeps one game's top list rendered as a ready HTTP response and rebuilds it when a post reaches
 * the list or the store's change mark moves. noteImproved() raises m_wanted, and a rebuild sets
 * m_built to the value of m_wanted it started from, so unequal counters mean a rebuild is due.
 * With a scheduler, get() hands the store calls to a job and answers from the last snapshot;
 * without one it refreshes on the calling thread. Snapshots are replaced whole, so a reader can go
 * on using an old one.
 */
#include "server/rank/TopListCache.h"

#include <cstdio>

namespace mossbell::server {

std::string jsonString(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fall under the 0x20
    // test; they pass through unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

TopListCache::TopListCache(RankStore& store, std::string game, Clock::duration recheck, Scheduler schedule)
    : m_store(store), m_game(std::move(game)), m_recheck(recheck), m_schedule(std::move(schedule)) {}

std::string TopListCache::renderBody(const std::vector<RankEntry>& entries, size_t count) {
    std::string out = "{\"responseCode\":\"00\",\"socreRank\":[";
    for (size_t i = 0; i < count && i < entries.size(); ++i) {
        if (i) out += ',';
        out += "{\"username\":";
        out += jsonString(entries[i].player);
        out += ",\"socre\":";
        out += std::to_string(entries[i].score);
        if (entries[i].replay) out += ",\"replay\":true";
        out += '}';
    }
    out += "]}";
    return out;
}

std::string TopListCache::renderWire(const std::string& body) {
    std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: ";
    out += std::to_string(body.size());
    out += "\r\n\r\n";
    out += body;
    return out;
}

std::shared_ptr<const TopListCache::Snapshot> TopListCache::current() const {
    std::lock_guard<std::mutex> lock(m_snapMutex);
    return m_snapshot;
}

// Call this once the store holds the score: a rebuild between an early call and the write would
// read the list without it and still count the request as met. With a full list ending at 500, a
// 500 changes nothing and a 501 asks for a rebuild.
bool TopListCache::noteImproved(int64_t score) {
    if (score <= m_cutoff.load(std::memory_order_acquire)) return false;
    m_wanted.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

std::shared_ptr<const TopListCache::Snapshot> TopListCache::get(Clock::time_point now) {
    if (!m_schedule) return refresh(now);
    std::shared_ptr<const Snapshot> snap = current();
    bool due =
        !snap || m_wanted.load(std::memory_order_acquire) != m_built.load(std::memory_order_acquire) ||
        now.time_since_epoch().count() - m_checkedAt.load(std::memory_order_acquire) >= m_recheck.count();
    // The exchange lets one refresh be queued at a time, however many requests find it due. They
    // all get the old snapshot, which is null until the first build.
    if (due && !m_refreshQueued.exchange(true, std::memory_order_acq_rel)) {
        bool queued = m_schedule([this] {
            refresh(Clock::now());
            m_refreshQueued.store(false, std::memory_order_release);
        });
        // A refused job never runs to clear the flag, so it is cleared here; otherwise no later
        // get() could queue a refresh.
        if (!queued) m_refreshQueued.store(false, std::memory_order_release);
    }
    return snap;
}

std::shared_ptr<const TopListCache::Snapshot> TopListCache::refresh(Clock::time_point now) {
    std::shared_ptr<const Snapshot> snap = current();
    const Clock::rep nowTicks = now.time_since_epoch().count();
    const auto fresh = [&] {
        return nowTicks - m_checkedAt.load(std::memory_order_acquire) < m_recheck.count();
    };
    // Fast path, without any lock: nothing asked for a rebuild and the last check is recent.
    std::unique_lock<std::mutex> lock(m_rebuildMutex, std::defer_lock);
    if (snap && m_wanted.load(std::memory_order_acquire) == m_built.load(std::memory_order_acquire)) {
        if (fresh()) return snap;
        if (!lock.try_lock()) return snap;  // someone else is checking or rebuilding
    } else {
        lock.lock();
    }
    uint64_t wanted = m_wanted.load(std::memory_order_acquire);
    // Checked again under the lock, as the thread waited for may have just rebuilt. m_snapshot is
    // written only with m_rebuildMutex held, so reading it here needs no m_snapMutex.
    bool stale = !m_snapshot || wanted != m_built.load();
    if (!stale && !fresh()) {
        std::optional<uint64_t> mark = m_store.changeMark();
        m_checkedAt.store(nowTicks, std::memory_order_release);
        // A store that gives no mark does not force a rebuild; the last known mark stays for the
        // next comparison.
        if (mark && mark != m_mark) stale = true;
        if (mark) m_mark = mark;
    }
    if (!stale) return current();
    // Read the mark first: a change after it is seen at the next check.
    std::optional<uint64_t> mark = m_store.changeMark();
    std::optional<std::vector<RankEntry>> entries = m_store.top(m_game, SIZE);
    if (!entries) return nullptr;
    auto built = std::make_shared<Snapshot>();
    built->entries = std::move(*entries);
    built->body = renderBody(built->entries, built->entries.size());
    built->wire = renderWire(built->body);
    // A list with room left takes any score from 0 up, hence -1; a full one is entered only by
    // beating its last score.
    m_cutoff.store(built->entries.size() < static_cast<size_t>(SIZE) ? -1 : built->entries.back().score,
                   std::memory_order_release);
    // A post that slipped in between the read and this point has bumped m_wanted past
    // `wanted`, so the next get() rebuilds again.
    m_mark = mark;
    m_checkedAt.store(nowTicks, std::memory_order_release);
    {
        std::lock_guard<std::mutex> snapLock(m_snapMutex);
        m_snapshot = built;
    }
    m_built.store(wanted, std::memory_order_release);
    return built;
}

}  // namespace mossbell::server
