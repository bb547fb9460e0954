#pragma once
// Shared set-up for the engine's node, action and scheduler tests: a fresh director (no backend)
// running an empty scene, and fixed-dt stepping.
#include <gtest/gtest.h>

#include "bamboo/core/Director.h"
#include "bamboo/core/Scene.h"

namespace scene_test {

constexpr float kDt = 1 / 60.f;

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = bamboo::Director::getInstance();
        scene = bamboo::Scene::create();
        d->runWithScene(scene);
        d->step(0);
        ASSERT_TRUE(scene->isRunning());
    }
    void TearDown() override { bamboo::Director::destroyInstance(); }

    void steps(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) d->step(dt);
    }

    bamboo::Director* d = nullptr;
    bamboo::Scene* scene = nullptr;
};

}  // namespace scene_test
