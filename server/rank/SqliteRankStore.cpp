#include "server/rank/SqliteRankStore.h"

#include "server/common/Log.h"

namespace mossbell::server {

namespace {

// Each entry is (schema version it brings, statements). Applied in order, once each.
struct Migration {
    int version;
    const char* sql;
};
const Migration MIGRATIONS[] = {
    {1,
     "CREATE TABLE rank_scores ("
     "  game TEXT NOT NULL,"
     "  player TEXT NOT NULL,"
     "  score INTEGER NOT NULL,"
     "  seq INTEGER NOT NULL,"
     "  updated_at INTEGER NOT NULL DEFAULT (strftime('%s','now')),"
     "  PRIMARY KEY (game, player)"
     ") WITHOUT ROWID;"
     "CREATE INDEX rank_scores_order ON rank_scores (game, score DESC, seq);"
     // The order in which entries reached their scores, shared by every connection.
     "CREATE TABLE rank_counter (id INTEGER PRIMARY KEY CHECK (id = 1), seq INTEGER NOT NULL);"
     "INSERT INTO rank_counter (id, seq) VALUES (1, 0);"},
};

// Resets a statement when the scope ends, whatever path is taken.
struct Reset {
    sqlite3_stmt* s;
    ~Reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

}  // namespace

std::unique_ptr<SqliteRankStore> SqliteRankStore::open(const std::string& path, std::string& error) {
    std::unique_ptr<SqliteRankStore> store(new SqliteRankStore());
    int rc = sqlite3_open_v2(path.c_str(), &store->m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error =
            "cannot open " + path + ": " + (store->m_db ? sqlite3_errmsg(store->m_db) : sqlite3_errstr(rc));
        return nullptr;
    }
    sqlite3_busy_timeout(store->m_db, 5000);
    // WAL with synchronous=NORMAL: a commit is in the log before it is answered, so a killed
    // process loses nothing; only a power cut may lose the last commits.
    if (!store->exec("PRAGMA journal_mode=WAL") || !store->exec("PRAGMA synchronous=NORMAL")) {
        error = std::string("cannot set up ") + path + ": " + sqlite3_errmsg(store->m_db);
        return nullptr;
    }
    if (!store->migrate(error) || !store->prepare(error)) return nullptr;
    return store;
}

SqliteRankStore::~SqliteRankStore() {
    for (sqlite3_stmt* s : {m_upsert, m_bumpSeq, m_mine, m_above, m_tiedBefore, m_top}) sqlite3_finalize(s);
    if (m_db) sqlite3_close(m_db);  // checkpoints the log into the database file
}

bool SqliteRankStore::exec(const char* sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &msg);
    if (msg) sqlite3_free(msg);
    return rc == SQLITE_OK;
}

void SqliteRankStore::logError(const char* what) {
    logf("rank store (sqlite): %s: %s", what, sqlite3_errmsg(m_db));
}

bool SqliteRankStore::migrate(std::string& error) {
    if (!exec("BEGIN IMMEDIATE")) {
        error = std::string("cannot lock the rank database: ") + sqlite3_errmsg(m_db);
        return false;
    }
    if (!exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) {
        error = std::string("cannot create schema_version: ") + sqlite3_errmsg(m_db);
        exec("ROLLBACK");
        return false;
    }
    int current = 0;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT IFNULL(MAX(version), 0) FROM schema_version", -1, &s, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        current = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    for (const Migration& m : MIGRATIONS) {
        if (m.version <= current) continue;
        std::string bump = "INSERT INTO schema_version (version) VALUES (" + std::to_string(m.version) + ")";
        if (!exec(m.sql) || !exec(bump.c_str())) {
            error = "migration to schema " + std::to_string(m.version) + " failed: " + sqlite3_errmsg(m_db);
            exec("ROLLBACK");
            return false;
        }
        logf("rank store (sqlite): schema migrated to version %d", m.version);
    }
    if (!exec("COMMIT")) {
        error = std::string("cannot commit the schema: ") + sqlite3_errmsg(m_db);
        exec("ROLLBACK");
        return false;
    }
    return true;
}

