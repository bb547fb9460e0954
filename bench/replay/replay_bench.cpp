// Playing a recorded game again as a verifier would: headless, not drawing, from a resumed
// board filled to its top rows, with the built-in player's moves. The counter "frames/s" is the
// simulation rate; "pieces" the mean number of pieces on the board while it ran. Also the cost
// of reading and writing a minute's replay.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchGame.h"
#include "Board/CAutoPlayer.h"
#include "Board/CGameLayer.h"
#include "Board/CGameScene.h"
#include "Data/CGameData.h"
#include "Replay/CReplay.h"
#include "Replay/CReplayPlayer.h"
#include "Replay/CReplayStore.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"

namespace {

constexpr float DT = BenchStage::DT;
constexpr int RECORDED_FRAMES = 3600;

// A minute of play from a board filled but for its top two rows, recorded once for each pace of
// the built-in player (moves every `interval` seconds): quick moves keep the board low, slow
// ones leave it near full.
CReplay record(float interval) {
    {
        BenchStage stage("replay_bench");
        CGameData* data = CGameData::sharedGameData();
        data->clearCache();
        for (int row = CGameLayer::ROWS - 1; row >= 2; --row)
            for (int column = 0; column < CGameLayer::COLUMNS; ++column) {
                CacheItem item(row, column, (row * 3 + column * 5) % 6, 0);
                data->cacheItem(item);
            }
        bamboo::Director* d = bamboo::Director::getInstance();
        d->runWithScene(CGameScene::create());
        CAutoPlayer player(interval);
        player.attach();
        for (int f = 0; f < RECORDED_FRAMES; ++f) d->step(DT);
        player.detach();
        d->replaceScene(bamboo::Scene::create());
        d->step(DT);
        CReplay r;
        std::string bytes, error;
        const auto last = CReplayStore::lastReplays();
        if (last.empty() || !CReplayStore::readFile(last.front(), &bytes, &error) || !r.decode(bytes, &error))
            std::fprintf(stderr, "no replay recorded: %s\n", error.c_str());
        return r;
    }
}

const CReplay& recorded(int pace) {
    static const CReplay quick = record(0.5f), slow = record(2.5f);
    return pace == 0 ? quick : slow;
}

void BM_ReplayPlayback(benchmark::State& state) {
    const CReplay& replay = recorded(static_cast<int>(state.range(0)));
    BenchStage stage("replay_bench");
    bamboo::Director* d = bamboo::Director::getInstance();
    d->runWithScene(bamboo::Scene::create());
    d->step(DT);
    int64_t frames = 0;
    double pieceFrames = 0;
    bool matched = true;
    for (auto _ : state) {
        // Each round a new game scene on the same director, as a verifier worker plays one
        // replay after another.
        // The last round's game leaves before the next is built, as a worker's would.
        d->replaceScene(bamboo::Scene::create());
        d->step(DT);
        CReplayPlayer player(replay);
        std::string error;
        player.prepare(&error);
        d->replaceScene(CGameScene::create());
        float dt = 0;
        while (player.beforeStep(&dt)) {
            d->step(dt);
            if (CGameLayer* layer = CGameLayer::currentGameLayer()) pieceFrames += layer->countPandas();
            ++frames;
        }
        matched = matched && player.matches();
    }
    if (!matched) state.SkipWithError("the replay did not end as recorded");
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["pieces"] = frames > 0 ? pieceFrames / frames : 0;
    state.counters["bytes"] = static_cast<double>(replay.encode().size());
}
BENCHMARK(BM_ReplayPlayback)->Arg(0)->Arg(1)->ArgName("slow")->Unit(benchmark::kMillisecond);

void BM_ReplayDecode(benchmark::State& state) {
    const std::string bytes = recorded(0).encode();
    for (auto _ : state) {
        CReplay r;
        std::string error;
        benchmark::DoNotOptimize(r.decode(bytes, &error));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReplayDecode)->Unit(benchmark::kMicrosecond);

void BM_ReplayEncode(benchmark::State& state) {
    const CReplay& r = recorded(0);
    for (auto _ : state) benchmark::DoNotOptimize(r.encode());
}
BENCHMARK(BM_ReplayEncode)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
