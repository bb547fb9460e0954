/*
 * Keeps two structures per game, a hash table from player to key and a tree of the same keys in
 * rank order, and answers a rank by looking up the key in the first and counting what precedes it
 * in the second. Both change together under the exclusive lock, while queries share it. A bulk
 * load fills an empty game directly and otherwise goes through the one-by-one path.
 */
#include "server/rank/RankIndex.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

namespace mossbell::server {

namespace {

struct Key {
    int64_t score;
    int64_t seq;
};

// The rank order: the higher score first, then who reached it first.
struct Before {
    bool operator()(const Key& a, const Key& b) const {
        return a.score != b.score ? a.score > b.score : a.seq < b.seq;
    }
};

using OrderTree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, Before, __gnu_pbds::rb_tree_tag,
                                   __gnu_pbds::tree_order_statistics_node_update>;

}  // namespace

struct RankIndex::Game {
    // Holds a key once and names no player, so two players of a game must not share both score and
    // seq.
    OrderTree order;
    std::unordered_map<std::string, Key> players;
};

// Defined here, where Game is complete, as the map's unique_ptr needs to destroy it.
RankIndex::RankIndex() = default;
RankIndex::~RankIndex() = default;

void RankIndex::apply(const std::string& game, const std::string& player, int64_t score, int64_t seq) {
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    std::unique_ptr<Game>& g = m_games[game];
    if (!g) g = std::make_unique<Game>();
    auto [it, added] = g->players.try_emplace(player, Key{score, seq});
    if (!added) {
        // An equal seq is a repeat and changes nothing; a newer one wins even with a lower score.
        if (it->second.seq >= seq) return;
        // The tree finds its entry by the old key, so this comes before the overwrite.
        g->order.erase(it->second);
        it->second = Key{score, seq};
    }
    g->order.insert(Key{score, seq});
}

void RankIndex::load(const std::string& game, std::vector<Standing> rows) {
    {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        std::unique_ptr<Game>& g = m_games[game];
        if (!g || g->players.empty()) {
            auto built = std::make_unique<Game>();
            // The tree from the keys in rank order on one thread, the table of players on this one.
            std::thread tree([&] {
                std::vector<Key> keys;
                keys.reserve(rows.size());
                for (const Standing& r : rows) keys.push_back(Key{r.score, r.seq});
                std::sort(keys.begin(), keys.end(), Before());
                for (const Key& k : keys) built->order.insert(k);
            });
            built->players.reserve(rows.size());
            for (const Standing& r : rows) built->players.try_emplace(r.player, Key{r.score, r.seq});
            // Both threads only read rows and each fills its own container, so the sizes can be
            // compared only after the join.
            tree.join();
            // Rows of one player twice (which a store's key forbids) would leave the two apart.
            if (built->players.size() == built->order.size()) {
                g = std::move(built);
                return;
            }
        }
    }
    // The lock is released by now: apply() takes it again for each row, and it is not recursive.
    for (const Standing& r : rows) apply(game, r.player, r.score, r.seq);
}

int64_t RankIndex::rank(const std::string& game, const std::string& player) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    auto g = m_games.find(game);
    if (g == m_games.end()) return 0;
    auto p = g->second->players.find(player);
    if (p == g->second->players.end()) return 0;
    // Counts the keys strictly ahead: with (900, 5), (900, 7) and (800, 2), the key (900, 7) has
    // one before it and ranks 2.
    return static_cast<int64_t>(g->second->order.order_of_key(p->second)) + 1;
}

size_t RankIndex::size(const std::string& game) const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    auto g = m_games.find(game);
    return g == m_games.end() ? 0 : g->second->players.size();
}

size_t RankIndex::size() const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    size_t n = 0;
    for (const auto& [name, g] : m_games) n += g->players.size();
    return n;
}

}  // namespace mossbell::server
