#include "server/rank/SqliteRankStore.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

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
    // Changes made by another process are found by their seq.
    {2, "CREATE INDEX rank_scores_seq ON rank_scores (seq);"},
    // Who owns a name (a hash of their player key), and the replay of each verified best.
    {3,
     "CREATE TABLE rank_owners ("
     "  game TEXT NOT NULL,"
     "  player TEXT NOT NULL,"
     "  key_hash TEXT NOT NULL,"
     "  bound_at INTEGER NOT NULL DEFAULT (strftime('%s','now')),"
     "  PRIMARY KEY (game, player)"
     ") WITHOUT ROWID;"
     "CREATE TABLE rank_replays ("
     "  game TEXT NOT NULL,"
     "  player TEXT NOT NULL,"
     "  score INTEGER NOT NULL,"
     "  replay BLOB NOT NULL,"
     "  PRIMARY KEY (game, player)"
     ");"},
};

// Resets a statement when the scope ends, whatever path is taken.
struct Reset {
    sqlite3_stmt* s;
    ~Reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

struct StatementSpec {
    sqlite3_stmt** stmt;
    const char* sql;
};

bool prepareAll(sqlite3* db, std::initializer_list<StatementSpec> all, std::string& error) {
    for (const auto& s : all) {
        if (sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr) != SQLITE_OK) {
            error = std::string("cannot prepare a statement: ") + sqlite3_errmsg(db);
            return false;
        }
    }
    return true;
}

void bindText(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* s, int i) {
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, i)));
}

// One statement run to its end: SQLITE_DONE, or the first row for a query.
bool stepDone(sqlite3_stmt* s) {
    Reset r{s};
    return sqlite3_step(s) == SQLITE_DONE;
}

}  // namespace

std::unique_ptr<SqliteRankStore> SqliteRankStore::open(const std::string& path, std::string& error,
                                                       int readers) {
    std::unique_ptr<SqliteRankStore> store(new SqliteRankStore());
    int rc = sqlite3_open_v2(path.c_str(), &store->m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error =
            "cannot open " + path + ": " + (store->m_db ? sqlite3_errmsg(store->m_db) : sqlite3_errstr(rc));
        return nullptr;
    }
    sqlite3_busy_timeout(store->m_db, BUSY_TIMEOUT_MS);
    // A damaged file would be ranked from as if it were whole (a low score answered with a
    // high rank): refuse it, and say so, before anything else touches it.
    auto checkStart = std::chrono::steady_clock::now();
    if (!store->quickCheck(path, error)) return nullptr;
    // WAL with synchronous=NORMAL: a commit is in the log before it is answered, so a killed
    // process loses nothing; only a power cut may lose the last commits.
    if (!store->exec("PRAGMA journal_mode=WAL") || !store->exec("PRAGMA synchronous=NORMAL")) {
        error = std::string("cannot set up ") + path + ": " + sqlite3_errmsg(store->m_db);
        return nullptr;
    }
    if (!store->migrate(error) || !store->prepareWriter(error)) return nullptr;
    store->m_readers.reserve(static_cast<size_t>(std::max(1, readers)));
    for (int i = 0; i < std::max(1, readers); ++i)
        if (!store->openReader(path, error)) return nullptr;
    for (Reader& r : store->m_readers) store->m_free.push_back(&r);
    auto loadStart = std::chrono::steady_clock::now();
    if (!store->loadIndex(error)) return nullptr;
    logf("rank store (sqlite): %zu players ranked from %s in %.2fs (checked in %.2fs)", store->m_index.size(),
         path.c_str(), std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count(),
         std::chrono::duration<double>(loadStart - checkStart).count());
    if (sqlite3_open_v2(path.c_str(), &store->m_markDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        !prepareAll(store->m_markDb, {{&store->m_mark, "PRAGMA data_version"}}, error)) {
        if (error.empty()) error = "cannot open " + path + " for change marks";
        return nullptr;
    }
    return store;
}

SqliteRankStore::~SqliteRankStore() {
    for (Reader& r : m_readers) {
        sqlite3_finalize(r.top);
        sqlite3_close(r.db);
    }
    sqlite3_finalize(m_mark);
    sqlite3_close(m_markDb);
    for (sqlite3_stmt* s : {m_begin, m_commit, m_rollback, m_upsert, m_bumpSeq, m_mine, m_counter, m_since,
                            m_all, m_touch, m_bind, m_keep, m_replay})
        sqlite3_finalize(s);
    if (m_db) sqlite3_close(m_db);  // the last connection checkpoints the log into the database
}

bool SqliteRankStore::exec(const char* sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &msg);
    if (msg) sqlite3_free(msg);
    return rc == SQLITE_OK;
}

