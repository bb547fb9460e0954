// A black hole on a full board: the pull itself (62 draws, scores and curves started), and whole
// director frames (timers, actions, the frame step, no drawing) while some 55 pieces spiral in.
#include <benchmark/benchmark.h>

#include "BenchGame.h"

namespace {

constexpr float DT = BenchGame::DT;
// Frames of one black hole: from the blast until it leaves the board (2.5 s).
constexpr int HOLE_FRAMES = 150;

// A running classic game scene whose board the benchmark fills.
class Game : public BenchGame {
public:
    Game() : BenchGame("special_bench") { layer->m_bLevelShown = true; }

    // A full board without a group, a black hole in its middle, its first frame run; returns
    // the hole.
    CPanda* fill() {
        CPanda* hole = BenchGame::fill(4, 3);
        step();
        return hole;
    }
};

void BM_BlackHolePull(benchmark::State& state) {
    Game game;
    int pulled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CPanda* hole = game.fill();
        state.ResumeTiming();
        game.layer->doByVariantExplode7(hole);
        state.PauseTiming();
        pulled += CGameLayer::CELLS - game.layer->countPandas();
        state.ResumeTiming();
    }
    state.counters["pulled"] = benchmark::Counter(pulled, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BlackHolePull)->Unit(benchmark::kMicrosecond);

// One iteration is one frame; a new hole goes off on a fresh full board every 2.5 s of frames.
void BM_DirectorFrameDuringBlackHole(benchmark::State& state) {
    Game game;
    bamboo::Director* d = bamboo::Director::getInstance();
    int frame = HOLE_FRAMES;
    size_t nodes = 0;
    for (auto _ : state) {
        if (frame == HOLE_FRAMES) {
            state.PauseTiming();
            game.fill()->explode();
            nodes += game.layer->m_pBoardNode->getChildrenCount();
            frame = 0;
            state.ResumeTiming();
        }
        d->step(DT);
        game.holdEnd();
        ++frame;
    }
    state.counters["board_nodes_at_blast"] =
        benchmark::Counter(static_cast<double>(nodes) * HOLE_FRAMES, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DirectorFrameDuringBlackHole)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
