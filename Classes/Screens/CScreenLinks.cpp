#include "Screens/CScreenLinks.h"

#include "App/SceneRegistry.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Log.h"
#include "bamboo/core/Scene.h"

bamboo::Scene* CScreenLinks::newScene(const char* name) {
    if (!name || !SceneRegistry::has(name)) {
        BBLOG("CScreenLinks: there is no \"%s\" screen yet", name ? name : "");
        return nullptr;
    }
    return SceneRegistry::create(name);
}

// The settings overlay, the coin shop and the name entry come with their own screens.
bamboo::Layer* CScreenLinks::newSettingsLayer(const bamboo::Color4B& colour) {
    BBLOG("CScreenLinks: there is no settings overlay yet");
    return nullptr;
}

bamboo::Layer* CScreenLinks::newShopLayer(const bamboo::Color4B& colour) {
    BBLOG("CScreenLinks: there is no coin shop yet");
    return nullptr;
}

bamboo::Layer* CScreenLinks::newNameInputLayer() {
    BBLOG("CScreenLinks: there is no name entry yet");
    return nullptr;
}

void CScreenLinks::startOver(bamboo::Scene* scene) {
    if (!scene) return;
    bamboo::Director* director = bamboo::Director::getInstance();
    director->popToRootScene();
    director->replaceScene(scene);
}
