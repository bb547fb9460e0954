#pragma once
// The scene a game runs in: one game layer (tag 50), built fresh for every game.
#include "bamboo/core/Scene.h"

class CGameScene : public bamboo::Scene {
public:
    // The scene with a new game layer; null when the layer cannot be built.
    static CGameScene* create();
    bool init() override;

    // Loads the sprite sheets and animations a game needs when the game is opened directly
    // (the harness's --scene game) instead of through the loading screen; sheets already
    // loaded are kept.
    static void loadResourcesForDirectStart();

protected:
    CGameScene() = default;
};
