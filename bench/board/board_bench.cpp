// The frame step with the board full and every piece moving: the layer's own step alone, and
// a whole director frame (timers, actions and the step) without drawing.
#include <benchmark/benchmark.h>

#include "BenchGame.h"
#include "bamboo/core/Actions.h"

namespace {

constexpr float DT = BenchGame::DT;

// A game scene whose board is full, without a group, every piece swaying inside its cell.
class FullBoard : public BenchGame {
public:
    FullBoard() : BenchGame("board_bench") {
        fill();
        for (int row = 0; row < CGameLayer::ROWS; ++row) {
            for (int column = 0; column < CGameLayer::COLUMNS; ++column) {
                bamboo::Vec2 sway(3, 3);
                layer->getPanda(row, column)
                    ->runAction(bamboo::RepeatForever::create(bamboo::Sequence::create(
                        bamboo::MoveBy::create(0.25f, sway), bamboo::MoveBy::create(0.25f, -sway))));
            }
        }
        step();
    }
};

void BM_GameLayerFrameStep(benchmark::State& state) {
    FullBoard board;
    for (auto _ : state) {
        board.layer->update(DT);
        board.holdEnd();
    }
    state.counters["pieces"] = board.layer->countPandas();
}
BENCHMARK(BM_GameLayerFrameStep)->Unit(benchmark::kMicrosecond);

void BM_DirectorFrameFullBoard(benchmark::State& state) {
    FullBoard board;
    bamboo::Director* d = bamboo::Director::getInstance();
    for (auto _ : state) {
        d->step(DT);
        board.holdEnd();
    }
    state.counters["pieces"] = board.layer->countPandas();
}
BENCHMARK(BM_DirectorFrameFullBoard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
