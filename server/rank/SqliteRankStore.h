#pragma once
// The embedded store: one SQLite database in write-ahead-log mode. This process's calls take
// turns on one connection; other processes may share the file; an acknowledged post has been committed, so
// killing the process loses nothing that was answered.
#include <sqlite3.h>

#include <mutex>

#include "server/rank/RankStore.h"

namespace mossbell::server {

class SqliteRankStore : public RankStore {
public:
    // Opens (creating and migrating) the database at `path`; null with `error` on failure.
    static std::unique_ptr<SqliteRankStore> open(const std::string& path, std::string& error);
    ~SqliteRankStore() override;

    const char* kind() const override { return "sqlite"; }
    std::optional<PostResult> postScore(const std::string& game, const std::string& player,
                                        int64_t score) override;
    std::optional<std::vector<RankEntry>> top(const std::string& game, int limit) override;
    std::optional<uint64_t> changeMark() override;

    // The file name inside a data directory.
    static constexpr const char* FILE_NAME = "rank.sqlite3";

private:
    SqliteRankStore() = default;
    bool migrate(std::string& error);
    bool prepare(std::string& error);
    bool exec(const char* sql);
    void logError(const char* what);

    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_bumpSeq = nullptr;
    sqlite3_stmt* m_mine = nullptr;
    sqlite3_stmt* m_above = nullptr;
    sqlite3_stmt* m_tiedBefore = nullptr;
    sqlite3_stmt* m_top = nullptr;
};

}  // namespace mossbell::server