bool SqliteRankStore::prepare(std::string& error) {
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } all[] = {
        {&m_upsert,
         "INSERT INTO rank_scores (game, player, score, seq) "
         "VALUES (?1, ?2, ?3, (SELECT seq + 1 FROM rank_counter WHERE id = 1)) "
         "ON CONFLICT (game, player) DO UPDATE SET score = excluded.score, seq = excluded.seq, "
         "updated_at = excluded.updated_at WHERE excluded.score > rank_scores.score"},
        {&m_bumpSeq, "UPDATE rank_counter SET seq = seq + 1 WHERE id = 1"},
        {&m_mine, "SELECT score, seq FROM rank_scores WHERE game = ?1 AND player = ?2"},
        {&m_above, "SELECT COUNT(*) FROM rank_scores WHERE game = ?1 AND score > ?2"},
        {&m_tiedBefore, "SELECT COUNT(*) FROM rank_scores WHERE game = ?1 AND score = ?2 AND seq < ?3"},
        {&m_top,
         "SELECT player, score FROM rank_scores WHERE game = ?1 ORDER BY score DESC, seq ASC LIMIT ?2"},
    };
    for (auto& s : all) {
        if (sqlite3_prepare_v3(m_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr) != SQLITE_OK) {
            error = std::string("cannot prepare a statement: ") + sqlite3_errmsg(m_db);
            return false;
        }
    }
    return true;
}

std::optional<PostResult> SqliteRankStore::postScore(const std::string& game, const std::string& player,
                                                     int64_t score) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!exec("BEGIN IMMEDIATE")) {
        logError("begin");
        return std::nullopt;
    }
    auto fail = [&](const char* what) -> std::optional<PostResult> {
        logError(what);
        exec("ROLLBACK");
        return std::nullopt;
    };
    PostResult result;
    {
        Reset r{m_upsert};
        sqlite3_bind_text(m_upsert, 1, game.data(), static_cast<int>(game.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_upsert, 2, player.data(), static_cast<int>(player.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(m_upsert, 3, score);
        if (sqlite3_step(m_upsert) != SQLITE_DONE) return fail("upsert");
        result.improved = sqlite3_changes(m_db) > 0;
    }
    if (result.improved) {
        Reset r{m_bumpSeq};
        if (sqlite3_step(m_bumpSeq) != SQLITE_DONE) return fail("sequence");
    }
    int64_t mySeq = 0;
    {
        Reset r{m_mine};
        sqlite3_bind_text(m_mine, 1, game.data(), static_cast<int>(game.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_mine, 2, player.data(), static_cast<int>(player.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(m_mine) != SQLITE_ROW) return fail("read entry");
        result.best = sqlite3_column_int64(m_mine, 0);
        mySeq = sqlite3_column_int64(m_mine, 1);
    }
    int64_t above = 0, tied = 0;
    {
        Reset r{m_above};
        sqlite3_bind_text(m_above, 1, game.data(), static_cast<int>(game.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(m_above, 2, result.best);
        if (sqlite3_step(m_above) != SQLITE_ROW) return fail("count");
        above = sqlite3_column_int64(m_above, 0);
    }
    {
        Reset r{m_tiedBefore};
        sqlite3_bind_text(m_tiedBefore, 1, game.data(), static_cast<int>(game.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(m_tiedBefore, 2, result.best);
        sqlite3_bind_int64(m_tiedBefore, 3, mySeq);
        if (sqlite3_step(m_tiedBefore) != SQLITE_ROW) return fail("count ties");
        tied = sqlite3_column_int64(m_tiedBefore, 0);
    }
    if (!exec("COMMIT")) return fail("commit");
    result.rank = above + tied + 1;
    return result;
}

std::optional<std::vector<RankEntry>> SqliteRankStore::top(const std::string& game, int limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Reset r{m_top};
    sqlite3_bind_text(m_top, 1, game.data(), static_cast<int>(game.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(m_top, 2, limit);
    std::vector<RankEntry> out;
    int rc;
    while ((rc = sqlite3_step(m_top)) == SQLITE_ROW) {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(m_top, 0));
        int n = sqlite3_column_bytes(m_top, 0);
        out.push_back(
            RankEntry{std::string(p ? p : "", static_cast<size_t>(n)), sqlite3_column_int64(m_top, 1)});
    }
    if (rc != SQLITE_DONE) {
        logError("top");
        return std::nullopt;
    }
    return out;
}

std::optional<uint64_t> SqliteRankStore::changeMark() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // data_version moves when another connection commits; our own commits invalidate the
    // cache directly.
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA data_version", -1, &s, nullptr) != SQLITE_OK ||
        sqlite3_step(s) != SQLITE_ROW) {
        logError("data_version");
        sqlite3_finalize(s);
        return std::nullopt;
    }
    uint64_t v = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
    sqlite3_finalize(s);
    return v;
}

}  // namespace mossbell::server