void SqliteRankStore::logError(sqlite3* db, const char* what) {
    // Once a second at most: a locked or full file fails every post alike.
    static ThrottledLog log;
    log.line(std::string("rank store (sqlite): ") + what + ": " + sqlite3_errmsg(db));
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

bool SqliteRankStore::prepareWriter(std::string& error) {
    return prepareAll(
        m_db,
        {
            {&m_begin, "BEGIN IMMEDIATE"},
            {&m_commit, "COMMIT"},
            {&m_rollback, "ROLLBACK"},
            {&m_upsert,
             "INSERT INTO rank_scores (game, player, score, seq) "
             "VALUES (?1, ?2, ?3, (SELECT seq + 1 FROM rank_counter WHERE id = 1)) "
             "ON CONFLICT (game, player) DO UPDATE SET score = excluded.score, seq = excluded.seq, "
             "updated_at = excluded.updated_at WHERE excluded.score > rank_scores.score"},
            {&m_bumpSeq, "UPDATE rank_counter SET seq = seq + 1 WHERE id = 1"},
            {&m_mine, "SELECT score, seq FROM rank_scores WHERE game = ?1 AND player = ?2"},
            {&m_counter, "SELECT seq FROM rank_counter WHERE id = 1"},
            {&m_since, "SELECT game, player, score, seq FROM rank_scores WHERE seq > ?1"},
            // The whole table in its own order: faster than walking the seq index.
            {&m_all, "SELECT game, player, score, seq FROM rank_scores NOT INDEXED WHERE seq > ?1"},
            // With the upsert, a post that leaves nothing behind: it proves that posts work again.
            {&m_touch, "DELETE FROM rank_scores WHERE game = ?1 AND player = ?2"},
            // The existing owner stays; RETURNING answers whichever key holds the name.
            {&m_bind,
             "INSERT INTO rank_owners (game, player, key_hash) VALUES (?1, ?2, ?3) "
             "ON CONFLICT (game, player) DO UPDATE SET key_hash = rank_owners.key_hash RETURNING key_hash"},
            {&m_keep,
             "INSERT INTO rank_replays (game, player, score, replay) VALUES (?1, ?2, ?3, ?4) "
             "ON CONFLICT (game, player) DO UPDATE SET score = excluded.score, replay = excluded.replay "
             "WHERE excluded.score > rank_replays.score"},
            {&m_replay,
             "SELECT r.replay FROM rank_replays r JOIN rank_scores s ON s.game = r.game AND s.player = "
             "r.player "
             "WHERE r.game = ?1 AND r.player = ?2 AND r.score = s.score"},
        },
        error);
}

bool SqliteRankStore::openReader(const std::string& path, std::string& error) {
    Reader r;
    if (sqlite3_open_v2(path.c_str(), &r.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        error = "cannot open " + path + " for reading: " + (r.db ? sqlite3_errmsg(r.db) : "out of memory");
        sqlite3_close(r.db);
        return false;
    }
    sqlite3_busy_timeout(r.db, BUSY_TIMEOUT_MS);
    m_readers.push_back(r);
    Reader& kept = m_readers.back();
    return prepareAll(
        kept.db,
        {
            {&kept.top,
             "SELECT s.player, s.score, EXISTS (SELECT 1 FROM rank_replays r WHERE r.game = s.game AND "
             "r.player = s.player AND r.score = s.score) FROM rank_scores s WHERE s.game = ?1 "
             "ORDER BY s.score DESC, s.seq ASC LIMIT ?2"},
        },
        error);
}

SqliteRankStore::Reader* SqliteRankStore::acquire() {
    std::unique_lock<std::mutex> lock(m_readMutex);
    m_readCv.wait(lock, [&] { return !m_free.empty(); });
    Reader* r = m_free.back();
    m_free.pop_back();
    return r;
}

void SqliteRankStore::release(Reader* r) {
    {
        std::lock_guard<std::mutex> lock(m_readMutex);
        m_free.push_back(r);
    }
    m_readCv.notify_one();
}

std::optional<PostResult> SqliteRankStore::postScore(const std::string& game, const std::string& player,
                                                     int64_t score) {
    PostResult result;
    int64_t mySeq = 0;
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (!stepDone(m_begin)) {
        logError(m_db, "begin");
        return std::nullopt;
    }
    auto fail = [&](const char* what) -> std::optional<PostResult> {
        logError(m_db, what);
        stepDone(m_rollback);
        return std::nullopt;
    };
    // The write lock is ours: the counter is the last seq any process gave out. One we have not
    // seen means another process posted, and its changes join the index first.
    int64_t counter = -1;
    {
        Reset r{m_counter};
        if (sqlite3_step(m_counter) == SQLITE_ROW) counter = sqlite3_column_int64(m_counter, 0);
    }
    if (counter < 0) return fail("read counter");
    if (counter != m_seenSeq && !catchUp(m_since)) return fail("catch up");
    {
        Reset r{m_upsert};
        bindText(m_upsert, 1, game);
        bindText(m_upsert, 2, player);
        sqlite3_bind_int64(m_upsert, 3, score);
        if (sqlite3_step(m_upsert) != SQLITE_DONE) return fail("upsert");
        result.improved = sqlite3_changes(m_db) > 0;
    }
    if (result.improved && !stepDone(m_bumpSeq)) return fail("sequence");
    {
        Reset r{m_mine};
        bindText(m_mine, 1, game);
        bindText(m_mine, 2, player);
        if (sqlite3_step(m_mine) != SQLITE_ROW) return fail("read entry");
        result.best = sqlite3_column_int64(m_mine, 0);
        mySeq = sqlite3_column_int64(m_mine, 1);
    }
    if (!stepDone(m_commit)) return fail("commit");
    if (result.improved) m_seenSeq = counter + 1;
    // Applied after the commit and still under the write lock, so the index follows the
    // commits in their order: the rank is the one after this post.
    m_index.apply(game, player, result.best, mySeq);
    result.rank = m_index.rank(game, player);
    return result;
}

bool SqliteRankStore::catchUp(sqlite3_stmt* rows) {
    Reset r{rows};
    sqlite3_bind_int64(rows, 1, m_seenSeq);
    int rc;
    int64_t last = m_seenSeq;
    // Gathered per game and handed over at once: a start-up load of a million rows.
    std::unordered_map<std::string, std::vector<RankIndex::Standing>> games;
    while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
        int64_t seq = sqlite3_column_int64(rows, 3);
        games[columnText(rows, 0)].push_back(
            RankIndex::Standing{columnText(rows, 1), sqlite3_column_int64(rows, 2), seq});
        last = std::max(last, seq);
    }
    if (rc != SQLITE_DONE) return false;
    for (auto& [game, standings] : games) m_index.load(game, std::move(standings));
    m_seenSeq = last;
    return true;
}

bool SqliteRankStore::quickCheck(const std::string& path, std::string& error) {
    sqlite3_stmt* s = nullptr;
    std::string verdict;
    int rc = sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            if (!verdict.empty()) verdict += "; ";
            verdict += columnText(s, 0);
        }
    }
    sqlite3_finalize(s);
    if (rc == SQLITE_DONE && verdict == "ok") return true;
    if (verdict.empty() || verdict == "ok") verdict = sqlite3_errmsg(m_db);
    if (verdict.size() > 300) verdict = verdict.substr(0, 300) + "...";
    error = path + " is damaged (" + verdict +
            "); refusing to rank from it. Restore it from a backup, or move it away to start empty";
    return false;
}

