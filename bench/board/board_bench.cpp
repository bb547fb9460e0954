// The frame step with the board full and every piece moving: the layer's own step alone, and
// a whole director frame (timers, actions and the step) without drawing.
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
#include "bamboo/core/Actions.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Log.h"

namespace {

constexpr float DT = 1 / 60.f;

// A game scene whose board is full, without a group, every piece swaying inside its cell.
class FullBoard {
public:
    FullBoard() {
        char tmpl[] = "/tmp/board_bench_XXXXXX";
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
        layer->reset();
        layer->m_bLevelShown = true;
        for (int row = 0; row < CGameLayer::ROWS; ++row) {
            for (int column = 0; column < CGameLayer::COLUMNS; ++column) {
                CPanda* p = layer->newPanda((row + column) % 4, 0);
                layer->setPanda(row, column, p);
                p->setPosition(layer->cellCenter(row, column));
                layer->m_pBoardNode->addChild(p, 100);
                bamboo::Vec2 sway(3, 3);
                p->runAction(bamboo::RepeatForever::create(bamboo::Sequence::create(
                    bamboo::MoveBy::create(0.25f, sway), bamboo::MoveBy::create(0.25f, -sway))));
            }
        }
        d->step(DT);
    }
    ~FullBoard() {
        bamboo::Director::destroyInstance();
        m_backend.reset();
        CGameData::purgeSharedGameData();
        std::string cmd = "rm -rf '" + m_dir + "'";
        if (system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", m_dir.c_str());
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
