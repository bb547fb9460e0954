#include "server/rank/PgRankStore.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include <libpq-fe.h>

#include "server/common/Log.h"

namespace mossbell::server {

namespace {

using Clock = std::chrono::steady_clock;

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
    // A post in one round trip that also tells every process what changed, in commit order:
    // "token score seq game-bytes game player". Every post sends one, changed or not, so that
    // its sender can wait for it; the token names it.
    {2,
     "CREATE SEQUENCE rank_token_seq;"
     "CREATE FUNCTION rank_post(g TEXT, p TEXT, s INTEGER, OUT best INTEGER, OUT best_seq BIGINT,"
     "                          OUT improved BOOLEAN, OUT token BIGINT) LANGUAGE plpgsql AS $$ "
     "BEGIN "
     "  LOOP "
     "    SELECT r.score, r.seq INTO best, best_seq FROM rank_scores r "
     "      WHERE r.game = g AND r.player = p FOR UPDATE; "
     "    IF FOUND THEN "
     "      improved := s > best; "
     "      IF improved THEN "
     "        best := s; "
     "        best_seq := nextval('rank_seq'); "
     "        UPDATE rank_scores SET score = s, seq = best_seq, updated_at = now() "
     "          WHERE game = g AND player = p; "
     "      END IF; "
     "      EXIT; "
     "    END IF; "
     "    INSERT INTO rank_scores (game, player, score, seq) VALUES (g, p, s, nextval('rank_seq')) "
     "      ON CONFLICT (game, player) DO NOTHING RETURNING score, seq INTO best, best_seq; "
     "    IF FOUND THEN "
     "      improved := true; "
     "      EXIT; "
     "    END IF; "
     "  END LOOP; "
     "  token := nextval('rank_token_seq'); "
     "  PERFORM pg_notify('rank_changes', token || ' ' || best || ' ' || best_seq || ' ' || "
     "                    octet_length(g) || ' ' || g || p); "
     "END $$;"},
    // Who owns a name (a hash of their player key), and the replay of each verified best.
    {3,
     "CREATE TABLE rank_owners ("
     "  game TEXT NOT NULL,"
     "  player TEXT NOT NULL,"
     "  key_hash TEXT NOT NULL,"
     "  bound_at TIMESTAMPTZ NOT NULL DEFAULT now(),"
     "  PRIMARY KEY (game, player));"
     "CREATE TABLE rank_replays ("
     "  game TEXT NOT NULL,"
     "  player TEXT NOT NULL,"
     "  score INTEGER NOT NULL,"
     "  replay BYTEA NOT NULL,"
     "  PRIMARY KEY (game, player));"},
};

// Every statement the store runs, prepared on each connection.
struct Statement {
    const char* name;
    const char* sql;
    int params;
};
const Statement STATEMENTS[] = {
    {"post", "SELECT best, best_seq, improved, token FROM rank_post($1, $2, $3::integer)", 3},
    {"top",
     "SELECT s.player, s.score, EXISTS (SELECT 1 FROM rank_replays r WHERE r.game = s.game AND "
     "r.player = s.player AND r.score = s.score) FROM rank_scores s WHERE s.game = $1 "
     "ORDER BY s.score DESC, s.seq ASC LIMIT $2::integer",
     2},
    // One statement: two processes binding one name at once both read the one owner it got.
    {"bind",
     "INSERT INTO rank_owners (game, player, key_hash) VALUES ($1, $2, $3) "
     "ON CONFLICT (game, player) DO UPDATE SET key_hash = rank_owners.key_hash RETURNING key_hash",
     3},
    {"keep",
     "INSERT INTO rank_replays (game, player, score, replay) VALUES ($1, $2, $3::integer, $4::bytea) "
     "ON CONFLICT (game, player) DO UPDATE SET score = excluded.score, replay = excluded.replay "
     "WHERE excluded.score > rank_replays.score",
     4},
    {"replay",
     "SELECT r.replay FROM rank_replays r JOIN rank_scores s ON s.game = r.game AND s.player = r.player "
     "WHERE r.game = $1 AND r.player = $2 AND r.score = s.score",
     2},
    {"mark", "SELECT last_value FROM rank_seq", 0},
};

// Owns a PGresult.
struct Result {
    PGresult* r;
    explicit Result(PGresult* res) : r(res) {}
    Result(Result&& o) noexcept : r(o.r) { o.r = nullptr; }
    Result& operator=(Result&& o) noexcept {
        std::swap(r, o.r);
        return *this;
    }
    Result(const Result&) = delete;
    ~Result() { PQclear(r); }
    bool ok(ExecStatusType want) const { return r && PQresultStatus(r) == want; }
};

// Server notices ("relation already exists, skipping") are not worth a log line.
void dropNotice(void*, const char*) {}

// libpq messages end in a newline and may span lines; "a\nb\n" becomes "a b", which fits one log
// line.
std::string oneLine(const char* msg) {
    std::string s = msg ? msg : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

// A line that may come once per failed call (an outage).
void logThrottled(const std::string& line) {
    static ThrottledLog log;
    log.line("rank store (postgresql): " + line);
}

// Waits until `c` can be read or `until` passes; false on timeout or a poll error.
bool waitReadable(PGconn* c, Clock::time_point until) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{PQsocket(c), POLLIN, 0};
        int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// The result of a query sent on `c`, read within the query timeout. A database that does not
// answer in time leaves the connection mid-query: it is closed (PQstatus then reports it bad)
// and revived on its next use.
Result awaitResult(PGconn* c, bool sent) {
    if (!sent) return Result(nullptr);
    auto until = Clock::now() + std::chrono::seconds(PgRankStore::QUERY_TIMEOUT_SECONDS);
    while (PQflush(c) == 1)
        if (!waitReadable(c, until)) break;
    PGresult* last = nullptr;
    for (;;) {
        while (PQisBusy(c)) {
            if (!waitReadable(c, until) || !PQconsumeInput(c)) {
                PQclear(last);
                logThrottled("the database did not answer within " +
                             std::to_string(PgRankStore::QUERY_TIMEOUT_SECONDS) +
                             "s; dropping the connection");
                // Shutting the socket down makes libpq see the connection as lost.
                ::shutdown(PQsocket(c), SHUT_RDWR);
                PQconsumeInput(c);
                return Result(nullptr);
            }
        }
        PGresult* r = PQgetResult(c);
        if (!r) break;
        PQclear(last);
        last = r;
    }
    return Result(last);
}

Result execPrepared(PGconn* c, const char* name, int n, const char* const* params, const int* lengths) {
    return awaitResult(c, PQsendQueryPrepared(c, name, n, params, lengths, nullptr, 0) == 1);
}

// The same with some parameters, and every result column, in binary.
Result execPreparedBinary(PGconn* c, const char* name, int n, const char* const* params, const int* lengths,
                          const int* formats) {
    return awaitResult(c, PQsendQueryPrepared(c, name, n, params, lengths, formats, 1) == 1);
}

Result execText(PGconn* c, const char* sql) { return awaitResult(c, PQsendQuery(c, sql) == 1); }

// Prepares every statement on `c`; false, naming the statement in `error`, when one fails.
bool prepareAll(PGconn* c, std::string& error) {
    for (const Statement& s : STATEMENTS) {
        Result r = awaitResult(c, PQsendPrepare(c, s.name, s.sql, s.params, nullptr) == 1);
        if (!r.ok(PGRES_COMMAND_OK)) {
            error = std::string("cannot prepare ") + s.name + ": " + oneLine(PQerrorMessage(c));
            return false;
        }
    }
    return true;
}

// Brings the schema up to date in a single transaction, so a failed step leaves the database as it
// was. A process that waited for the lock then reads the version its predecessor committed and
// skips those steps.
bool migrate(PGconn* c, std::string& error) {
    auto run = [&](const char* sql) {
        Result r(PQexec(c, sql));
        // Both statuses count as success because the lock is taken with a SELECT, which returns
        // rows, while the other statements return none.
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
        // coalesce guarantees one row with a number, 0 for a new database, so no row check is
        // needed.
        current = std::atoi(PQgetvalue(r.r, 0, 0));
    }
    for (const Migration& m : MIGRATIONS) {
        if (m.version <= current) continue;
        std::string bump = "INSERT INTO schema_version (version) VALUES (" + std::to_string(m.version) + ")";
        // PQexec stops at the first failing statement and returns that result, so one check covers
        // all of m.sql.
        if (!run(m.sql) || !run(bump.c_str())) {
            error = "migration to schema " + std::to_string(m.version) + " failed: " + error;
            run("ROLLBACK");
            return false;
        }
        logf("rank store (postgresql): schema migrated to version %d", m.version);
    }
    return run("COMMIT");
}

// Opens a connection with our timeouts; settings in `url` override them.
PGconn* openConnection(const std::string& url) {
    const char* keys[] = {"connect_timeout",  "keepalives", "keepalives_idle", "keepalives_interval",
                          "keepalives_count", "options",    "dbname",          nullptr};
    std::string options =
        "-c statement_timeout=" + std::to_string((PgRankStore::QUERY_TIMEOUT_SECONDS - 1) * 1000);
    const char* values[] = {"5", "1", "10", "5", "3", options.c_str(), url.c_str(), nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 1);
    if (c) PQsetNoticeProcessor(c, dropNotice, nullptr);
    return c;
}

constexpr size_t SEEN_TOKENS = 65536;
// A post waits this long at most for its change to come back through the feed.
constexpr auto FEED_WAIT = std::chrono::seconds(2);

}  // namespace

std::unique_ptr<PgRankStore> PgRankStore::open(const std::string& url, int connections, std::string& error) {
    std::unique_ptr<PgRankStore> store(new PgRankStore());
    store->m_url = url;
    if (connections < 1) connections = 1;
    {
        // Migrate before preparing: the statements name the tables.
        PGconn* first = openConnection(url);
        if (PQstatus(first) != CONNECTION_OK) {
            error = "cannot connect to the database: " + oneLine(PQerrorMessage(first));
            PQfinish(first);
            return nullptr;
        }
        bool ok = migrate(first, error);
        PQfinish(first);
        if (!ok) return nullptr;
    }
    for (int i = 0; i <= connections; ++i) {
        PGconn* c = store->connect(error);
        if (!c) return nullptr;
        if (i == connections) {
            store->m_ping.conn = c;
            break;
        }
        store->m_all.push_back(std::make_unique<Slot>(Slot{c}));
        store->m_free.push_back(store->m_all.back().get());
    }
    // The first load happens here, so that a store that opens ranks from the whole table; the
    // feed thread goes on listening on the same connection.
    PGconn* feed = openConnection(url);
    auto loadStart = Clock::now();
    if (PQstatus(feed) != CONNECTION_OK || !store->listenAndLoad(feed)) {
        error = "cannot load the rankings: " + oneLine(PQerrorMessage(feed));
        PQfinish(feed);
        return nullptr;
    }
    logf("rank store (postgresql): %zu players ranked in %.2fs", store->m_index.size(),
         std::chrono::duration<double>(Clock::now() - loadStart).count());
    store->m_feedUp = true;
    PgRankStore* self = store.get();
    store->m_feedThread = std::thread([self, feed] { self->feed(feed); });
    return store;
}

PgRankStore::~PgRankStore() {
    m_stop = true;
    if (m_feedThread.joinable()) m_feedThread.join();
    for (auto& s : m_all) PQfinish(s->conn);
    PQfinish(m_ping.conn);
}

PGconn* PgRankStore::connect(std::string& error) {
    PGconn* c = openConnection(m_url);
    if (PQstatus(c) != CONNECTION_OK) {
        error = "cannot connect to the database: " + oneLine(PQerrorMessage(c));
        PQfinish(c);
        return nullptr;
    }
    if (!prepareAll(c, error)) {
        PQfinish(c);
        return nullptr;
    }
    return c;
}

PgRankStore::Slot* PgRankStore::acquire() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [&] { return !m_free.empty(); });
    Slot* s = m_free.back();
    m_free.pop_back();
    lock.unlock();
    if ((!s->conn || PQstatus(s->conn) != CONNECTION_OK) && !revive(s)) {
        release(s);
        return nullptr;
    }
    return s;
}

