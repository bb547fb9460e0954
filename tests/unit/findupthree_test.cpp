// The match search over a board array: which pieces form groups (edge-connected, any shape, of
// three or more), which are invisible to it, the order of groups and members, the statuses it
// leaves and the shake direction each group shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Board/CFindUpThreeItems.h"
#include "Board/CPanda.h"
#include "bamboo/core/Director.h"

namespace {

using CellSet = std::set<std::pair<int, int>>;

// A board as text, row 0 first: '.' empty, an animal's initial (p m c b r e g) for a resting
// piece, and upper case for a piece in another state given by `status`.
struct Case {
    // Also becomes the test's name through the generator below, so it must be unique and hold only
    // letters and digits.
    const char* name;
    const char* rows[9];
    // Has no effect on a board without upper-case letters.
    CPanda::Status other;         // status of the upper-case pieces
    std::vector<CellSet> groups;  // expected, in result order
};

// The position in the string is the CPanda::Type number, so the letters must stay in the enum's
// order. 'r' and 'R' both give 4; case only decides the status.
int typeOf(char c) {
    const char* initials = "pmcbreg";
    const char* at = std::strchr(initials, std::tolower(c));
    return at ? static_cast<int>(at - initials) : -1;
}

class FindUpThreeTest : public ::testing::TestWithParam<Case> {
protected:
    // No parent node holds the pieces, so the reference taken in build() is what keeps them alive,
    // and it is given back here.
    void TearDown() override {
        for (CPanda* p : m_pieces) p->release();
        bamboo::Director::destroyInstance();
    }
    void build(const char* const rows[9], CPanda::Status other) {
        // The array starts uninitialised and the loop skips empty cells, so they must be nulled
        // first.
        std::fill(m_board, m_board + CGameLayer::CELLS, nullptr);
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 7; ++c) {
                const char ch = rows[r][c];
                if (ch == '.') continue;
                CPanda* p = CPanda::create();
                p->retain();
                m_pieces.push_back(p);
                p->setType(static_cast<CPanda::Type>(typeOf(ch)));
                p->setStatus(std::isupper(static_cast<unsigned char>(ch)) ? other : CPanda::STATUS_NORMAL);
                // Cells are stored row by row, seven to a row: row 8, column 2 is index 58. Row 8
                // is the bottom of the board.
                m_board[r * 7 + c] = p;
            }
    }
    CPanda* m_board[CGameLayer::CELLS];
    std::vector<CPanda*> m_pieces;
};

// A set drops the order of members, so the board cases check only which cells belong together. The
// order has its own test, MembersComeDepthFirstRightUpLeftDown.
CellSet cellsOf(const CPandaGroup& g) {
    CellSet s;
    for (const CPandaMarked& m : g) s.insert({m.m_iRow, m.m_iColumn});
    return s;
}

// Groups are compared by index, so their order matters. In TwoGroupsOfOneType the row of c comes
// between the two columns of m; a scan from row 0 downwards would meet both columns first. In
// AFallingPieceSplitsALine the falling piece leaves two pairs, each below three, while a clearing
// piece still counts and joins a resting neighbour.
const Case kCases[] = {
    {"LShape",
     {".......", ".......", ".......", ".......", ".......", ".......", "p......", "p......", "pp....."},
     CPanda::STATUS_NORMAL,
     {{{6, 0}, {7, 0}, {8, 0}, {8, 1}}}},
    {"ThreeOnlyDiagonally",
     {".......", ".......", ".......", ".......", ".......", ".......", "..p....", ".p.....", "p......"},
     CPanda::STATUS_NORMAL,
     {}},
    {"TwoGroupsOfOneType",
     {".......", ".......", ".......", ".......", ".......", ".......", "m.....m", "m.....m", "mcccc.m"},
     CPanda::STATUS_NORMAL,
     {{{6, 0}, {7, 0}, {8, 0}}, {{8, 1}, {8, 2}, {8, 3}, {8, 4}}, {{6, 6}, {7, 6}, {8, 6}}}},
    {"SnakeOfFifteen",
     {".......", ".......", ".......", "bbbbbb.", ".....b.", ".bbbbb.", ".b.....", ".b.....", "cbc...."},
     CPanda::STATUS_NORMAL,
     {{{3, 0},
       {3, 1},
       {3, 2},
       {3, 3},
       {3, 4},
       {3, 5},
       {4, 5},
       {5, 1},
       {5, 2},
       {5, 3},
       {5, 4},
       {5, 5},
       {6, 1},
       {7, 1},
       {8, 1}}}},
    {"AFallingPieceSplitsALine",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "rrRrr.."},
     CPanda::STATUS_FALL,
     {}},
    {"ADraggedPieceNeverJoins",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", "...E...", "..eee.."},
     CPanda::STATUS_DRAG,
     {{{8, 2}, {8, 3}, {8, 4}}}},
    {"AWaitingGroupIsFoundAgainAndGrows",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "GGGg..."},
     CPanda::STATUS_CLEARING,
     {{{8, 0}, {8, 1}, {8, 2}, {8, 3}}}},
    {"EmptyBoard",
     {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "......."},
     CPanda::STATUS_NORMAL,
     {}},
};

TEST_P(FindUpThreeTest, FindsTheGroupsOfTheBoard) {
    const Case& c = GetParam();
    build(c.rows, c.other);
    std::vector<CPanda::Status> before;
    // The search writes to the pieces, so their statuses are saved beforehand. Empty cells get a
    // placeholder to keep before[i] in step with m_board[i].
    for (CPanda* p : m_board) before.push_back(p ? p->getStatus() : CPanda::STATUS_NORMAL);

    CFindUpThreeItems finder(m_board, 9, 7, 3);
    CPandaGroups* result = finder.getResult();
    ASSERT_NE(result, nullptr);
    // Stops the test on a wrong count, because the loop below indexes the result by the expected
    // groups.
    ASSERT_EQ(result->size(), c.groups.size());
    std::set<const CPanda*> members;
    for (size_t g = 0; g < c.groups.size(); ++g) {
        const CPandaGroup& group = *(*result)[g];
        EXPECT_EQ(cellsOf(group), c.groups[g]) << "group " << g;
        for (const CPandaMarked& m : group) {
            EXPECT_EQ(m.m_pPanda, m_board[m.m_iRow * 7 + m.m_iColumn]);
            EXPECT_EQ(m.m_pPanda->getStatus(), CPanda::STATUS_MATCHED);
            // The direction is drawn at random, so the test can only require that all members
            // share the one of the first.
            EXPECT_EQ(m.m_pPanda->getShakeDir(), group.front().m_pPanda->getShakeDir());
            members.insert(m.m_pPanda);
        }
    }
    // Everything outside a group is left as it was.
    for (int i = 0; i < CGameLayer::CELLS; ++i)
        if (m_board[i] && !members.count(m_board[i])) {
            EXPECT_EQ(m_board[i]->getStatus(), before[i]) << "cell " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(Boards, FindUpThreeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// A suite of its own, since googletest does not allow TEST_F and TEST_P in the same one. These
// tests must not call GetParam(), which has no value here.
class FindUpThreeRules : public FindUpThreeTest {};

// Two clearing pieces are fewer than three, so they form no group. The search does more than skip
// them: it sets them back to normal, or they would go on waiting for a clear.
TEST_F(FindUpThreeRules, AWaitingGroupThatLostAMemberFallsBackToRest) {
    const char* rows[9] = {".......", ".......", ".......", ".......", ".......",
                           ".......", ".......", ".......", "PP....."};
    build(rows, CPanda::STATUS_CLEARING);
    CFindUpThreeItems finder(m_board, 9, 7, 3);
    EXPECT_TRUE(finder.getResult()->empty());
    EXPECT_EQ(m_board[8 * 7 + 0]->getStatus(), CPanda::STATUS_NORMAL);
    EXPECT_EQ(m_board[8 * 7 + 1]->getStatus(), CPanda::STATUS_NORMAL);
}

TEST_F(FindUpThreeRules, MembersComeDepthFirstRightUpLeftDown) {
    // From (8,0): right to (8,1) and (8,2), up to (7,2), left to (7,1), up to (6,1).
    const char* rows[9] = {".......", ".......", ".......", ".......", ".......",
                           ".......", ".c.....", ".cc....", "ccc...."};
    build(rows, CPanda::STATUS_NORMAL);
    CFindUpThreeItems finder(m_board, 9, 7, 3);
    CPandaGroups* result = finder.getResult();
    ASSERT_EQ(result->size(), 1u);
    std::vector<std::pair<int, int>> order;
    for (const CPandaMarked& m : *result->front()) order.push_back({m.m_iRow, m.m_iColumn});
    // Each piece tries its right neighbour first and follows it to the end before trying the next
    // direction. Going up before right would lead from (8,1) to (7,1) and change the list.
    const std::vector<std::pair<int, int>> expected = {{8, 0}, {8, 1}, {8, 2}, {7, 2}, {7, 1}, {6, 1}};
    EXPECT_EQ(order, expected);
}

TEST_F(FindUpThreeRules, TheGroupTakesTheLastDirectionDrawnForIt) {
    // A group of four draws at its third and fourth member and once more when complete.
    const char* rows[9] = {".......", ".......", ".......", ".......", ".......",
                           ".......", ".......", ".......", "bbbb..."};
    for (int seed = 1; seed <= 8; ++seed) {
        // The pieces of the previous seed are released and forgotten before the board is rebuilt;
        // without the clear(), they would be released a second time later.
        for (CPanda* p : m_pieces) p->release();
        m_pieces.clear();
        build(rows, CPanda::STATUS_NORMAL);
        // Replays the generator to predict the outcome. A group of four uses three draws, so two
        // are thrown away and the third decides.
        srand48(seed);
        lrand48();
        lrand48();
        // lrand48() returns 0 to 2^31 - 1, so the division gives a value from 0 up to but not
        // including 1. From 0.5 upwards the group shakes right.
        const double last = static_cast<double>(lrand48()) / 2147483648.0;
        // Seeding again puts the sequence back to its start, so the finder gets the same three
        // draws. Nothing may draw between this line and the search.
        srand48(seed);
        CFindUpThreeItems finder(m_board, 9, 7, 3);
        ASSERT_EQ(finder.getResult()->size(), 1u);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m_board[8 * 7 + c]->getShakeDir(),
                      last >= 0.5 ? CPanda::SHAKE_RIGHT : CPanda::SHAKE_LEFT)
                << "seed " << seed;
    }
}

TEST_F(FindUpThreeRules, EachSearchReplacesTheLastOne) {
    const char* rows[9] = {".......", ".......", ".......", ".......", ".......",
                           ".......", ".......", ".......", "ppp...."};
    build(rows, CPanda::STATUS_NORMAL);
    CFindUpThreeItems finder(m_board, 9, 7, 3);
    CPandaGroups* first = finder.getResult();
    ASSERT_EQ(first->size(), 1u);
    // The group is found again while it waits (it is matched now, so put it back to waiting).
    for (int c = 0; c < 3; ++c) m_board[8 * 7 + c]->setStatus(CPanda::STATUS_CLEARING);
    CPandaGroups* second = finder.getResult();
    // Both calls return the same container, refilled each time. A caller that keeps the pointer
    // sees the latest groups, and those of the earlier search are gone.
    EXPECT_EQ(second, first);
    ASSERT_EQ(second->size(), 1u);
    // Only the board lets go of the piece; m_pieces still holds it for TearDown().
    m_board[8 * 7 + 2] = nullptr;  // a member gone
    // The last search left these two matched. Back in the clearing state they are a waiting group
    // of two, which is below the minimum.
    for (int c = 0; c < 2; ++c) m_board[8 * 7 + c]->setStatus(CPanda::STATUS_CLEARING);
    EXPECT_TRUE(finder.getResult()->empty());
}

TEST_F(FindUpThreeRules, AMinimumOfOneSearchesNothing) {
    const char* rows[9] = {".......", ".......", ".......", ".......", ".......",
                           ".......", ".......", ".......", "ppp...."};
    build(rows, CPanda::STATUS_NORMAL);
    // These three pieces would match with a minimum of 3. With 1 the result is an empty container,
    // not null, and the status below shows that no piece was marked.
    CFindUpThreeItems finder(m_board, 9, 7, 1);
    EXPECT_TRUE(finder.getResult()->empty());
    EXPECT_EQ(m_board[8 * 7]->getStatus(), CPanda::STATUS_NORMAL);
}

}  // namespace