bool SqliteRankStore::loadIndex(std::string& error) {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    // One read transaction: the counter and the rows agree.
    if (!exec("BEGIN")) {
        error = std::string("cannot read the rankings: ") + sqlite3_errmsg(m_db);
        return false;
    }
    int64_t counter = -1;
    {
        Reset r{m_counter};
        if (sqlite3_step(m_counter) == SQLITE_ROW) counter = sqlite3_column_int64(m_counter, 0);
    }
    m_seenSeq = -1;
    bool ok = counter >= 0 && catchUp(m_all);
    exec("COMMIT");
    if (!ok) {
        error = std::string("cannot read the rankings: ") + sqlite3_errmsg(m_db);
        return false;
    }
    m_seenSeq = counter;
    return true;
}

bool SqliteRankStore::ping(bool write) {
    if (!write) return changeMark().has_value();
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (!stepDone(m_begin)) {
        logError(m_db, "begin");
        return false;
    }
    // A row of no game, which no request can name, written and taken away in one commit.
    bool ok;
    {
        Reset r{m_upsert};
        bindText(m_upsert, 1, "");
        bindText(m_upsert, 2, "");
        sqlite3_bind_int64(m_upsert, 3, 0);
        ok = sqlite3_step(m_upsert) == SQLITE_DONE;
    }
    if (ok) {
        Reset r{m_touch};
        bindText(m_touch, 1, "");
        bindText(m_touch, 2, "");
        ok = sqlite3_step(m_touch) == SQLITE_DONE;
    }
    if (!ok || !stepDone(m_commit)) {
        logError(m_db, "write check");
        stepDone(m_rollback);
        return false;
    }
    return true;
}

