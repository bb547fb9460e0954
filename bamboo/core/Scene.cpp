/*
 * Creates an autoreleased root node sized to the director's window; the size is read once, in
 * init(), so the director must provide it by then.
 */
#include "bamboo/core/Scene.h"

#include "bamboo/core/Director.h"

namespace bamboo {

Scene* Scene::create() {
    auto* s = new Scene();
    if (s->init()) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

bool Scene::init() {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace bamboo
