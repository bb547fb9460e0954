// 150 sprites from one sheet, each moving back and forth (and turning, on request): the cost of a frame's
// logic (input, timers, actions, scene visit and batching, no rasterising) and of a whole frame
// drawn off-screen in the software renderer, with its draw calls.
#include <benchmark/benchmark.h>

#include <memory>

#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/actions/MoveActions.h"
#include "bamboo/core/actions/Repeat.h"
#include "bamboo/core/actions/RotateActions.h"
#include "bamboo/core/actions/Sequence.h"

using namespace bamboo;

namespace {

constexpr int kSprites = 150;

// A board-like scene: a background layer and 150 pieces of about 64 x 64 pixels.
std::unique_ptr<HeadlessBackend> makeScene(bool draw, bool turning) {
    auto backend = std::make_unique<HeadlessBackend>(640, 1136, draw);
    Director* d = Director::getInstance();
    d->setBackend(backend.get());
    d->setDesignResolutionSize(640, 1136, ResolutionPolicy::NO_BORDER);
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(std::string(BENCH_SHEET_DIR) + "/sheet.plist");
    const char* frames[] = {"white.png", "plain.png", "panel.png", "bar.png", "trimmed.png"};
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(40, 80, 40, 255)), -1);
    for (int i = 0; i < kSprites; ++i) {
        Sprite* s = Sprite::createWithSpriteFrameName(frames[i % 5]);
        s->setPosition(40.f + (i % 7) * 90, 100.f + (i / 7) * 48);
        s->setScale(64 / s->getContentSize().width);
        auto* move = MoveBy::create(0.5f + (i % 5) * 0.1f, Vec2(12, 8));
        s->runAction(RepeatForever::create(Sequence::create(move, move->reverse())));
        if (turning) s->runAction(RepeatForever::create(RotateBy::create(2.0f, 360)));
        scene->addChild(s, i % 3);
    }
    d->runWithScene(scene);
    d->step(1 / 60.f);
    return backend;
}

void run(benchmark::State& state, bool draw) {
    setLogEnabled(false);
    auto backend = makeScene(draw, state.range(0) != 0);
    Director* d = Director::getInstance();
    for (auto _ : state) d->step(1 / 60.f);
    state.counters["draw_calls"] = d->getDrawCalls();
    state.counters["quads"] = d->getRenderer().quadsThisFrame();
    Director::destroyInstance();
}

void BM_StepWithoutRasterising(benchmark::State& state) { run(state, false); }
void BM_StepDrawingSoftware(benchmark::State& state) { run(state, true); }

}  // namespace

// Arg: 1 = the sprites also turn (the software renderer then rasterises triangles instead of
// copying rectangles).
BENCHMARK(BM_StepWithoutRasterising)->ArgName("turning")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepDrawingSoftware)->ArgName("turning")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
