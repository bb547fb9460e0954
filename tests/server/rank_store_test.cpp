// Both rank stores against one suite: order, ties, best scores, persistence and concurrency.
#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "StoreFixture.h"

using mossbell::server::PostResult;
using mossbell::server::RankEntry;

namespace {

// Drops the scores so that a ranking can be compared as a plain list of names, best first.
std::vector<std::string> names(const std::vector<RankEntry>& e) {
    std::vector<std::string> out;
    for (const auto& x : e) out.push_back(x.player);
    return out;
}

}  // namespace

class RankStoreTest : public StoreTest {
protected:
    // A failed call is recorded as a test failure and replaced by a default result, so the test
    // goes on without reading an empty value.
    PostResult post(const std::string& player, int64_t score, const std::string& game = "mossbell") {
        auto r = m_store->postScore(game, player, score);
        EXPECT_TRUE(r.has_value());
        return r.value_or(PostResult{});
    }
    std::vector<RankEntry> top(int limit = 200, const std::string& game = "mossbell") {
        auto t = m_store->top(game, limit);
        EXPECT_TRUE(t.has_value());
        return t.value_or(std::vector<RankEntry>{});
    }
};

TEST_P(RankStoreTest, OrdersByScoreAndEqualScoresByWhoReachedThemFirst) {
    EXPECT_EQ(post("ann", 100).rank, 1);
    EXPECT_EQ(post("bob", 200).rank, 1);
    EXPECT_EQ(post("cid", 100).rank, 3);  // equal to ann, but later
    EXPECT_EQ(post("dee", 300).rank, 1);
    EXPECT_EQ(names(top()), (std::vector<std::string>{"dee", "bob", "ann", "cid"}));
    // Reaching a tied score later ranks below, even for an older entry.
    EXPECT_EQ(post("eve", 50).rank, 5);
    // Eve now ties bob at 200 but got there later, so she stands behind dee (300) and bob, and
    // ahead of ann and cid at 100.
    EXPECT_EQ(post("eve", 200).rank, 3);
    EXPECT_EQ(names(top()), (std::vector<std::string>{"dee", "bob", "eve", "ann", "cid"}));
    EXPECT_EQ(names(top(2)), (std::vector<std::string>{"dee", "bob"}));
}

// Only a strictly higher score counts as improved. After a lower post the answer still describes
// the kept score: ann posts 300 and gets back her best of 500 with rank 1.
TEST_P(RankStoreTest, KeepsEachPlayersBestScore) {
    PostResult first = post("ann", 500);
    EXPECT_TRUE(first.improved);
    post("bob", 400);
    PostResult lower = post("ann", 300);
    EXPECT_FALSE(lower.improved);
    EXPECT_EQ(lower.best, 500);
    EXPECT_EQ(lower.rank, 1);
    PostResult same = post("ann", 500);
    EXPECT_FALSE(same.improved);
    PostResult higher = post("bob", 600);
    EXPECT_TRUE(higher.improved);
    EXPECT_EQ(higher.rank, 1);
    auto t = top();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].player, "bob");
    EXPECT_EQ(t[0].score, 600);
    EXPECT_EQ(t[1].score, 500);
}

TEST_P(RankStoreTest, KeepsNamesAndExtremeScoresExactly) {
    // Covers a quote, a backslash and UTF-8 sequences of three and four bytes, which a store could
    // damage through escaping or a narrow character set.
    const std::string odd = "q\"uo\\te \xe7\x86\x8a\xe7\x8c\xab \xf0\x9f\x90\xbc";
    // The largest signed 32-bit value, paired with 0 below to test both ends of the range.
    post(odd, 2147483647);
    post("zero", 0);
    auto t = top();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].player, odd);
    EXPECT_EQ(t[0].score, 2147483647);
    EXPECT_EQ(t[1].player, "zero");
    EXPECT_EQ(t[1].score, 0);
}

// Ann has a separate best in each game. Bob's 5 is second in "other" behind her 99, and neither
// may show up in the "mossbell" list.
TEST_P(RankStoreTest, GamesAreRankedApart) {
    post("ann", 10, "mossbell");
    post("ann", 99, "other");
    EXPECT_EQ(post("bob", 5, "other").rank, 2);
    auto t = top(200, "mossbell");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].score, 10);
}

TEST_P(RankStoreTest, ReopeningKeepsTheRankingsAndTheirOrder) {
    post("ann", 100);
    post("bob", 100);
    // The first store is closed before the second opens, so whatever is read afterwards has come
    // from the saved data.
    m_store.reset();
    m_store = open();  // the schema is already there: opening again must not fail or reset it
    ASSERT_NE(m_store, nullptr) << m_error;
    // Cid ties with both earlier players and must come third. The order in which scores were
    // reached therefore has to be saved too, not just kept in memory.
    EXPECT_EQ(post("cid", 100).rank, 3);
    EXPECT_EQ(names(top()), (std::vector<std::string>{"ann", "bob", "cid"}));
}

