#pragma once
// Shared set-up for the tests of the menu screens: the game's fixture with the game's sheets
// and string table loaded, and touches given in design points as the scripts give them.
#include "App/CJSONParser.h"
#include "App/CUITextureFactory.h"
#include "bamboo/core/Director.h"
#include "game_fixture.h"

namespace menu_test {

using game_test::DT;

class ScreenTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        CUITextureFactory::load();
    }
    // The string table of `lang` ("en" or "zh").
    static void useLanguage(const char* lang) {
        CConstants::CUR_LANG = std::string(lang) == "zh" ? 0 : 1;
        CJSONParser::purgeSharedJSONParser();
        CJSONParser::sharedJSONParser();
    }
    // A finger event at a design point (origin bottom-left), delivered by the next step().
    static void touch(bamboo::InputEvent::Type type, float x, float y, int id = 0) {
        bamboo::Director* d = bamboo::Director::getInstance();
        bamboo::Vec2 pixel = d->convertToUI(bamboo::Vec2(x, y));
        bamboo::InputEvent e;
        e.type = type;
        e.id = id;
        e.x = pixel.x;
        e.y = pixel.y;
        d->queueEvent(e);
    }
    // Down and up at one point, a frame apart.
    void tap(float x, float y) {
        touch(bamboo::InputEvent::TouchBegan, x, y);
        step();
        touch(bamboo::InputEvent::TouchEnded, x, y);
        step();
    }
    void pressBack() {
        bamboo::InputEvent e;
        e.type = bamboo::InputEvent::KeyBack;
        bamboo::Director::getInstance()->queueEvent(e);
    }
    static std::string runningSceneName() {
        bamboo::Scene* s = bamboo::Director::getInstance()->getRunningScene();
        return s ? s->getSceneName() : std::string();
    }
};

}  // namespace menu_test
