#include "server/rank/PgRankStore.h"

#include <cstdlib>
#include <string>

#include <libpq-fe.h>

#include "server/common/Log.h"

namespace mossbell::server {

namespace {

struct Migration {
    int version;
    const char* sql;
};
const Migration MIGRATIONS[] = {
    {1,
     "CREATE SEQUENCE rank_seq;"
     "CREATE TABLE rank_scores ("
     "  game TEXT NOT NULL,"
     "  player TEXT NOT NULL,"
     "  score INTEGER NOT NULL,"
     "  seq BIGINT NOT NULL,"
     "  updated_at TIMESTAMPTZ NOT NULL DEFAULT now(),"
     "  PRIMARY KEY (game, player));"
     "CREATE INDEX rank_scores_order ON rank_scores (game, score DESC, seq);"},
};

// Every statement the store runs, prepared on each connection.
struct Statement {
    const char* name;
    const char* sql;
    int params;
};
const Statement STATEMENTS[] = {
    {"upsert",
     "INSERT INTO rank_scores (game, player, score, seq) VALUES ($1, $2, $3::integer, nextval('rank_seq')) "
     "ON CONFLICT (game, player) DO UPDATE SET score = EXCLUDED.score, seq = EXCLUDED.seq, updated_at = "
     "now() "
     "WHERE rank_scores.score < EXCLUDED.score",
     3},
    {"rank",
     "SELECT m.score, 1 + (SELECT count(*) FROM rank_scores o WHERE o.game = $1 AND o.score > m.score) "
     "+ (SELECT count(*) FROM rank_scores o WHERE o.game = $1 AND o.score = m.score AND o.seq < m.seq) "
     "FROM rank_scores m WHERE m.game = $1 AND m.player = $2",
     2},
    {"top",
     "SELECT player, score FROM rank_scores WHERE game = $1 ORDER BY score DESC, seq ASC LIMIT $2::integer",
     2},
    {"mark", "SELECT last_value FROM rank_seq", 0},
};

// Owns a PGresult.
struct Result {
    PGresult* r;
    explicit Result(PGresult* res) : r(res) {}
    ~Result() { PQclear(r); }
    bool ok(ExecStatusType want) const { return r && PQresultStatus(r) == want; }
};

// Server notices ("relation already exists, skipping") are not worth a log line.
void dropNotice(void*, const char*) {}

std::string oneLine(const char* msg) {
    std::string s = msg ? msg : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

// Prepares every statement on `c`; false, naming the statement in `error`, when one fails.
bool prepareAll(PGconn* c, std::string& error) {
    for (const Statement& s : STATEMENTS) {
        Result r(PQprepare(c, s.name, s.sql, s.params, nullptr));
        if (!r.ok(PGRES_COMMAND_OK)) {
            error = std::string("cannot prepare ") + s.name + ": " + oneLine(PQerrorMessage(c));
            return false;
        }
    }
    return true;
}

bool migrate(PGconn* c, std::string& error) {
    auto run = [&](const char* sql) {
        Result r(PQexec(c, sql));
        if (!r.ok(PGRES_COMMAND_OK) && !r.ok(PGRES_TUPLES_OK)) {
            error = oneLine(PQerrorMessage(c));
            return false;
        }
        return true;
    };
    // The advisory lock keeps processes that start together from migrating twice.
    if (!run("BEGIN") || !run("SELECT pg_advisory_xact_lock(53770)") ||
        !run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) {
        run("ROLLBACK");
        return false;
    }
    int current = 0;
    {
        Result r(PQexec(c, "SELECT coalesce(max(version), 0) FROM schema_version"));
        if (!r.ok(PGRES_TUPLES_OK)) {
            error = oneLine(PQerrorMessage(c));
            run("ROLLBACK");
            return false;
        }
        current = std::atoi(PQgetvalue(r.r, 0, 0));
    }
    for (const Migration& m : MIGRATIONS) {
        if (m.version <= current) continue;
        std::string bump = "INSERT INTO schema_version (version) VALUES (" + std::to_string(m.version) + ")";
        if (!run(m.sql) || !run(bump.c_str())) {
            error = "migration to schema " + std::to_string(m.version) + " failed: " + error;
            run("ROLLBACK");
            return false;
        }
        logf("rank store (postgresql): schema migrated to version %d", m.version);
    }
    return run("COMMIT");
}

}  // namespace

std::unique_ptr<PgRankStore> PgRankStore::open(const std::string& url, int connections, std::string& error) {
    std::unique_ptr<PgRankStore> store(new PgRankStore());
    store->m_url = url;
    if (connections < 1) connections = 1;
    PGconn* first = nullptr;
    {
        // Migrate before preparing: the statements name the tables.
        first = PQconnectdb(url.c_str());
        if (PQstatus(first) != CONNECTION_OK) {
            error = "cannot connect to the database: " + oneLine(PQerrorMessage(first));
            PQfinish(first);
            return nullptr;
        }
        PQsetNoticeProcessor(first, dropNotice, nullptr);
        bool ok = migrate(first, error);
        PQfinish(first);
        if (!ok) return nullptr;
    }
    for (int i = 0; i < connections; ++i) {
        PGconn* c = store->connect(error);
        if (!c) return nullptr;
        store->m_all.push_back(c);
        store->m_free.push_back(c);
    }
    return store;
}

PgRankStore::~PgRankStore() {
    for (PGconn* c : m_all) PQfinish(c);
}

PGconn* PgRankStore::connect(std::string& error) {
    PGconn* c = PQconnectdb(m_url.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        error = "cannot connect to the database: " + oneLine(PQerrorMessage(c));
        PQfinish(c);
        return nullptr;
    }
    PQsetNoticeProcessor(c, dropNotice, nullptr);
    if (!prepareAll(c, error)) {
        PQfinish(c);
        return nullptr;
    }
    return c;
}

PGconn* PgRankStore::acquire() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [&] { return !m_free.empty(); });
    PGconn* c = m_free.back();
    m_free.pop_back();
    lock.unlock();
    if (PQstatus(c) != CONNECTION_OK && !revive(c)) {
        release(c);
        return nullptr;
    }
    return c;
}