bool PgRankStore::revive(Slot* s) {
    // A new connection rather than PQreset: a connection dropped mid-query is in no state to be
    // reused, and a reset one would have lost its prepared statements anyway.
    if (s->conn) PQfinish(s->conn);
    std::string error;
    s->conn = connect(error);
    if (!s->conn) {
        logThrottled("reconnect failed: " + error);
        return false;
    }
    logf("rank store (postgresql): reconnected");
    return true;
}

void PgRankStore::release(Slot* s) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(s);
    }
    m_cv.notify_one();
}

template <class Op>
auto PgRankStore::withConnection(Op op) -> decltype(op(nullptr)) {
    Slot* s = acquire();
    if (!s) return std::nullopt;
    auto out = op(s->conn);
    // Only a lost connection is worth a second try on the same, revived, connection: any other
    // connection of the pool may have been lost with it.
    if (!out && PQstatus(s->conn) != CONNECTION_OK && revive(s)) out = op(s->conn);
    release(s);
    return out;
}

std::optional<PostResult> PgRankStore::postScore(const std::string& game, const std::string& player,
                                                 int64_t score) {
    std::string scoreText = std::to_string(score);
    const char* params[] = {game.c_str(), player.c_str(), scoreText.c_str()};
    const int lengths[] = {static_cast<int>(game.size()), static_cast<int>(player.size()),
                           static_cast<int>(scoreText.size())};
    uint64_t reloads;
    {
        std::lock_guard<std::mutex> lock(m_feedMutex);
        reloads = m_reloadsStarted;
    }
    int64_t seq = 0, token = 0;
    // Repeating the post is harmless: a best score is only ever raised, so a second try sets
    // the same one.
    auto posted = withConnection([&](PGconn* c) -> std::optional<PostResult> {
        Result r = execPrepared(c, "post", 3, params, lengths);
        if (!r.ok(PGRES_TUPLES_OK) || PQntuples(r.r) != 1) {
            logThrottled("post: " + oneLine(PQerrorMessage(c)));
            return std::nullopt;
        }
        PostResult out;
        out.best = std::strtoll(PQgetvalue(r.r, 0, 0), nullptr, 10);
        seq = std::strtoll(PQgetvalue(r.r, 0, 1), nullptr, 10);
        out.improved = PQgetvalue(r.r, 0, 2)[0] == 't';
        token = std::strtoll(PQgetvalue(r.r, 0, 3), nullptr, 10);
        return out;
    });
    if (!posted) return std::nullopt;
    if (!waitForFeed(token, reloads)) {
        // The feed is down or behind: rank from what this process knows, with this post in.
        m_index.apply(game, player, posted->best, seq);
    }
    posted->rank = m_index.rank(game, player);
    if (posted->rank == 0) {
        m_index.apply(game, player, posted->best, seq);
        posted->rank = m_index.rank(game, player);
    }
    return posted;
}

