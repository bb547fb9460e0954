/*
 * Picks and opens the ranking backend from the options, creating the data directory first when the
 * store is a local file, and supplies the one-at-a-time batch posting that a backend inherits
 * unless it overrides it.
 */
#include "server/rank/RankStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "server/common/Options.h"
#include "server/rank/PgRankStore.h"
#include "server/rank/SqliteRankStore.h"

namespace mossbell::server {

namespace {

// mkdir -p
bool makeDirs(const std::string& dir, std::string& error) {
    std::string path;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from one past the last slash skips a leading one: "/var/data" is tried as
        // "/var", then, at npos, whole.
        pos = dir.find('/', pos + 1);
        path = dir.substr(0, pos);
        if (path.empty()) continue;
        // EEXIST is the normal case for parents, and also covers another process creating the
        // directory first.
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot create " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

void RankStore::postScores(const std::vector<ScorePost>& posts,
                           std::vector<std::optional<PostResult>>& results) {
    results.clear();
    results.reserve(posts.size());
    // A failed post still pushes its empty result, so results[i] stays matched to posts[i].
    for (const ScorePost& p : posts) results.push_back(postScore(p.game, p.player, p.score));
}

std::unique_ptr<RankStore> openRankStore(const Options& options, int connections, std::string& error) {
    // A database URL wins outright: dataDir is then neither created nor used.
    if (!options.databaseUrl.empty()) return PgRankStore::open(options.databaseUrl, connections, error);
    if (!makeDirs(options.dataDir, error)) return nullptr;
    return SqliteRankStore::open(options.dataDir + "/" + SqliteRankStore::FILE_NAME, error, connections);
}

}  // namespace mossbell::server
