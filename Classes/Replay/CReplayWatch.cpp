#include "Replay/CReplayWatch.h"

#include <filesystem>
#include <memory>

#include "App/CPlayedFrame.h"
#include "Board/CGameScene.h"
#include "Data/CGameData.h"
#include "Replay/CReplayControls.h"
#include "Replay/CReplayPlayer.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Node.h"

namespace {
const char* const SCRATCH_DIR = "watching/";

struct Watch {
    std::unique_ptr<CReplayPlayer> player;
    std::string name;
    std::string dataPath;  // the player's own data directory
    std::string scratch;
    double interval = 0;  // the director's frame interval before watching
    CReplayControls* controls = nullptr;
    bool quitting = false;
};
Watch* s_watch = nullptr;

void removeScratch(const std::string& dir) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// Back to the player's own data: the watched game's are thrown away.
void restoreData() {
    if (!s_watch) return;
    bamboo::Director* director = bamboo::Director::getInstanceIfAlive();
    if (director) {
        director->removeFrameHook(s_watch);
        director->resume();
        director->setAnimationInterval(s_watch->interval);
    }
    CPlayedFrame::restore();
    s_watch->player.reset();
    CGameData::purgeSharedGameData();
    bamboo::FileUtils::getInstance()->setWritablePath(s_watch->dataPath);
    removeScratch(s_watch->scratch);
    delete s_watch;
    s_watch = nullptr;
    CGameData::sharedGameData();  // the player's record, read again
}

// Put on the watch scene after its game layer: when the scene goes, the game has left (and
// saved what it saves into the scratch directory) before the screen beneath enters again.
class WatchEnd : public bamboo::Node {
public:
    static WatchEnd* create() {
        WatchEnd* p = new WatchEnd();
        p->autorelease();
        return p;
    }
    void onExit() override {
        bamboo::Node::onExit();
        // However the scene went, the player's own data come back.
        if (s_watch) {
            s_watch->quitting = true;
            restoreData();
        }
    }
};

void stepHook() {
    if (!s_watch || s_watch->quitting || !s_watch->player) return;
    bamboo::Director* director = bamboo::Director::getInstance();
    // Overlays the watched game raises (its game over) would take Back before the controls.
    if (s_watch->controls) s_watch->controls->takeBackKey();
    CReplayPlayer* player = s_watch->player.get();
    if (player->isDone()) return;
    float dt = 0;
    if (player->beforeStep(&dt)) {
        director->setStepTime(dt);
        // Faster speeds step more often; every step still plays one recorded frame.
        director->setAnimationInterval(s_watch->interval / player->speed());
    } else {
        // The last board stays on show, under the verdict, until the viewer leaves.
        director->setAnimationInterval(s_watch->interval);
        director->pause();
        if (s_watch->controls) s_watch->controls->refresh();
    }
}
}  // namespace

bool CReplayWatch::start(const std::string& bytes, const std::string& name, std::string* error) {
    if (s_watch) {
        *error = "a replay is already being watched";
        return false;
    }
    CReplay replay;
    if (!replay.decode(bytes, error)) return false;
    bamboo::Director* director = bamboo::Director::getInstance();
    int width = 0, height = 0;
    if (!CReplayPlayer::frameSizeOf(replay, &width, &height)) {
        *error = "its frame size is not whole pixels";
        return false;
    }
    CGameData::sharedGameData()->save();
    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    s_watch = new Watch();
    s_watch->name = name;
    s_watch->dataPath = files->getWritablePath();
    s_watch->scratch = s_watch->dataPath + SCRATCH_DIR;
    s_watch->interval = director->getAnimationInterval();
    removeScratch(s_watch->scratch);
    std::error_code made;
    std::filesystem::create_directories(s_watch->scratch, made);
    files->setWritablePath(s_watch->scratch);
    CGameData::purgeSharedGameData();
    s_watch->player = std::make_unique<CReplayPlayer>(replay);
    // The board is laid out for the frame it was played in; another size would play another
    // game, so the watch plays in that one, scaled to this screen.
    CPlayedFrame::playAt(width, height);
    CGameScene* scene = s_watch->player->prepare(error) ? CGameScene::create() : nullptr;
    CReplayControls* controls =
        scene ? CReplayControls::create(s_watch->player.get(), &CReplayWatch::quit, name) : nullptr;
    if (!controls) {
        if (error->empty()) *error = "the game screen could not be built";
        if (scene) {
            // Built but never shown: it goes now, while the scratch data are still in place.
            scene->retain();
            scene->release();
        }
        s_watch->quitting = true;
        restoreData();
        return false;
    }
    s_watch->controls = controls;
    scene->addChild(WatchEnd::create());
    scene->addChild(controls, CReplayControls::Z_CONTROLS);
    director->addFrameHook(s_watch, stepHook);
    director->pushScene(scene);
    BBLOG("watching a replay of %zu frames", replay.frameTimes.size());
    return true;
}

bool CReplayWatch::isWatching() { return s_watch != nullptr; }

void CReplayWatch::quit() {
    if (!s_watch || s_watch->quitting) return;
    s_watch->quitting = true;
    bamboo::Director* director = bamboo::Director::getInstance();
    director->removeFrameHook(s_watch);
    director->resume();
    director->popScene();
}

void CReplayWatch::addSummaryMembers(Json::Value& summary) {
    if (!s_watch || !s_watch->player) return;
    Json::Value replay = s_watch->player->summary();
    replay["watching"] = true;
    replay["name"] = s_watch->name;
    summary["replay"] = replay;
}