bool PgRankStore::waitForFeed(int64_t token, uint64_t reloadsBefore) {
    std::unique_lock<std::mutex> lock(m_feedMutex);
    return m_feedCv.wait_for(lock, FEED_WAIT, [&] {
        return !m_feedUp || m_seen.count(token) > 0 || m_reloadsDone > reloadsBefore;
    }) && (m_seen.count(token) > 0 || m_reloadsDone > reloadsBefore);
}

bool PgRankStore::listenAndLoad(PGconn* c) {
    {
        std::lock_guard<std::mutex> lock(m_feedMutex);
        ++m_reloadsStarted;
    }
    // Listening first: whatever commits after the LISTEN comes through the feed, whatever
    // committed before it is in the rows read next, and applying a change twice is harmless.
    Result listen = execText(c, "LISTEN rank_changes");
    if (!listen.ok(PGRES_COMMAND_OK)) return false;
    Result rows = execText(c, "SELECT game, player, score, seq FROM rank_scores");
    if (!rows.ok(PGRES_TUPLES_OK)) return false;
    int n = PQntuples(rows.r);
    std::unordered_map<std::string, std::vector<RankIndex::Standing>> games;
    for (int i = 0; i < n; ++i)
        games[std::string(PQgetvalue(rows.r, i, 0), static_cast<size_t>(PQgetlength(rows.r, i, 0)))]
            .push_back(RankIndex::Standing{
                std::string(PQgetvalue(rows.r, i, 1), static_cast<size_t>(PQgetlength(rows.r, i, 1))),
                std::strtoll(PQgetvalue(rows.r, i, 2), nullptr, 10),
                std::strtoll(PQgetvalue(rows.r, i, 3), nullptr, 10)});
    rows = Result(nullptr);
    for (auto& [game, standings] : games) m_index.load(game, std::move(standings));
    {
        std::lock_guard<std::mutex> lock(m_feedMutex);
        m_reloadsDone = m_reloadsStarted;
    }
    m_feedCv.notify_all();
    return true;
}

