#pragma once
// The rankings in PostgreSQL, through a small pool of libpq connections. Any number of
// service processes may share one database. Each process keeps every player's standing in an
// in-memory index for its ranks, loaded at open and kept current from the database's change
// feed (LISTEN/NOTIFY, delivered in commit order): a post waits until its own change has come
// back through the feed, so every change committed before it is in the index when it is ranked.
// The order of equal scores comes from one database sequence.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "server/rank/RankIndex.h"
#include "server/rank/RankStore.h"

typedef struct pg_conn PGconn;

namespace mossbell::server {

class PgRankStore : public RankStore {
public:
    // Connects `connections` times (at least one), creates or migrates the schema and loads
    // the index.
    static std::unique_ptr<PgRankStore> open(const std::string& url, int connections, std::string& error);
    ~PgRankStore() override;

    const char* kind() const override { return "postgresql"; }
    std::optional<PostResult> postScore(const std::string& game, const std::string& player,
                                        int64_t score) override;
    std::optional<std::vector<RankEntry>> top(const std::string& game, int limit) override;
    std::optional<bool> bindOwner(const std::string& game, const std::string& player,
                                  const std::string& keyHash) override;
    bool keepReplay(const std::string& game, const std::string& player, int64_t score,
                    const std::string& replay) override;
    std::optional<std::string> replayOf(const std::string& game, const std::string& player) override;
    std::optional<uint64_t> changeMark() override;
    bool ping(bool write) override;

    // A query that has not answered within this many seconds fails, and its connection is
    // dropped: a database that stops answering cannot hold a thread for longer.
    static constexpr int QUERY_TIMEOUT_SECONDS = 5;

private:
    struct Slot {
        PGconn* conn = nullptr;
    };

    PgRankStore() = default;
    PGconn* connect(std::string& error);
    // Borrows a connection, reconnecting a broken one; null when the database is unreachable.
    Slot* acquire();
    void release(Slot* slot);
    // Replaces a broken connection with a new one; false when it cannot.
    bool revive(Slot* slot);
    // Runs `op` on a borrowed connection. When it fails because the connection was lost (the
    // database restarted or ended the session), runs it once more after reconnecting, so a
    // restart costs a player nothing; every call here may be repeated without harm.
    template <class Op>
    auto withConnection(Op op) -> decltype(op(nullptr));

    // The change feed, from a connection already listening: applies changes, and reconnects
    // and reloads the index whenever the connection is lost.
    void feed(PGconn* listening);
    bool listenAndLoad(PGconn* c);
    void onChange(const char* payload);
    // Waits until the feed has brought change `token`, or a reload begun after `reloadsBefore`
    // has finished; false when the feed is down or too slow.
    bool waitForFeed(int64_t token, uint64_t reloadsBefore);

    std::string m_url;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Slot*> m_free;
    std::vector<std::unique_ptr<Slot>> m_all;

    std::mutex m_pingMutex;  // guards m_ping
    Slot m_ping;

    RankIndex m_index;
    std::thread m_feedThread;
    std::atomic<bool> m_stop{false};
    std::mutex m_feedMutex;  // guards the fields below
    std::condition_variable m_feedCv;
    bool m_feedUp = false;
    uint64_t m_reloadsStarted = 0;
    uint64_t m_reloadsDone = 0;
    std::unordered_set<int64_t> m_seen;  // the latest tokens the feed brought
    std::deque<int64_t> m_seenOrder;
};

}  // namespace mossbell::server
