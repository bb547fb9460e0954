/*
 * Builds the scene around a new game layer: create runs init, which asks CGameLayer for the layer
 * and adds it, and if either fails the scene is deleted and null returned.
 */
#include "Board/CGameScene.h"

#include "App/CAnimateFactory.h"
#include "App/CUITextureFactory.h"
#include "Board/CGameLayer.h"

CGameScene* CGameScene::create() {
    CGameScene* p = new CGameScene();
    if (p->init()) {
        p->autorelease();
        return p;
    }
    delete p;
    return nullptr;
}

bool CGameScene::init() {
    if (!bamboo::Scene::init()) return false;
    setSceneName("game");
    CGameLayer* layer = CGameLayer::getNewGameLayer();
    if (!layer) return false;
    addChild(layer);
    return true;
}

void CGameScene::loadResourcesForDirectStart() {
    CUITextureFactory::load();
    CAnimateFactory::load();
}