void PgRankStore::onChange(const char* payload) {
    // "token score seq game-bytes game player"
    char* end = nullptr;
    long long token = std::strtoll(payload, &end, 10);
    long long score = std::strtoll(end, &end, 10);
    long long seq = std::strtoll(end, &end, 10);
    long long gameBytes = std::strtoll(end, &end, 10);
    if (!end || *end != ' ' || gameBytes < 0 || static_cast<size_t>(gameBytes) > std::strlen(end + 1)) {
        logThrottled("change feed: a notice that does not parse: " + logSafe(payload));
        return;
    }
    const char* game = end + 1;
    m_index.apply(std::string(game, static_cast<size_t>(gameBytes)), std::string(game + gameBytes), score,
                  seq);
    {
        std::lock_guard<std::mutex> lock(m_feedMutex);
        if (m_seen.insert(token).second) m_seenOrder.push_back(token);
        while (m_seenOrder.size() > SEEN_TOKENS) {
            m_seen.erase(m_seenOrder.front());
            m_seenOrder.pop_front();
        }
    }
    m_feedCv.notify_all();
}

void PgRankStore::feed(PGconn* listening) {
    PGconn* c = listening;
    auto down = [&](const std::string& why) {
        logThrottled("change feed: " + why);
        if (c) PQfinish(c);
        c = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_feedMutex);
            m_feedUp = false;
        }
        m_feedCv.notify_all();
    };
    while (!m_stop) {
        if (!c) {
            c = openConnection(m_url);
            if (PQstatus(c) != CONNECTION_OK || !listenAndLoad(c)) {
                down("cannot listen: " + oneLine(PQerrorMessage(c)));
                for (int i = 0; i < 10 && !m_stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(m_feedMutex);
                m_feedUp = true;
            }
            m_feedCv.notify_all();
        }
        pollfd p{PQsocket(c), POLLIN, 0};
        int n = ::poll(&p, 1, 100);
        if (n < 0 && errno != EINTR) {
            down("poll failed");
            continue;
        }
        if (n > 0 && !PQconsumeInput(c)) {
            down("connection lost: " + oneLine(PQerrorMessage(c)));
            continue;
        }
        while (PGnotify* note = PQnotifies(c)) {
            onChange(note->extra);
            PQfreemem(note);
        }
        if (PQstatus(c) != CONNECTION_OK) down("connection lost");
    }
    if (c) PQfinish(c);
}

