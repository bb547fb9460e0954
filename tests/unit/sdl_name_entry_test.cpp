// The name entry fed as the desktop window feeds it: SDL's typed text, IME composition and a
// Ctrl+V paste translated by the window backend, then delivered to the box the player touched.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Data/CGameData.h"
#include "Screens/CInputNameLayer.h"
#include "Screens/CLayout.h"
#include "bamboo/backend/sdl/SdlBackend.h"
#include "bamboo/services/EditBox.h"
#include "menu_fixture.h"

namespace {

class DesktopNameEntry : public menu_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        m_window = bamboo::SdlBackend::create(360, 640, "test", true, &error);
        ASSERT_NE(m_window, nullptr) << error;
        bamboo::Scene* scene = runEmptyScene();
        bamboo::Layer* opener = bamboo::Layer::create();
        CLayout::lift(opener);
        scene->addChild(opener);
        m_entry = CInputNameLayer::create();
        ASSERT_NE(m_entry, nullptr);
        opener->addChild(m_entry, 303);
        step();
        // The player touches the box: it takes the typed text from now on.
        tap(320, 570 + 88);
        ASSERT_EQ(bamboo::Director::getInstance()->getTextInputDelegate(), m_entry->getEditBox());
        m_window->setTextInputActive(true);
    }
    void TearDown() override {
        m_window.reset();
        ScreenTest::TearDown();
    }
    // What the window makes of an SDL event, handed to the game and run for a frame.
    void deliver(const SDL_Event& e) {
        std::vector<bamboo::InputEvent> events;
        m_window->translate(e, events);
        for (const bamboo::InputEvent& in : events) bamboo::Director::getInstance()->queueEvent(in);
        step();
    }
    static SDL_Event typed(const char* utf8, Uint32 type = SDL_TEXTINPUT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_TEXTINPUT)
            SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        else
            SDL_strlcpy(e.edit.text, utf8, sizeof e.edit.text);
        return e;
    }
    static SDL_Event ctrlV() {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_V;
        e.key.keysym.mod = KMOD_LCTRL;
        return e;
    }

    std::unique_ptr<bamboo::SdlBackend> m_window;
    CInputNameLayer* m_entry = nullptr;
};

TEST_F(DesktopNameEntry, TypedTextAndACompositionFillTheBox) {
    deliver(typed("Mei"));
    deliver(typed("xiong", SDL_TEXTEDITING));
    EXPECT_EQ(m_entry->getEditBox()->getDisplayedText(), "Meixiong");
    EXPECT_EQ(m_entry->getEditBox()->getText(), "Mei");
    deliver(typed("熊"));
    EXPECT_EQ(m_entry->getEditBox()->getText(), "Mei熊");
    m_entry->okCallback(nullptr);
    EXPECT_STREQ(CGameData::sharedGameData()->getUserName(), "Mei熊");
}

TEST_F(DesktopNameEntry, APasteKeepsTheFirstEightCharacters) {
    if (SDL_SetClipboardText("熊猫竹林Bamboo") != 0) GTEST_SKIP() << "no clipboard: " << SDL_GetError();
    deliver(ctrlV());
    EXPECT_EQ(m_entry->getEditBox()->getText(), "熊猫竹林Bamb");
}

}  // namespace