TEST_P(RankStoreTest, SecondConnectionSeesTheSameRanksAndMovesTheChangeMark) {
    auto other = open();
    ASSERT_NE(other, nullptr) << m_error;
    // The mark is only compared for being different; the test assumes nothing about its size or
    // direction.
    auto before = m_store->changeMark();
    ASSERT_TRUE(before.has_value());
    other->postScore("mossbell", "ann", 70);
    EXPECT_EQ(post("bob", 80).rank, 1);
    auto after = m_store->changeMark();
    ASSERT_TRUE(after.has_value());
    EXPECT_NE(*before, *after);
    // A post of 1 leaves ann's best at 70, so her rank of 2 shows that this connection sees bob's
    // 80, which was posted through the other one.
    EXPECT_EQ(other->postScore("mossbell", "ann", 1)->rank, 2);
}

// Every player belongs to one thread: thread 2 with p = 3 is "p53" and posts 531 to 534. Scores of
// different players never overlap, so the final order depends on the number alone.
TEST_P(RankStoreTest, ConcurrentPostsLoseNothing) {
    constexpr int THREADS = 8, PLAYERS = 25, ROUNDS = 4;
    std::vector<std::thread> pool;
    std::atomic<int> failures{0};
    for (int t = 0; t < THREADS; ++t)
        pool.emplace_back([&, t] {
            for (int r = 1; r <= ROUNDS; ++r)
                for (int p = 0; p < PLAYERS; ++p) {
                    auto res = m_store->postScore("mossbell", "p" + std::to_string(t * PLAYERS + p),
                                                  (t * PLAYERS + p) * 10 + r);
                    if (!res || res->rank < 1 || res->rank > THREADS * PLAYERS) ++failures;
                }
        });
    for (auto& th : pool) th.join();
    EXPECT_EQ(failures.load(), 0);
    // The default limit of 200 is exactly THREADS * PLAYERS, so raising either constant would cut
    // the list short.
    auto t = top();
    ASSERT_EQ(t.size(), static_cast<size_t>(THREADS * PLAYERS));
    for (size_t i = 0; i < t.size(); ++i) {
        // The highest number ranks first: i = 0 is "p199" with 199 * 10 + 4 = 1994.
        int id = THREADS * PLAYERS - 1 - static_cast<int>(i);
        EXPECT_EQ(t[i].player, "p" + std::to_string(id));
        EXPECT_EQ(t[i].score, id * 10 + ROUNDS);
    }
}

// The rule, counted the slow way: a player's rank is one more than the players with a higher
// best, plus those who reached the same best earlier.
class RankRule {
public:
    PostResult post(const std::string& player, int64_t score) {
        PostResult r;
        auto it = m_best.find(player);
        r.improved = it == m_best.end() || score > it->second.first;
        if (r.improved) m_best[player] = {score, m_next++};
        auto mine = m_best[player];
        r.best = mine.first;
        r.rank = 1;
        for (const auto& [name, e] : m_best)
            if (e.first > mine.first || (e.first == mine.first && e.second < mine.second)) ++r.rank;
        return r;
    }
    const std::map<std::string, std::pair<int64_t, int64_t>>& players() const { return m_best; }

private:
    std::map<std::string, std::pair<int64_t, int64_t>> m_best;  // best, order reached
    int64_t m_next = 0;
};

TEST_P(RankStoreTest, RanksFollowTheRuleThroughOneStoreTwoAndAReload) {
    // Few scores for many players, so that ties, lower posts and raised ties are common.
    auto second = open();
    ASSERT_NE(second, nullptr) << m_error;
    RankRule rule;
    uint32_t lcg = 12345;
    auto next = [&] { return lcg = lcg * 1103515245u + 12345u, (lcg >> 16) & 0x7fff; };
    for (int i = 0; i < 600; ++i) {
        std::string player = "p" + std::to_string(next() % 80);
        int64_t score = (next() % 12) * 5;
        // The first 300 through one store; then alternating, as two processes would.
        auto& store = i >= 300 && i % 2 ? second : m_store;
        auto got = store->postScore("mossbell", player, score);
        ASSERT_TRUE(got.has_value()) << i;
        PostResult want = rule.post(player, score);
        ASSERT_EQ(got->rank, want.rank) << "post " << i << ": " << player << " " << score;
        ASSERT_EQ(got->best, want.best) << i;
        ASSERT_EQ(got->improved, want.improved) << i;
    }
    // A store opened now loads what the others wrote, in the same order.
    second.reset();
    auto fresh = open();
    ASSERT_NE(fresh, nullptr) << m_error;
    for (const auto& [player, best] : rule.players()) {
        auto got = fresh->postScore("mossbell", player, 0);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->rank, rule.post(player, 0).rank) << player;
    }
}

