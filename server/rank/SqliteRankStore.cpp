#include "server/rank/SqliteRankStore.h"

#include <fcntl.h>
#include <unistd.h>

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
        // A SELECT left unreset after returning a row keeps its read transaction open, and with it
        // an old view of the log. Bindings survive a reset, so they are cleared separately.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

struct StatementSpec {
    sqlite3_stmt** stmt;
    const char* sql;
};

// Writes each handle straight into its owner's field, so statements prepared before a failure are
// still finalised by the store's destructor.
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
    store->m_path = path;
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
    // Checkpoints leave the writer: its commits only tell the checkpointing thread how full the
    // log is (this hook takes the place of SQLite's own checkpoint after a commit).
    if (sqlite3_open_v2(path.c_str(), &store->m_checkpointDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = "cannot open " + path + " for checkpoints: " +
                (store->m_checkpointDb ? sqlite3_errmsg(store->m_checkpointDb) : "out of memory");
        return nullptr;
    }
    sqlite3_exec(store->m_checkpointDb, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_wal_hook(store->m_db, &SqliteRankStore::onCommit, store.get());
    store->m_checkpointer = std::thread([s = store.get()] { s->checkpoints(); });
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
    {
        std::lock_guard<std::mutex> lock(m_checkpointMutex);
        m_checkpointStop = true;
    }
    m_checkpointCv.notify_all();
    if (m_checkpointer.joinable()) m_checkpointer.join();
    if (m_logFd >= 0) ::close(m_logFd);
    sqlite3_close(m_checkpointDb);
    for (Reader& r : m_readers) {
        sqlite3_finalize(r.top);
        sqlite3_close(r.db);
    }
    sqlite3_finalize(m_mark);
    sqlite3_close(m_markDb);
    for (sqlite3_stmt* s : {m_begin, m_commit, m_rollback, m_upsert, m_setSeq, m_mine, m_counter, m_since,
                            m_all, m_touch, m_bind, m_keep, m_replay})
        sqlite3_finalize(s);
    if (m_db) sqlite3_close(m_db);  // the last connection checkpoints the log into the database
}

// Drops the message from sqlite3_exec because callers read sqlite3_errmsg instead. They must do so
// before the next call on m_db, such as a ROLLBACK, replaces it.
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

// Taking the write lock at the start makes processes that open the same new file take turns: the
// second finds version 1 recorded and skips that entry. The statements and their version row
// commit together, so a failed step leaves the schema as it was.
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
    // An empty table has a MAX of NULL, which becomes 0, so a new database runs the migrations
    // from version 1 up.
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
        // A COMMIT that fails as busy leaves the transaction open, so it has to be ended
        // explicitly.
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
             "VALUES (?1, ?2, ?3, ?4) "
             "ON CONFLICT (game, player) DO UPDATE SET score = excluded.score, seq = excluded.seq, "
             "updated_at = excluded.updated_at WHERE excluded.score > rank_scores.score"},
            {&m_setSeq, "UPDATE rank_counter SET seq = ?1 WHERE id = 1"},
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

// Blocks until a reader is free and hands it to the caller alone. Each path out of the caller must
// release() it, or the pool shrinks until acquire() waits forever.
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
    // One reader came back, so one waiter is enough. Notifying after the unlock lets it take the
    // mutex at once.
    m_readCv.notify_one();
}

std::optional<PostResult> SqliteRankStore::postScore(const std::string& game, const std::string& player,
                                                     int64_t score) {
    ScorePost post{game, player, score};
    std::optional<PostResult> out;
    bool retry = false;
    std::lock_guard<std::mutex> lock(m_writeMutex);
    commitGroup(&post, 1, &out, retry);
    return out;
}

void SqliteRankStore::postScores(const std::vector<ScorePost>& posts,
                                 std::vector<std::optional<PostResult>>& results) {
    results.assign(posts.size(), std::nullopt);
    if (posts.empty()) return;
    std::lock_guard<std::mutex> lock(m_writeMutex);
    bool retry = false;
    if (commitGroup(posts.data(), posts.size(), results.data(), retry) || !retry || posts.size() == 1) return;
    // One post's statement failed and took the group's transaction with it: the others go in
    // one by one, and only the failing one is answered with its failure.
    for (size_t i = 0; i < posts.size(); ++i) commitGroup(&posts[i], 1, &results[i], retry);
}

