#pragma once
// Shared set-up for the tests of the menus and overlays: the game's set-up with every sheet and
// animation loaded, the scale statics of a phone frame, a host that records what the game asks
// of it, and taps at scene points.
#include <string>
#include <vector>

#include "App/CAnimateFactory.h"
#include "App/CHostBridge.h"
#include "App/CUITextureFactory.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/TouchDispatcher.h"
#include "game_fixture.h"

namespace screen_test {

// Answers every host call by noting it; `has` says whether it offers its methods at all.
class RecordingHost : public CHostBridge::Host {
public:
    bool has = true;
    bool hasMethod(CHostBridge::Method) override { return has; }
    bool umengEvent(const char* id) override { return note("umengEvent(" + std::string(id) + ")"); }
    bool shareToSns(const std::string& text) override { return note("shareToSns(" + text + ")"); }
    bool buy(int pack, int random) override { return note("buy"); }
    bool payForCoin(int index) override { return note("payForCoin"); }
    std::vector<std::string> calls;

private:
    bool note(const std::string& call) {
        if (!has) return false;
        calls.push_back(call);
        return true;
    }
};

class ScreenTest : public game_test::GameTest {
protected:
    void SetUp() override { setUpScreens(640, 1136); }
    void TearDown() override {
        CHostBridge::setHost(nullptr);
        CConstants::SCALE_X = CConstants::SCALE_Y = CConstants::SCALE = CConstants::POSITION_SCALE = 1;
        CAnimateFactory::purgeAnimates();
        GameTest::TearDown();
    }
    // The game's set-up on a w x h frame with the statics start-up gives that frame.
    void setUpScreens(int w, int h) {
        setUpGame(w, h);
        if (HasFatalFailure()) return;
        CConstants::SCALE_X = w / 640.f;
        CConstants::SCALE_Y = h / 1136.f;
        CConstants::SCALE = std::min(CConstants::SCALE_X, CConstants::SCALE_Y);
        CConstants::POSITION_SCALE = CConstants::SCALE_X;
        bamboo::Director::getInstance()->setContentScaleFactor(CConstants::SCALE_X);
        CUITextureFactory::load();
        CAnimateFactory::load();
        CHostBridge::setHost(&m_host);
    }
    // Runs `scene` (replacing the running one) and its first frame.
    void show(bamboo::Scene* scene) {
        bamboo::Director* d = bamboo::Director::getInstance();
        if (d->getRunningScene())
            d->replaceScene(scene);
        else
            d->runWithScene(scene);
        step();
    }
    // A finger down and up at scene point p, a frame apart.
    void tap(const bamboo::Vec2& p) {
        bamboo::TouchDispatcher* touches = bamboo::Director::getInstance()->getTouchDispatcher();
        touches->touchBegan(3, p);
        step();
        touches->touchEnded(3, p);
        step();
    }
    // The middle of `node` in scene points.
    static bamboo::Vec2 middleOf(bamboo::Node* node) {
        const bamboo::Size s = node->getContentSize();
        return node->convertToWorldSpace(bamboo::Vec2(s.width / 2, s.height / 2));
    }

    RecordingHost m_host;
};

}  // namespace screen_test
