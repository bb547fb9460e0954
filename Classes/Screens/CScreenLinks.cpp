/*
 * Builds screens and overlays for callers that then need not include their classes, and restarts
 * the scene stack from a given scene. Scenes are looked up by name in the registry, while the
 * overlays come straight from their own create().
 */
#include "Screens/CScreenLinks.h"

#include "App/SceneRegistry.h"
#include "Screens/CInputNameLayer.h"
#include "Screens/CNewShopLayer.h"
#include "Screens/CSettingLayer.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Scene.h"

bamboo::Scene* CScreenLinks::newScene(const char* name) {
    if (!name || !SceneRegistry::has(name)) {
        BBLOG("CScreenLinks: there is no \"%s\" screen yet", name ? name : "");
        return nullptr;
    }
    return SceneRegistry::create(name);
}

bamboo::Layer* CScreenLinks::newSettingsLayer(const bamboo::Color4B& colour) {
    return CSettingLayer::create(colour);
}

bamboo::Layer* CScreenLinks::newShopLayer(const bamboo::Color4B& colour) {
    return CNewShopLayer::create(colour);
}

bamboo::Layer* CScreenLinks::newNameInputLayer() { return CInputNameLayer::create(); }

void CScreenLinks::startOver(bamboo::Scene* scene) {
    if (!scene) return;
    bamboo::Director* director = bamboo::Director::getInstance();
    // With three scenes stacked, this leaves the root and the next call swaps it for `scene`, so
    // one remains.
    director->popToRootScene();
    director->replaceScene(scene);
}
