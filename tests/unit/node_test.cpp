#include <gtest/gtest.h>

#include "bamboo/core/AutoreleasePool.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Scene.h"

using namespace bamboo;

TEST(Node, PushPopLeavesNoNodes) {
    Director* d = Director::getInstance();
    int64_t before = Node::liveNodes();
    Scene* root = Scene::create();
    d->runWithScene(root);
    d->step(1 / 60.f);
    for (int i = 0; i < 1000; ++i) {
        Scene* s = Scene::create();
        s->addChild(Layer::create());
        d->pushScene(s);
        d->step(1 / 60.f);
        d->popScene();
        d->step(1 / 60.f);
    }
    EXPECT_EQ(Node::liveNodes(), before + 1);
    Director::destroyInstance();
    EXPECT_EQ(Node::liveNodes(), before);
}
