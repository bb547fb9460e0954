// The in-memory rank index alone: ranks and ties, and changes that come late, twice or out of
// order (as a change feed and a reload deliver them) ending in the same ranks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "server/rank/RankIndex.h"

using mossbell::server::RankIndex;

namespace {

struct Change {
    const char* player;
    int64_t score;
    int64_t seq;
};

// Each player's rank after `changes`, in the order given.
std::vector<int64_t> ranksAfter(const std::vector<Change>& changes, bool bulk = false) {
    RankIndex index;
    if (bulk) {
        std::vector<RankIndex::Standing> rows;
        for (const Change& c : changes) rows.push_back({c.player, c.score, c.seq});
        index.load("g", rows);
    } else {
        for (const Change& c : changes) index.apply("g", c.player, c.score, c.seq);
    }
    std::vector<int64_t> out;
    for (const char* p : {"ann", "bob", "cid", "dee"}) out.push_back(index.rank("g", p));
    return out;
}

}  // namespace

TEST(RankIndex, RanksByScoreThenBySeq) {
    // dee ties bob's score but reached it later; ann's first entry is replaced by a later one.
    const std::vector<Change> changes = {
        {"ann", 10, 1}, {"bob", 30, 2}, {"cid", 20, 3}, {"dee", 30, 4}, {"ann", 30, 5},
    };
    EXPECT_EQ(ranksAfter(changes), (std::vector<int64_t>{3, 1, 4, 2}));
    RankIndex index;
    EXPECT_EQ(index.rank("g", "nobody"), 0);
    index.apply("g", "ann", 5, 1);
    index.apply("other", "ann", 50, 2);
    EXPECT_EQ(index.rank("g", "ann"), 1);
    EXPECT_EQ(index.size("g"), 1u);
    EXPECT_EQ(index.size(), 2u);
}

TEST(RankIndex, LateRepeatedAndShuffledChangesEndTheSame) {
    std::vector<Change> changes = {
        {"ann", 10, 1}, {"bob", 30, 2}, {"cid", 20, 3}, {"ann", 40, 4}, {"dee", 30, 5}, {"cid", 30, 6},
    };
    const std::vector<int64_t> want = ranksAfter(changes);
    std::vector<Change> twice = changes;
    twice.insert(twice.end(), changes.begin(), changes.end());
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        std::shuffle(twice.begin(), twice.end(), rng);
        ASSERT_EQ(ranksAfter(twice), want) << round;
    }
    // A bulk load of the latest rows ranks alike, and one with stale rows among them too.
    const std::vector<Change> latest = {{"ann", 40, 4}, {"bob", 30, 2}, {"dee", 30, 5}, {"cid", 30, 6}};
    EXPECT_EQ(ranksAfter(latest, true), want);
    EXPECT_EQ(ranksAfter(twice, true), want);
}
