// How long a classic game lasts and what it scores, doing nothing and with the built-in player,
// from a new game and from level 10, over a few runs (each run its own seed for the board's
// generator and the player's). Prints one line per run and a summary per configuration.
//   play_survival [runs] [cap-seconds]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "App/CConstants.h"
#include "Board/CAutoPlayer.h"
#include "Board/CGameLayer.h"
#include "Data/CGameData.h"
#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/SpriteFrameCache.h"

namespace {

// Result of one game. When over is false the time cap stopped it, so seconds is only a lower
// bound; moves stays 0 without the built-in player.
struct Outcome {
    float seconds = 0;
    bool over = false;
    int score = 0;
    int moves = 0;
};

// Plays one game on the shared layer in simulated time, stepping 1/60 s per frame as fast as the
// machine allows. The level counts from zero.
Outcome play(CGameLayer* layer, int level, int seed, bool autoplay, float cap) {
    layer->restart();
    CGameData* data = CGameData::sharedGameData();
    // A later start takes the score belonging to the level index before it: level 10 reads entry
    // 9, while level 0 has none before it and starts from 0.
    data->cacheScore(level > 0 ? data->getLevelScore(level - 1) : 0);
    layer->m_iLevel = level;
    layer->updateGenInteval();
    // Reseeds the process-wide drand48 generator, so the numbers drawn from here on do not depend
    // on the games played earlier.
    srand48(seed);
    std::unique_ptr<CAutoPlayer> player;
    if (autoplay) {
        player =
            std::make_unique<CAutoPlayer>(CAutoPlayer::DEFAULT_MOVE_INTERVAL, static_cast<uint32_t>(seed));
        player->attach();
    }
    Outcome o;
    // The default cap of 3600 s gives 216000 frames.
    const long limit = static_cast<long>(cap * 60);
    long frames = 0;
    for (; frames < limit && !layer->m_bGameOver; ++frames) {
        bamboo::Director::getInstance()->step(1 / 60.f);
        // Keeps the highest score seen, so a drop in the cached value does not lower the result.
        o.score = std::max(o.score, data->getCacheScore());
    }
    o.seconds = frames / 60.f;
    o.over = layer->m_bGameOver;
    if (player) o.moves = player->movesMade();
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    // At least one run, even for text that atoi() reads as 0, because the means divide by this
    // count.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const float cap = argc > 2 ? std::max(10.0f, static_cast<float>(std::atof(argv[2]))) : 3600.0f;
    bamboo::setLogEnabled(false);

    // A writable array, as mkdtemp() replaces the X characters in place.
    char tmpl[] = "/tmp/mossbell-survival-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    auto* files = bamboo::FileUtils::getInstance();
    files->setSearchPaths({std::string(MOSSBELL_RESOURCES_DIR) + "/"});
    files->setWritablePath(std::string(tmpl) + "/");
    auto backend = std::make_unique<bamboo::HeadlessBackend>(640, 1136, false);
    auto* director = bamboo::Director::getInstance();
    director->setBackend(backend.get());
    director->setDesignResolutionSize(640, 1136, bamboo::ResolutionPolicy::NO_BORDER);
    for (const char* sheet : {"common.plist", "common2.plist", "common3.plist"})
        bamboo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    bamboo::Scene* scene = bamboo::Scene::create();
    CGameLayer* layer = CGameLayer::getNewGameLayer();
    if (!layer) return 1;
    scene->addChild(layer);
    director->runWithScene(scene);
    director->step(1 / 60.f);

    std::printf("%-9s %5s %3s %10s %8s %6s\n", "player", "level", "run", "seconds", "score", "moves");
    for (int level : {0, 10}) {
        for (bool autoplay : {false, true}) {
            float total = 0;
            long long scores = 0;
            int ended = 0;
            // The run number is the seed, so the idle and autoplay games of the same run share it.
            for (int run = 1; run <= runs; ++run) {
                Outcome o = play(layer, level, run, autoplay, cap);
                std::printf("%-9s %5d %3d %9.0f%s %8d %6d\n", autoplay ? "autoplay" : "idle", level + 1, run,
                            o.seconds, o.over ? " " : "+", o.score, o.moves);
                total += o.seconds;
                scores += o.score;
                ended += o.over ? 1 : 0;
            }
            // Capped games enter the mean with their time so far, so it understates survival
            // whenever fewer than all games ended.
            std::printf("  mean: %.0f s, score %lld, %d of %d games ended (+ = still going at %.0f s)\n",
                        total / runs, scores / runs, ended, runs, cap);
            std::fflush(stdout);
        }
    }
    // The director goes while the backend it was given still exists, and before the data directory
    // is removed.
    bamboo::Director::destroyInstance();
    std::string cmd = std::string("rm -rf '") + tmpl + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
