#pragma once
// Where the rankings live: each player's best score per game, ordered by score (higher
// first) and, for equal scores, by who reached it first. Implementations are safe to call from
// any number of threads at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mossbell::server {

struct Options;

struct RankEntry {
    std::string player;
    int64_t score = 0;
    bool replay = false;  // the replay of this score is kept
};

// One score post: `player` of `game` reached `score`.
struct ScorePost {
    std::string game;
    std::string player;
    int64_t score = 0;
};

struct PostResult {
    int64_t rank = 0;       // 1-based, over every player of the game
    int64_t best = 0;       // the player's stored best after the post
    bool improved = false;  // the post raised (or created) the entry
};

class RankStore {
public:
    virtual ~RankStore() = default;
    // Short name for logs and metrics ("sqlite", "postgresql").
    virtual const char* kind() const = 0;
    // Keeps the better of `score` and the player's stored best; the entry is durable when this
    // returns. Empty on a store failure (logged).
    virtual std::optional<PostResult> postScore(const std::string& game, const std::string& player,
                                                int64_t score) = 0;
    // postScore() for each of `posts`, as if posted one after another in that order; `results`
    // gets one entry each, empty for a post that failed (which fails no other). Every result is
    // durable when this returns. A store that groupsPosts() commits them together.
    virtual void postScores(const std::vector<ScorePost>& posts,
                            std::vector<std::optional<PostResult>>& results);
    // True when postScores() shares one commit among its posts, so that posts arriving together
    // are best handed over together; otherwise they are best posted side by side.
    virtual bool groupsPosts() const { return false; }
    // The first `limit` entries in rank order; empty on a store failure.
    virtual std::optional<std::vector<RankEntry>> top(const std::string& game, int limit) = 0;
    // Binds `player` to the player key whose hash is `keyHash` unless a key holds it already, in
    // one statement of the store's, so that every process sharing it agrees on the owner. True
    // when the name is (now) this key's, false when another key's; empty on a store failure.
    virtual std::optional<bool> bindOwner(const std::string& game, const std::string& player,
                                          const std::string& keyHash) = 0;
    // Keeps `replay` as the replay of `player`'s verified `score`, in place of one of a lower
    // score; false on a store failure.
    virtual bool keepReplay(const std::string& game, const std::string& player, int64_t score,
                            const std::string& replay) = 0;
    // The replay of `player`'s best score, empty when none is kept; no value on a store failure.
    virtual std::optional<std::string> replayOf(const std::string& game, const std::string& player) = 0;
    // A value that changes whenever another connection or process changed the rankings, so that
    // a cached list can be checked cheaply; empty on a store failure.
    virtual std::optional<uint64_t> changeMark() = 0;
    // A cheap round trip to the store, which with `write` also proves that it takes writes;
    // false when it fails (logged).
    virtual bool ping(bool write) = 0;
};

// The store the options ask for: PostgreSQL when a database URL is given, else SQLite in the
// data directory. Null, with `error` set, when it cannot be opened.
std::unique_ptr<RankStore> openRankStore(const Options& options, int connections, std::string& error);

}  // namespace mossbell::server
