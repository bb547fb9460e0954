// The name-required prompt over the main menu and the waiting overlay over the classic lobby,
// drawn at both phone sizes in both languages and kept with the screen tests' pictures: the
// OK button and the spinner where their places put them, the screen dimmed under the overlay.
#include "Screens/CClassicScene.h"
#include "Screens/CDialogLayer.h"
#include "Screens/CLayout.h"
#include "Screens/CMainMenu.h"
#include "Screens/CWaitingLayer.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "phone_pictures_fixture.h"

namespace {

class DialogPictures : public screen_test::PhonePictures {
protected:
    // The pixel showing scene point p.
    const uint8_t* pixel(const bamboo::Image& img, const bamboo::Vec2& p) const {
        const float view = std::max(img.width / 640.f, img.height / 1136.f);
        const float px = (img.width - 640 * view) / 2 + p.x * view;
        const float py = img.height - ((img.height - 1136 * view) / 2 + p.y * view);
        return img.pixel(static_cast<int>(px), static_cast<int>(py));
    }
};

TEST_P(DialogPictures, NamePromptOverTheMainMenu) {
    bamboo::Scene* scene = CMainMenu::scene();
    show(scene);
    auto* menu = static_cast<CMainMenu*>(scene->getChildren()[0]);
    menu->showInputNameDialog();
    step();
    bamboo::Image img = picture("name_prompt");
    CDialogLayer* prompt = menu->getNameDialog();
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(prompt->getTextLabel()->getString().empty());
    EXPECT_GT(prompt->getTextLabel()->getLineCount(), 0);
    // The OK button (design (148, 10) of the panel at (80, 400), lifted) is drawn: the panel's
    // light surface gives way to the button's own colour at its middle.
    const float k = CConstants::SCALE_Y / CConstants::SCALE_X;
    const uint8_t* ok = pixel(img, bamboo::Vec2(80 + 148 + 92, (400 + 88 + 10) * k + 35 * k));
    const uint8_t* panel = pixel(img, bamboo::Vec2(80 + 20, (400 + 88 + 140) * k));
    EXPECT_NE(std::vector<int>(ok, ok + 3), std::vector<int>(panel, panel + 3));
}

TEST_P(DialogPictures, WaitingOverlayOverTheLobby) {
    CClassicScene* lobby = CClassicScene::create();
    CLayout::lift(lobby);
    show(lobby);
    step();
    bamboo::Image before;
    ASSERT_TRUE(m_backend->renderDevice()->readPixels(before));
    lobby->addChild(CWaitingLayer::create(bamboo::Color4B(0, 0, 0, 128)), 303);
    stepFor(0.5f);
    bamboo::Image img = picture("waiting");
    // Everything beneath is dimmed, down to the window's bottom edge below the lifted lobby.
    for (const bamboo::Vec2& p : {bamboo::Vec2(20, 1000), bamboo::Vec2(320, 20)})
        EXPECT_LT(pixel(img, p)[1], pixel(before, p)[1] * 0.7) << p.x << " " << p.y;
}

INSTANTIATE_TEST_SUITE_P(Phones, DialogPictures, screen_test::phoneShots(), screen_test::phoneShotName);

}  // namespace
