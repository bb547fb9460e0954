#pragma once
// Every player's standing of every game, in memory, ordered as the rankings are: higher score
// first and, for equal scores, the earlier `seq`. Ranks come in logarithmic time from an
// order-statistic tree. The store stays the source of truth: it loads the index at start and
// feeds it each committed change. Safe to use from any number of threads at once.
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace mossbell::server {

class RankIndex {
public:
    struct Standing {
        std::string player;
        int64_t score;
        int64_t seq;
    };

    RankIndex();
    ~RankIndex();

    // Records that `player` of `game` stands at (`score`, `seq`). A player's seq only grows, so
    // a change older than the one already held is ignored: changes may come in any order and
    // more than once (a reload over a live index, a change seen both locally and in a feed).
    void apply(const std::string& game, const std::string& player, int64_t score, int64_t seq);
    // apply() for many standings of one game at once, as a store loads them: much faster into
    // an empty game (the tree is built in order, beside the table of players).
    void load(const std::string& game, std::vector<Standing> rows);
    // The player's 1-based rank, or 0 when the index does not hold the player.
    int64_t rank(const std::string& game, const std::string& player) const;
    // Players held for `game`, or for every game.
    size_t size(const std::string& game) const;
    size_t size() const;

private:
    struct Game;
    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::string, std::unique_ptr<Game>> m_games;
};

}  // namespace mossbell::server