std::optional<std::vector<RankEntry>> SqliteRankStore::top(const std::string& game, int limit) {
    Reader* rd = acquire();
    std::vector<RankEntry> out;
    int rc;
    {
        Reset r{rd->top};
        bindText(rd->top, 1, game);
        sqlite3_bind_int(rd->top, 2, limit);
        while ((rc = sqlite3_step(rd->top)) == SQLITE_ROW) {
            out.push_back(RankEntry{columnText(rd->top, 0), sqlite3_column_int64(rd->top, 1),
                                    sqlite3_column_int(rd->top, 2) != 0});
        }
    }
    if (rc != SQLITE_DONE) {
        logError(rd->db, "top");
        release(rd);
        return std::nullopt;
    }
    release(rd);
    return out;
}

std::optional<bool> SqliteRankStore::bindOwner(const std::string& game, const std::string& player,
                                               const std::string& keyHash) {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    Reset r{m_bind};
    bindText(m_bind, 1, game);
    bindText(m_bind, 2, player);
    bindText(m_bind, 3, keyHash);
    if (sqlite3_step(m_bind) != SQLITE_ROW) {
        logError(m_db, "bind owner");
        return std::nullopt;
    }
    return columnText(m_bind, 0) == keyHash;
}

bool SqliteRankStore::keepReplay(const std::string& game, const std::string& player, int64_t score,
                                 const std::string& replay) {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    Reset r{m_keep};
    bindText(m_keep, 1, game);
    bindText(m_keep, 2, player);
    sqlite3_bind_int64(m_keep, 3, score);
    sqlite3_bind_blob(m_keep, 4, replay.data(), static_cast<int>(replay.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(m_keep) != SQLITE_DONE) {
        logError(m_db, "keep replay");
        return false;
    }
    return true;
}

std::optional<std::string> SqliteRankStore::replayOf(const std::string& game, const std::string& player) {
    std::lock_guard<std::mutex> lock(m_writeMutex);
    Reset r{m_replay};
    bindText(m_replay, 1, game);
    bindText(m_replay, 2, player);
    int rc = sqlite3_step(m_replay);
    if (rc == SQLITE_DONE) return std::string();
    if (rc != SQLITE_ROW) {
        logError(m_db, "replay");
        return std::nullopt;
    }
    const char* p = static_cast<const char*>(sqlite3_column_blob(m_replay, 0));
    return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(m_replay, 0)));
}

std::optional<uint64_t> SqliteRankStore::changeMark() {
    // data_version of one connection moves whenever any other connection commits (our writer
    // included), so the marks come from a connection of their own.
    std::lock_guard<std::mutex> lock(m_markMutex);
    std::optional<uint64_t> out;
    {
        Reset r{m_mark};
        if (sqlite3_step(m_mark) == SQLITE_ROW) out = static_cast<uint64_t>(sqlite3_column_int64(m_mark, 0));
    }
    if (!out) logError(m_markDb, "data_version");
    return out;
}

}  // namespace mossbell::server