std::optional<std::vector<RankEntry>> PgRankStore::top(const std::string& game, int limit) {
    std::string limitText = std::to_string(limit);
    const char* params[] = {game.c_str(), limitText.c_str()};
    return withConnection([&](PGconn* c) -> std::optional<std::vector<RankEntry>> {
        Result r = execPrepared(c, "top", 2, params, nullptr);
        if (!r.ok(PGRES_TUPLES_OK)) {
            logThrottled("top: " + oneLine(PQerrorMessage(c)));
            return std::nullopt;
        }
        std::vector<RankEntry> out;
        int n = PQntuples(r.r);
        out.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            out.push_back(
                RankEntry{std::string(PQgetvalue(r.r, i, 0), static_cast<size_t>(PQgetlength(r.r, i, 0))),
                          std::strtoll(PQgetvalue(r.r, i, 1), nullptr, 10), PQgetvalue(r.r, i, 2)[0] == 't'});
        return out;
    });
}

std::optional<bool> PgRankStore::bindOwner(const std::string& game, const std::string& player,
                                           const std::string& keyHash) {
    const char* params[] = {game.c_str(), player.c_str(), keyHash.c_str()};
    const int lengths[] = {static_cast<int>(game.size()), static_cast<int>(player.size()),
                           static_cast<int>(keyHash.size())};
    return withConnection([&](PGconn* c) -> std::optional<bool> {
        Result r = execPrepared(c, "bind", 3, params, lengths);
        if (!r.ok(PGRES_TUPLES_OK) || PQntuples(r.r) != 1) {
            logThrottled("bind: " + oneLine(PQerrorMessage(c)));
            return std::nullopt;
        }
        return std::string(PQgetvalue(r.r, 0, 0), static_cast<size_t>(PQgetlength(r.r, 0, 0))) == keyHash;
    });
}

