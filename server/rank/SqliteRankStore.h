#pragma once
// The embedded store: one SQLite database in write-ahead-log mode. Posts take turns on one
// writing connection, which holds the write lock only for the upserts; posts handed over
// together share one transaction and one commit. Ranks come from the in-memory index, lists
// from a small pool of reading connections, which the log lets run alongside the writer. The
// log is copied into the database (a checkpoint, with its syncs) by a thread of its own, so a
// post never waits for a disk sync. Other processes may share the file: a post that finds
// changes it has not seen adds them to its index first. An acknowledged post has been
// committed, so killing the process loses nothing that was answered. A damaged file is refused
// at open.
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "server/rank/RankIndex.h"
#include "server/rank/RankStore.h"

namespace mossbell::server {

class SqliteRankStore : public RankStore {
public:
    // Opens (creating and migrating) the database at `path` with `readers` reading connections
    // (at least one); null with `error` on failure.
    static std::unique_ptr<SqliteRankStore> open(const std::string& path, std::string& error,
                                                 int readers = 4);
    ~SqliteRankStore() override;

    const char* kind() const override { return "sqlite"; }
    std::optional<PostResult> postScore(const std::string& game, const std::string& player,
                                        int64_t score) override;
    void postScores(const std::vector<ScorePost>& posts,
                    std::vector<std::optional<PostResult>>& results) override;
    bool groupsPosts() const override { return true; }
    std::optional<std::vector<RankEntry>> top(const std::string& game, int limit) override;
    std::optional<bool> bindOwner(const std::string& game, const std::string& player,
                                  const std::string& keyHash) override;
    bool keepReplay(const std::string& game, const std::string& player, int64_t score,
                    const std::string& replay) override;
    std::optional<std::string> replayOf(const std::string& game, const std::string& player) override;
    std::optional<uint64_t> changeMark() override;
    bool ping(bool write) override;

    // The file name inside a data directory.
    static constexpr const char* FILE_NAME = "rank.sqlite3";
    // How long a statement waits for another process's lock before it fails.
    static constexpr int BUSY_TIMEOUT_MS = 5000;
    // The log is checkpointed once this many pages (4 KiB each) wait in it, as SQLite would.
    static constexpr int CHECKPOINT_PAGES = 1000;

private:
    struct Reader {
        sqlite3* db = nullptr;
        sqlite3_stmt* top = nullptr;
    };

    SqliteRankStore() = default;
    bool migrate(std::string& error);
    bool prepareWriter(std::string& error);
    bool openReader(const std::string& path, std::string& error);
    bool exec(const char* sql);
    bool quickCheck(const std::string& path, std::string& error);
    bool loadIndex(std::string& error);
    // Posts `n` posts in one transaction, answering each in `out`; under the write mutex. False
    // when it rolled back, with `retry` set when a post's own statement failed (so that the
    // others may still go in one by one) rather than the store as a whole.
    bool commitGroup(const ScorePost* posts, size_t n, std::optional<PostResult>* out, bool& retry);
    // The checkpointing thread, woken by the writer's commits.
    static int onCommit(void* self, sqlite3* db, const char* name, int pages);
    void checkpoints();
    // Syncs the log file's pages to the disk, as a checkpoint would.
    void syncLog();
    // Adds every row of `rows` (m_since or m_all) with a seq past m_seenSeq to the index; under
    // the write mutex.
    bool catchUp(sqlite3_stmt* rows);
    void logError(sqlite3* db, const char* what);
    Reader* acquire();
    void release(Reader* r);

    std::mutex m_writeMutex;  // guards the writer and its statements
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    sqlite3_stmt* m_rollback = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_setSeq = nullptr;
    sqlite3_stmt* m_mine = nullptr;
    sqlite3_stmt* m_counter = nullptr;
    sqlite3_stmt* m_since = nullptr;
    sqlite3_stmt* m_all = nullptr;
    sqlite3_stmt* m_touch = nullptr;
    sqlite3_stmt* m_bind = nullptr;
    sqlite3_stmt* m_keep = nullptr;
    sqlite3_stmt* m_replay = nullptr;
    int64_t m_seenSeq = 0;             // the last seq the index holds; under m_writeMutex
    std::vector<int64_t> m_groupSeqs;  // the seq of each post of a group; under m_writeMutex
    RankIndex m_index;

    std::mutex m_readMutex;  // guards m_free
    std::condition_variable m_readCv;
    std::vector<Reader> m_readers;
    std::vector<Reader*> m_free;

    std::mutex m_markMutex;  // guards the change-mark connection
    sqlite3* m_markDb = nullptr;
    sqlite3_stmt* m_mark = nullptr;

    std::string m_path;
    sqlite3* m_checkpointDb = nullptr;  // used by the checkpointing thread only
    int m_logFd = -1;                   // the log file, read-only, for syncLog(); likewise
    std::thread m_checkpointer;
    std::mutex m_checkpointMutex;  // guards the fields below
    std::condition_variable m_checkpointCv;
    bool m_checkpointStop = false;
    int m_logPages = 0;     // pages in the log after the writer's last commit
    int m_copiedPages = 0;  // of those, the pages the last checkpoint copied
};

}  // namespace mossbell::server