bool SqliteRankStore::commitGroup(const ScorePost* posts, size_t n, std::optional<PostResult>* out,
                                  bool& retry) {
    retry = false;
    if (!stepDone(m_begin)) {
        logError(m_db, "begin");
        return false;
    }
    auto fail = [&](const char* what, bool ownStatement) {
        int code = sqlite3_errcode(m_db);
        logError(m_db, what);
        // A store that waited out its busy timeout would only wait again for each post.
        retry = ownStatement && code != SQLITE_BUSY && code != SQLITE_LOCKED;
        if (!sqlite3_get_autocommit(m_db)) stepDone(m_rollback);
        for (size_t i = 0; i < n; ++i) out[i].reset();
        return false;
    };
    // The write lock is ours: the counter is the last seq any process gave out. One we have not
    // seen means another process posted, and its changes join the index first.
    int64_t counter = -1;
    {
        Reset r{m_counter};
        if (sqlite3_step(m_counter) == SQLITE_ROW) counter = sqlite3_column_int64(m_counter, 0);
    }
    if (counter < 0) return fail("read counter", false);
    if (counter != m_seenSeq && !catchUp(m_since)) return fail("catch up", false);
    int64_t seq = counter;
    m_groupSeqs.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const ScorePost& p = posts[i];
        PostResult result;
        {
            Reset r{m_upsert};
            bindText(m_upsert, 1, p.game);
            bindText(m_upsert, 2, p.player);
            sqlite3_bind_int64(m_upsert, 3, p.score);
            sqlite3_bind_int64(m_upsert, 4, seq + 1);
            if (sqlite3_step(m_upsert) != SQLITE_DONE) return fail("upsert", true);
            result.improved = sqlite3_changes(m_db) > 0;
        }
        if (result.improved) {
            result.best = p.score;
            m_groupSeqs[i] = ++seq;
        } else {
            Reset r{m_mine};
            bindText(m_mine, 1, p.game);
            bindText(m_mine, 2, p.player);
            if (sqlite3_step(m_mine) != SQLITE_ROW) return fail("read entry", true);
            result.best = sqlite3_column_int64(m_mine, 0);
            m_groupSeqs[i] = sqlite3_column_int64(m_mine, 1);
        }
        out[i] = result;
    }
    if (seq != counter) {
        Reset r{m_setSeq};
        sqlite3_bind_int64(m_setSeq, 1, seq);
        if (sqlite3_step(m_setSeq) != SQLITE_DONE) return fail("sequence", false);
    }
    // A commit that fails for the group (a full disk, say) may still take its posts one by one.
    if (!stepDone(m_commit)) return fail("commit", n > 1);
    if (seq != counter) m_seenSeq = seq;
    // Applied after the commit and still under the write lock, in the posts' order, so the
    // index follows the commits: each rank is the one right after its own post.
    for (size_t i = 0; i < n; ++i) {
        m_index.apply(posts[i].game, posts[i].player, out[i]->best, m_groupSeqs[i]);
        out[i]->rank = m_index.rank(posts[i].game, posts[i].player);
    }
    return true;
}

void SqliteRankStore::syncLog() {
    if (m_logFd < 0) m_logFd = ::open((m_path + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
    if (m_logFd >= 0) ::fdatasync(m_logFd);
}

int SqliteRankStore::onCommit(void* self, sqlite3*, const char*, int pages) {
    auto* store = static_cast<SqliteRankStore*>(self);
    bool wake;
    {
        std::lock_guard<std::mutex> lock(store->m_checkpointMutex);
        // A log that started again holds only new pages.
        if (pages < store->m_logPages) store->m_copiedPages = 0;
        store->m_logPages = pages;
        wake = pages - store->m_copiedPages >= CHECKPOINT_PAGES;
    }
    if (wake) store->m_checkpointCv.notify_one();
    return SQLITE_OK;
}

void SqliteRankStore::checkpoints() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_checkpointMutex);
            m_checkpointCv.wait(
                lock, [&] { return m_checkpointStop || m_logPages - m_copiedPages >= CHECKPOINT_PAGES; });
            if (m_checkpointStop) return;
        }
        // Passive: it copies what no reader still needs and never waits for the writer, which
        // goes on committing meanwhile; the syncs of the log and the database, the slow part,
        // happen here.
        int logged = 0, copied = 0;
        int rc =
            sqlite3_wal_checkpoint_v2(m_checkpointDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied);
        if (rc == SQLITE_OK) {
            // The log starts again from its beginning only when a transaction begins with all
            // of it copied, which steady posts never leave time for, and it would grow without
            // end. So posts wait for one more pass, short since it copies only the pages
            // committed during the first and the log is synced beforehand, outside the lock.
            syncLog();
            std::lock_guard<std::mutex> lock(m_writeMutex);
            rc = sqlite3_wal_checkpoint_v2(m_checkpointDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged,
                                           &copied);
        }
        // Busy (another process checkpoints), failing, or held back by a reader: whatever the
        // pass left waits for the next CHECKPOINT_PAGES of commits rather than being retried
        // in a loop.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY) logError(m_checkpointDb, "checkpoint");
        std::lock_guard<std::mutex> lock(m_checkpointMutex);
        if (rc != SQLITE_OK || logged > m_logPages)
            m_copiedPages = rc == SQLITE_OK ? 0 : m_logPages;  // a smaller log is a new one
        else
            m_copiedPages = logged;
    }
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
        sqlite3_bind_int64(m_upsert, 4, 0);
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