bool PgRankStore::revive(PGconn* c) {
    // A reset connection has lost its prepared statements: prepare them again.
    PQreset(c);
    std::string error;
    if (PQstatus(c) != CONNECTION_OK)
        error = oneLine(PQerrorMessage(c));
    else
        prepareAll(c, error);
    if (!error.empty()) {
        logf("rank store (postgresql): reconnect failed: %s", error.c_str());
        return false;
    }
    logf("rank store (postgresql): reconnected");
    return true;
}

void PgRankStore::release(PGconn* conn) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(conn);
    }
    m_cv.notify_one();
}

template <class Op>
auto PgRankStore::withConnection(Op op) -> decltype(op(nullptr)) {
    PGconn* c = acquire();
    if (!c) return std::nullopt;
    auto out = op(c);
    // Only a lost connection is worth a second try on the same, revived, connection: any other
    // connection of the pool may have been lost with it.
    if (!out && PQstatus(c) != CONNECTION_OK && revive(c)) out = op(c);
    release(c);
    return out;
}

std::optional<PostResult> PgRankStore::postScore(const std::string& game, const std::string& player,
                                                 int64_t score) {
    std::string scoreText = std::to_string(score);
    const char* params[] = {game.c_str(), player.c_str(), scoreText.c_str()};
    const int lengths[] = {static_cast<int>(game.size()), static_cast<int>(player.size()),
                           static_cast<int>(scoreText.size())};
    // Repeating the upsert is harmless: a best score is only ever raised, so a second try
    // sets the same one.
    return withConnection([&](PGconn* c) -> std::optional<PostResult> {
        PostResult out;
        {
            Result r(PQexecPrepared(c, "upsert", 3, params, lengths, nullptr, 0));
            if (!r.ok(PGRES_COMMAND_OK)) {
                logf("rank store (postgresql): upsert: %s", oneLine(PQerrorMessage(c)).c_str());
                return std::nullopt;
            }
            out.improved = std::atoi(PQcmdTuples(r.r)) > 0;
        }
        Result r(PQexecPrepared(c, "rank", 2, params, lengths, nullptr, 0));
        if (!r.ok(PGRES_TUPLES_OK) || PQntuples(r.r) != 1) {
            logf("rank store (postgresql): rank: %s", oneLine(PQerrorMessage(c)).c_str());
            return std::nullopt;
        }
        out.best = std::strtoll(PQgetvalue(r.r, 0, 0), nullptr, 10);
        out.rank = std::strtoll(PQgetvalue(r.r, 0, 1), nullptr, 10);
        return out;
    });
}

std::optional<std::vector<RankEntry>> PgRankStore::top(const std::string& game, int limit) {
    std::string limitText = std::to_string(limit);
    const char* params[] = {game.c_str(), limitText.c_str()};
    return withConnection([&](PGconn* c) -> std::optional<std::vector<RankEntry>> {
        Result r(PQexecPrepared(c, "top", 2, params, nullptr, nullptr, 0));
        if (!r.ok(PGRES_TUPLES_OK)) {
            logf("rank store (postgresql): top: %s", oneLine(PQerrorMessage(c)).c_str());
            return std::nullopt;
        }
        std::vector<RankEntry> out;
        int n = PQntuples(r.r);
        out.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            out.push_back(
                RankEntry{std::string(PQgetvalue(r.r, i, 0), static_cast<size_t>(PQgetlength(r.r, i, 0))),
                          std::strtoll(PQgetvalue(r.r, i, 1), nullptr, 10)});
        return out;
    });
}

std::optional<uint64_t> PgRankStore::changeMark() {
    return withConnection([&](PGconn* c) -> std::optional<uint64_t> {
        Result r(PQexecPrepared(c, "mark", 0, nullptr, nullptr, nullptr, 0));
        if (!r.ok(PGRES_TUPLES_OK) || PQntuples(r.r) != 1) {
            logf("rank store (postgresql): mark: %s", oneLine(PQerrorMessage(c)).c_str());
            return std::nullopt;
        }
        return std::strtoull(PQgetvalue(r.r, 0, 0), nullptr, 10);
    });
}

}  // namespace mossbell::server