bool PgRankStore::keepReplay(const std::string& game, const std::string& player, int64_t score,
                             const std::string& replay) {
    std::string scoreText = std::to_string(score);
    const char* params[] = {game.c_str(), player.c_str(), scoreText.c_str(), replay.data()};
    const int lengths[] = {static_cast<int>(game.size()), static_cast<int>(player.size()),
                           static_cast<int>(scoreText.size()), static_cast<int>(replay.size())};
    const int formats[] = {0, 0, 0, 1};
    auto kept = withConnection([&](PGconn* c) -> std::optional<bool> {
        Result r = awaitResult(c, PQsendQueryPrepared(c, "keep", 4, params, lengths, formats, 0) == 1);
        if (!r.ok(PGRES_COMMAND_OK)) {
            logThrottled("keep replay: " + oneLine(PQerrorMessage(c)));
            return std::nullopt;
        }
        return true;
    });
    return kept.has_value();
}

std::optional<std::string> PgRankStore::replayOf(const std::string& game, const std::string& player) {
    const char* params[] = {game.c_str(), player.c_str()};
    const int lengths[] = {static_cast<int>(game.size()), static_cast<int>(player.size())};
    const int formats[] = {0, 0};
    return withConnection([&](PGconn* c) -> std::optional<std::string> {
        Result r = execPreparedBinary(c, "replay", 2, params, lengths, formats);
        if (!r.ok(PGRES_TUPLES_OK)) {
            logThrottled("replay: " + oneLine(PQerrorMessage(c)));
            return std::nullopt;
        }
        if (PQntuples(r.r) == 0) return std::string();
        return std::string(PQgetvalue(r.r, 0, 0), static_cast<size_t>(PQgetlength(r.r, 0, 0)));
    });
}

std::optional<uint64_t> PgRankStore::changeMark() {
    return withConnection([&](PGconn* c) -> std::optional<uint64_t> {
        Result r = execPrepared(c, "mark", 0, nullptr, nullptr);
        if (!r.ok(PGRES_TUPLES_OK) || PQntuples(r.r) != 1) {
            logThrottled("mark: " + oneLine(PQerrorMessage(c)));
            return std::nullopt;
        }
        return std::strtoull(PQgetvalue(r.r, 0, 0), nullptr, 10);
    });
}

bool PgRankStore::ping(bool write) {
    // A connection of its own, so that a pool busy with slow calls does not make the store
    // look down, while a database that does not answer does.
    std::lock_guard<std::mutex> lock(m_pingMutex);
    if ((!m_ping.conn || PQstatus(m_ping.conn) != CONNECTION_OK) && !revive(&m_ping)) return false;
    PGconn* c = m_ping.conn;
    if (write) {
        // A post of no game, which no request can name, rolled back: it proves that posts work
        // again (its notice goes nowhere, as a rolled-back one is never sent).
        bool ok = execText(c, "BEGIN").ok(PGRES_COMMAND_OK) &&
                  execText(c, "SELECT * FROM rank_post('', '', 0)").ok(PGRES_TUPLES_OK);
        std::string why = oneLine(PQerrorMessage(c));
        if (PQstatus(c) == CONNECTION_OK) execText(c, "ROLLBACK");
        if (ok) return true;
        logThrottled("write check: " + why);
        return false;
    }
    Result r = execPrepared(c, "mark", 0, nullptr, nullptr);
    if (r.ok(PGRES_TUPLES_OK)) return true;
    logThrottled("ping: " + oneLine(PQerrorMessage(c)));
    return false;
}

}  // namespace mossbell::server
