#pragma once
// The rankings in PostgreSQL, through a small pool of libpq connections. Any number of
// service processes may share one database: ranks are counted by the database, and the order
// of equal scores comes from one database sequence.
#include <condition_variable>
#include <mutex>
#include <vector>

#include "server/rank/RankStore.h"

typedef struct pg_conn PGconn;

namespace mossbell::server {

class PgRankStore : public RankStore {
public:
    // Connects `connections` times (at least one) and creates or migrates the schema.
    static std::unique_ptr<PgRankStore> open(const std::string& url, int connections, std::string& error);
    ~PgRankStore() override;

    const char* kind() const override { return "postgresql"; }
    std::optional<PostResult> postScore(const std::string& game, const std::string& player,
                                        int64_t score) override;
    std::optional<std::vector<RankEntry>> top(const std::string& game, int limit) override;
    std::optional<uint64_t> changeMark() override;

private:
    PgRankStore() = default;
    PGconn* connect(std::string& error);
    // Borrows a connection, reconnecting a broken one; null when the database is unreachable.
    PGconn* acquire();
    void release(PGconn* conn);
    // Reconnects a broken connection and prepares the statements again; false when it cannot.
    bool revive(PGconn* conn);
    // Runs `op` on a borrowed connection. When it fails because the connection was lost (the
    // database restarted or ended the session), runs it once more after reconnecting, so a
    // restart costs a player nothing; every call here may be repeated without harm.
    template <class Op>
    auto withConnection(Op op) -> decltype(op(nullptr));

    std::string m_url;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<PGconn*> m_free;
    std::vector<PGconn*> m_all;
};

}  // namespace mossbell::server