// Posts handed over together (one transaction on SQLite) answer as if posted one by one in
// their order, and a post the database refuses fails alone, wherever it stands in the group.
TEST_P(RankStoreTest, GroupedPostsAnswerAsIfPostedOneByOne) {
    refuseNamesStartingWith("cursed", m_dir + "/" + mossbell::server::SqliteRankStore::FILE_NAME);
    if (HasFatalFailure()) return;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int64_t>> posts;
    };
    const Case cases[] = {
        {"one post", {{"ann", 50}}},
        {"new players, ties and a raised tie", {{"bob", 70}, {"cid", 50}, {"dee", 70}, {"ann", 70}}},
        {"one player raised, lowered and raised again", {{"eve", 10}, {"eve", 80}, {"eve", 20}, {"eve", 85}}},
        {"one refused among many", {{"fay", 60}, {"cursed1", 90}, {"gus", 60}, {"bob", 75}}},
        {"refused first and last", {{"cursed2", 5}, {"hal", 95}, {"ivy", 5}, {"cursed3", 100}}},
        {"every post refused", {{"cursed4", 1}, {"cursed5", 2}}},
        {"a tie with one refused between", {{"jon", 75}, {"cursed6", 75}, {"kim", 75}}},
    };
    RankRule rule;
    for (const Case& c : cases) {
        std::vector<mossbell::server::ScorePost> posts;
        for (const auto& [player, score] : c.posts) posts.push_back({"mossbell", player, score});
        std::vector<std::optional<PostResult>> got;
        m_store->postScores(posts, got);
        ASSERT_EQ(got.size(), posts.size()) << c.what;
        for (size_t i = 0; i < posts.size(); ++i) {
            const std::string& player = posts[i].player;
            bool refused = player.rfind("cursed", 0) == 0;
            EXPECT_EQ(got[i].has_value(), !refused) << c.what << ": " << player;
            if (refused || !got[i]) continue;
            PostResult want = rule.post(player, posts[i].score);
            EXPECT_EQ(got[i]->rank, want.rank) << c.what << ": " << player << " " << posts[i].score;
            EXPECT_EQ(got[i]->best, want.best) << c.what << ": " << player;
            EXPECT_EQ(got[i]->improved, want.improved) << c.what << ": " << player;
        }
    }
    // What was answered is what was stored: a store opened now lists the same order.
    std::vector<std::pair<std::pair<int64_t, int64_t>, std::string>> order;
    for (const auto& [player, e] : rule.players()) order.push_back({{-e.first, e.second}, player});
    std::sort(order.begin(), order.end());
    std::vector<std::string> want;
    for (const auto& o : order) want.push_back(o.second);
    m_store.reset();
    m_store = open();
    ASSERT_NE(m_store, nullptr) << m_error;
    EXPECT_EQ(names(top()), want);
}

INSTANTIATE_FOR_EVERY_STORE(RankStoreTest);

// A database restart ends every session of the pool at once; the next calls reconnect and
// answer as if nothing had happened, rather than failing once per lost connection.
class LostDatabaseSessionTest : public RankStoreTest {};

TEST_P(LostDatabaseSessionTest, EveryCallAnswersOnItsFirstTryAfterTheSessionsEnd) {
    post("ann", 100);
    dropStoreConnections();
    PostResult r = post("bob", 200);
    EXPECT_TRUE(r.improved);
    EXPECT_EQ(r.rank, 1);
    dropStoreConnections();
    EXPECT_EQ(names(top()), (std::vector<std::string>{"bob", "ann"}));
    dropStoreConnections();
    EXPECT_TRUE(m_store->changeMark().has_value());
}

TEST_P(LostDatabaseSessionTest, ConcurrentCallsAllAnswerWhenEveryPooledSessionWasLost) {
    // More callers than pooled connections, so every connection is revived under contention.
    constexpr int THREADS = 8;
    for (int round = 0; round < 3; ++round) {
        dropStoreConnections();
        std::atomic<int> failures{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < THREADS; ++t)
            pool.emplace_back([&, t] {
                if (!m_store->postScore("mossbell", "p" + std::to_string(t), round * 10 + t)) ++failures;
            });
        for (auto& th : pool) th.join();
        EXPECT_EQ(failures.load(), 0) << "round " << round;
    }
    EXPECT_EQ(top().size(), static_cast<size_t>(THREADS));
}

INSTANTIATE_TEST_SUITE_P(Stores, LostDatabaseSessionTest, ::testing::Values("postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });
