// One match search (getResult) on full boards of the shapes that cost most: one group of all 63
// pieces (the deepest fill), two kinds in a checkerboard (63 fills of one piece), pairs in
// stripes (every fill finds a partner and gives it back), and a board of many small groups.
#include <benchmark/benchmark.h>

#include <vector>

#include "Board/CFindUpThreeItems.h"
#include "Board/CPanda.h"
#include "bamboo/core/Director.h"

namespace {

using TypeAt = int (*)(int row, int column);

const TypeAt kShapes[] = {
    [](int, int) { return 0; },                              // one group of 63
    [](int r, int c) { return (r + c) % 2; },                // checkerboard: no group
    [](int r, int c) { return (r / 1 + c / 2) % 3; },        // horizontal pairs, no group
    [](int r, int c) { return ((r / 3) * 3 + c / 3) % 4; },  // blocks of 3 x 3: many groups
};

void BM_GetResult(benchmark::State& state) {
    TypeAt shape = kShapes[state.range(0)];
    std::vector<CPanda*> pieces;
    CPanda* board[CGameLayer::CELLS];
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 7; ++c) {
            CPanda* p = CPanda::create();
            p->retain();
            p->m_type = static_cast<CPanda::Type>(shape(r, c));
            pieces.push_back(p);
            board[r * 7 + c] = p;
        }
    CFindUpThreeItems finder(board, 9, 7, 3);
    size_t groups = 0;
    for (auto _ : state) {
        CPandaGroups* result = finder.getResult();
        groups = result->size();
        benchmark::DoNotOptimize(result);
        // As the board does between searches: found pieces wait, and are searched again.
        for (CPandaGroup* g : *result)
            for (CPandaMarked& m : *g) m.m_pPanda->m_status = CPanda::STATUS_CLEARING;
    }
    state.counters["groups"] = static_cast<double>(groups);
    for (CPanda* p : pieces) p->release();
    bamboo::Director::destroyInstance();
}
BENCHMARK(BM_GetResult)->DenseRange(0, 3)->ArgName("shape");

}  // namespace

BENCHMARK_MAIN();
