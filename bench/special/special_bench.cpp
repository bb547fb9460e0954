// A black hole on a full board: the pull itself (62 draws, scores and curves started), and whole
// director frames (timers, actions, the frame step, no drawing) while some 55 pieces spiral in.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "App/CConstants.h"
#include "App/CUITextureFactory.h"
#include "Board/CGameLayer.h"
#include "Board/CGameScene.h"
#include "Board/CPanda.h"
#include "Data/CGameData.h"
#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Log.h"

namespace {

constexpr float DT = 1 / 60.f;
// Frames of one black hole: from the blast until it leaves the board (2.5 s).
constexpr int HOLE_FRAMES = 150;

// A running classic game scene whose board the benchmark fills.
class Game {
public:
    Game() {
        char tmpl[] = "/tmp/special_bench_XXXXXX";
        m_dir = mkdtemp(tmpl) ? std::string(tmpl) + "/" : std::string("/tmp/");
        bamboo::setLogEnabled(false);
        bamboo::FileUtils::getInstance()->setWritablePath(m_dir);
        bamboo::FileUtils::getInstance()->addSearchPath(MOSSBELL_RESOURCES_DIR);
        CConstants::MODE = 0;
        m_backend = std::make_unique<bamboo::HeadlessBackend>(640, 1136, false);
        bamboo::Director* d = bamboo::Director::getInstance();
        d->setBackend(m_backend.get());
        d->setDesignResolutionSize(640, 1136, bamboo::ResolutionPolicy::NO_BORDER);
        d->setDrawingEnabled(false);
        CUITextureFactory::load();
        d->runWithScene(CGameScene::create());
        d->step(DT);
        layer = CGameLayer::currentGameLayer();
        layer->m_bLevelShown = true;
    }
    ~Game() {
        bamboo::Director::destroyInstance();
        m_backend.reset();
        CGameData::purgeSharedGameData();
        std::string cmd = "rm -rf '" + m_dir + "'";
        if (system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", m_dir.c_str());
    }

    // A full board without a group, a black hole in its middle; returns the hole.
    CPanda* fill() {
        layer->reset();
        layer->m_bLevelShown = true;
        CPanda* hole = nullptr;
        for (int row = 0; row < CGameLayer::ROWS; ++row) {
            for (int column = 0; column < CGameLayer::COLUMNS; ++column) {
                const bool middle = row == 4 && column == 3;
                CPanda* p = layer->newPanda((row + column) % 4, middle ? CPanda::VARIANT_BLACKHOLE : 0);
                layer->setPanda(row, column, p);
                p->setPosition(layer->cellCenter(row, column));
                layer->m_pBoardNode->addChild(p, 100);
                if (middle) hole = p;
            }
        }
        bamboo::Director::getInstance()->step(DT);
        return hole;
    }
    // A full board ends the game after two checks; the benchmark keeps it going.
    void holdEnd() {
        layer->m_fGameOverTimer = 0;
        layer->m_bLastFull = false;
    }

    CGameLayer* layer = nullptr;

private:
    std::string m_dir;
    std::unique_ptr<bamboo::HeadlessBackend> m_backend;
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
