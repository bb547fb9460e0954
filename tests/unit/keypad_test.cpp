// Back-key delivery: the most recently registered layer that handles it gets it; layers that
// switch the key off, are hidden or leave the scene are out of the running.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Scene.h"

using namespace bamboo;

namespace {

using Log = std::vector<std::string>;

// Writes its name to the test's log for every Back it receives, so the log shows which layers were
// asked and in which order.
class BackLayer : public Layer {
public:
    static BackLayer* create(const std::string& name, Log* log) {
        auto* l = new BackLayer();
        l->init();
        l->m_label = name;
        l->m_log = log;
        // The key is switched on before the layer has a parent, so the tests cover layers that ask
        // for Back ahead of entering a scene.
        l->setKeypadEnabled(true);
        l->autorelease();
        return l;
    }
    // The name is logged first because onBack may take the layer out of its scene. Nothing of the
    // layer is touched after the callback returns.
    void keyBackClicked() override {
        m_log->push_back(m_label);
        if (onBack) onBack(this);
    }
    std::function<void(BackLayer*)> onBack;

private:
    std::string m_label;
    // Borrowed from the fixture, which must outlive the layer. KeypadTest destroys the Director in
    // TearDown, before its own log member goes.
    Log* m_log = nullptr;
};

class KeypadTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = Director::getInstance();
        scene = Scene::create();
        d->runWithScene(scene);
        // One frame makes the scene the running one before a test adds layers to it.
        d->step(1 / 60.f);
    }
    void TearDown() override { Director::destroyInstance(); }
    // The event is only queued at first; the step that follows delivers it. One call is therefore
    // one press and one frame.
    void pressBack() {
        InputEvent e{};
        e.type = InputEvent::KeyBack;
        d->queueEvent(e);
        d->step(1 / 60.f);
    }
    Director* d = nullptr;
    Scene* scene = nullptr;
    Log log;
};

TEST_F(KeypadTest, BackGoesToTheMostRecentlyRegisteredLayerOnly) {
    scene->addChild(BackLayer::create("first", &log));
    scene->addChild(BackLayer::create("second", &log));
    pressBack();
    EXPECT_EQ(log, (Log{"second"}));
}

enum class Off { Disable, Hide, Remove, Exit };

struct OffCase {
    const char* label;
    Off how;
};

class KeypadOff : public KeypadTest, public ::testing::WithParamInterface<OffCase> {};

TEST_P(KeypadOff, SwitchedOffLayerPassesBackToTheOneBelow) {
    BackLayer* first = BackLayer::create("first", &log);
    BackLayer* second = BackLayer::create("second", &log);
    scene->addChild(first);
    scene->addChild(second);
    switch (GetParam().how) {
        case Off::Disable: second->setKeypadEnabled(false); break;
        case Off::Hide: second->setVisible(false); break;
        case Off::Remove: second->removeFromParent(); break;
        // This case has its own expectations and returns early: after the pop the second layer
        // gets Back again, so the checks below the switch would not fit. A step follows both the
        // push and the pop so that the change of scene has happened before the key is pressed.
        case Off::Exit: {
            // A pushed scene takes over; the layers below stop hearing the key until it pops.
            Scene* top = Scene::create();
            top->addChild(BackLayer::create("top", &log));
            d->pushScene(top);
            d->step(1 / 60.f);
            pressBack();
            d->popScene();
            d->step(1 / 60.f);
            pressBack();
            // The second entry also shows that covering and uncovering the scene keeps the order
            // of its layers: second still comes before first.
            EXPECT_EQ(log, (Log{"top", "second"}));
            return;
        }
    }
    pressBack();
    EXPECT_EQ(log, (Log{"first"}));
    // A hidden layer stays registered (it handles Back again once shown); the others are gone.
    EXPECT_EQ(d->getKeypadDispatcher()->hasDelegate(second), GetParam().how == Off::Hide);
}

// The labels become part of the test names, where gtest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, KeypadOff,
                         ::testing::Values(OffCase{"disabled", Off::Disable}, OffCase{"hidden", Off::Hide},
                                           OffCase{"removed", Off::Remove},
                                           OffCase{"scene_covered", Off::Exit}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(KeypadTest, LayerMayRemoveItselfFromItsBackHandler) {
    BackLayer* first = BackLayer::create("first", &log);
    BackLayer* second = BackLayer::create("second", &log);
    second->onBack = [](BackLayer* l) { l->removeFromParent(); };
    scene->addChild(first);
    scene->addChild(second);
    pressBack();  // second handles it and goes away; first must not also get this press
    pressBack();
    // If the first press went on to the layer below after the removal, the log would read second,
    // first, first.
    EXPECT_EQ(log, (Log{"second", "first"}));
}

// The order of registration decides, not the order of the children: first is still the earlier
// child, but switching the key off and on registers it anew, after second.
TEST_F(KeypadTest, EnablingAgainPutsTheLayerOnTop) {
    BackLayer* first = BackLayer::create("first", &log);
    BackLayer* second = BackLayer::create("second", &log);
    scene->addChild(first);
    scene->addChild(second);
    first->setKeypadEnabled(false);
    first->setKeypadEnabled(true);
    pressBack();
    EXPECT_EQ(log, (Log{"first"}));
}

}  // namespace
