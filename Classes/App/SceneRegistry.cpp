/*
 * Maps screen names to functions that build the scenes, so callers can open a screen by its name
 * alone. Most entries first load what their screen needs, which lets a screen start without
 * passing through the loading screen. The loading screen's last stage uses has() to pick its
 * successor and create() to build it.
 */
#include "App/SceneRegistry.h"

#include <algorithm>
#include <iterator>

#include "App/CLoading.h"
#include "App/CUITextureFactory.h"
#include "Board/CGameScene.h"
#include "Fight/CChallengeScene.h"
#include "Rank/CRankLayer.h"
#include "Screens/CAboutLayer.h"
#include "Screens/CClassicScene.h"
#include "Screens/CHelpLayer.h"
#include "Screens/CLayout.h"
#include "Screens/CMainMenu.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/SpriteFrameCache.h"

namespace {
// The menus open help and about through here too; only a screen started on its own (the
// harness's --scene) finds the sheets not yet loaded.
void loadSheetsIfMissing() {
    // One frame is probed for the whole set: if it is in the cache, load() is taken to have run
    // already.
    if (!bamboo::SpriteFrameCache::getInstance()->findSpriteFrame("help_info_1.png"))
        CUITextureFactory::load();
}

// The factory is a plain function pointer, so the lambdas in the table cannot capture anything.
struct Entry {
    const char* name;
    bamboo::Scene* (*factory)();
};

// One line per screen; names are snake case and match the scene's getSceneName().
const Entry kScenes[] = {
    {"loading", []() -> bamboo::Scene* { return CLoading::scene(); }},
    {"game",
     []() -> bamboo::Scene* {
         CGameScene::loadResourcesForDirectStart();
         return CGameScene::create();
     }},
    {"help",
     []() -> bamboo::Scene* {
         loadSheetsIfMissing();
         return CHelpLayer::scene();
     }},
    {"about",
     []() -> bamboo::Scene* {
         loadSheetsIfMissing();
         return CAboutLayer::scene();
     }},
    {"main_menu",
     []() -> bamboo::Scene* {
         CGameScene::loadResourcesForDirectStart();
         return CMainMenu::scene();
     }},
    {"rank",
     []() -> bamboo::Scene* {
         CGameScene::loadResourcesForDirectStart();
         return CRankLayer::scene();
     }},
    {"versus_lobby",
     []() -> bamboo::Scene* {
         CGameScene::loadResourcesForDirectStart();
         bamboo::Scene* lobby = CChallengeScene::create();
         CLayout::lift(lobby);
         return lobby;
     }},
    {"classic_lobby",
     []() -> bamboo::Scene* {
         CGameScene::loadResourcesForDirectStart();
         bamboo::Scene* lobby = CClassicScene::create();
         CLayout::lift(lobby);
         return lobby;
     }},
};

// Exact, case-sensitive match. The pointer leads into the static table, so it stays valid and must
// not be freed.
const Entry* find(const std::string& name) {
    for (const Entry& e : kScenes)
        if (name == e.name) return &e;
    return nullptr;
}
}  // namespace

// This entry loads no sheet itself, so CUITextureFactory::loadLoading() has to come first; without
// its frames CLoading::init() fails.
const char* SceneRegistry::defaultSceneName() { return "loading"; }

bool SceneRegistry::has(const std::string& name) { return find(name) != nullptr; }

// Null means either an unknown name or a factory that failed, so a true has() does not promise a
// scene.
bamboo::Scene* SceneRegistry::create(const std::string& name) {
    const Entry* e = find(name);
    return e ? e->factory() : nullptr;
}

std::vector<std::string> SceneRegistry::names() {
    std::vector<std::string> out;
    for (const Entry& e : kScenes) out.emplace_back(e.name);
    // The table is not in alphabetical order; sorted, the list starts with about, classic_lobby,
    // game.
    std::sort(out.begin(), out.end());
    return out;
}
