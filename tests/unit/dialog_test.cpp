// The shared overlays: the dialog's three forms, its text box and buttons, setText, the
// waiting overlay's spinner, caption and 0.1 s hook, and the list of overlays on screen.
#include <memory>

#include "App/CUITextureFactory.h"
#include "Screens/CDialogLayer.h"
#include "Screens/COverlays.h"
#include "Screens/CWaitingLayer.h"
#include "bamboo/backend/sdl/SdlFontRasterizer.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItem.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/Touch.h"
#include "game_fixture.h"

using game_test::GameTest;

namespace {

const bamboo::Color3B kBlack(0, 0, 0);

// Records which of its handlers a dialog called.
class Presses : public bamboo::Ref {
public:
    // Menu handlers receive the sender; it is ignored, as the counters alone tell which handler
    // ran.
    void ok(bamboo::Ref*) { ++oks; }
    void first(bamboo::Ref*) { ++firsts; }
    void second(bamboo::Ref*) { ++seconds; }
    // Counters instead of flags, so a handler called twice for one tap is noticed.
    int oks = 0, firsts = 0, seconds = 0;
};

// Counts the hook's calls and their intervals.
class CountingWaitingLayer : public CWaitingLayer {
public:
    // The base class's create would build a plain CWaitingLayer, without the override below. On
    // success the caller gets an autoreleased object and must add it to a parent or retain it
    // before the pool is drained.
    static CountingWaitingLayer* create() {
        auto* p = new CountingWaitingLayer();
        if (p->initWithColor(bamboo::Color4B(0, 0, 0, 128))) {
            p->autorelease();
            return p;
        }
        delete p;
        return nullptr;
    }
    void waitingProc(float dt) override {
        ++calls;
        total += dt;
        // Kept as the last statement: finish takes the layer off its parent, which may release it,
        // so no member is touched afterwards.
        if (calls == finishAt) finish();
    }
    int calls = 0;
    float total = 0;
    // calls is at least 1 when compared, so -1 means the layer never finishes by itself.
    int finishAt = -1;
};

class Overlays : public GameTest {
protected:
    // At a phone size, so the scale statics are not all 1.
    void SetUp() override {
        openDataDir();
        // A fatal assertion leaves only the function it is in, so SetUp has to stop by itself when
        // the data directory could not be opened.
        if (HasFatalFailure()) return;
        useSearchPaths({game_test::resources()});
        resetGameState();
        startDirector(720, 1280, false);
        // With fonts, so labels rasterise their text.
        m_backend->setFontRasterizer(bamboo::createSdlFontRasterizer());
        // These tests do not launch the application, so the statics are set by hand to what 720 x
        // 1280 gives: 1.125 across and about 1.1268 up.
        CConstants::SCALE_X = 720 / 640.f;
        CConstants::SCALE_Y = 1280 / 1136.f;
        CConstants::SCALE = CConstants::SCALE_X;
        CConstants::POSITION_SCALE = CConstants::SCALE_X;
        CUITextureFactory::load();
        m_scene = runEmptyScene();
    }
    void TearDown() override {
        // The statics outlive the fixture, so they go back to 1 for other tests in the same
        // process. The base TearDown still has to be called, as this one replaces it.
        CConstants::SCALE_X = CConstants::SCALE_Y = CConstants::SCALE = CConstants::POSITION_SCALE = 1;
        GameTest::TearDown();
    }
    // Presses and lifts a finger at world point p.
    void tap(const bamboo::Vec2& p) {
        // Both calls carry the same touch id, which is what ties the lift to the press.
        auto* touches = bamboo::Director::getInstance()->getTouchDispatcher();
        touches->touchBegan(7, p);
        touches->touchEnded(7, p);
    }
    // Turns a design y into a scene y: dy(400) is 400 * 1.1268 / 1.125, about 400.6. An x needs no
    // such step, because SCALE_X equals POSITION_SCALE.
    static float dy(float y) { return y * CConstants::SCALE_Y / CConstants::POSITION_SCALE; }

    bamboo::Scene* m_scene = nullptr;
    // A fixture member, so the target of the button handlers outlives every dialog action in the
    // test body.
    Presses m_presses;
};

TEST_F(Overlays, DialogTextBoxFollowsTheButtonCount) {
    CDialogLayer* none = CDialogLayer::newDialog("alertbg.png", "hello", kBlack);
    CDialogLayer* one = CDialogLayer::newDialog("alertbg.png", "hello", kBlack, 32, &m_presses, "btn_ok.png",
                                                "btn_ok_s.png", menu_selector(Presses::ok));
    CDialogLayer* two =
        CDialogLayer::newDialog("alertbg.png", "hello", kBlack, 32, bamboo::TextHAlignment::LEFT, &m_presses,
                                "btn_ok.png", "btn_ok_s.png", menu_selector(Presses::first), "btn_ok.png",
                                "btn_ok_s.png", menu_selector(Presses::second));
    ASSERT_TRUE(none && one && two);
    const bamboo::Size bg = none->getBackground()->getContentSize();
    const bamboo::Size box = none->getTextLabel()->getDimensions();
    // 15 design units a side, and the bamboo frame's 20 besides: text never runs onto the frame.
    EXPECT_NEAR(box.width, bg.width * CConstants::SCALE_X - 30 - 2 * 20, 0.01);
    // dy(40) is 20 design units at the top and 20 at the foot.
    EXPECT_NEAR(box.height, bg.height * CConstants::SCALE_Y - dy(40), 0.01);
    // Two buttons (below the panel): as without.
    EXPECT_NEAR(two->getTextLabel()->getDimensions().height, box.height, 0.01);
    // The dialog with two buttons was created with LEFT, yet its label must be centred like the
    // others.
    for (CDialogLayer* d : {none, one, two}) {
        EXPECT_EQ(d->getTextLabel()->getHorizontalAlignment(), bamboo::TextHAlignment::CENTER);
        EXPECT_EQ(d->getTextLabel()->getVerticalAlignment(), bamboo::TextVAlignment::CENTER);
        EXPECT_STREQ(d->overlayName(), "dialog");
    }
    // The dialog with one button is left out, because its text is centred above the button and not
    // in the whole panel; it is checked further down.
    for (CDialogLayer* d : {none, two})
        EXPECT_NEAR(d->getTextLabel()->getPositionY(), bg.height * CConstants::SCALE_Y / 2, 0.01);
    EXPECT_EQ(none->getMenu(), nullptr);

    // The OK button's corner at design point (148, 10) of the panel.
    ASSERT_NE(one->getMenu(), nullptr);
    ASSERT_EQ(one->getMenu()->getChildrenCount(), 1u);
    bamboo::Node* ok = one->getMenu()->getChildren()[0];
    EXPECT_NEAR(ok->getPositionX(), 148, 0.01);
    EXPECT_NEAR(ok->getPositionY(), dy(10), 0.01);
    // With the anchor at (0, 0) the position checked above is the button's lower left corner, not
    // its middle.
    EXPECT_EQ(ok->getAnchorPoint(), bamboo::Vec2(0, 0));
    // With the button inside the panel the text has the room above it, 8 design units clear
    // of the button and inside the frame, centred there.
    const float okTop = ok->getPositionY() + ok->getContentSize().height * CConstants::SCALE_Y;
    // The room for the text runs from 20 design units under the panel's top edge down to 8 above
    // the button. The label must be as high as that gap and sit at its midpoint.
    const float top = bg.height * CConstants::SCALE_Y - dy(20), bottom = okTop + dy(8);
    const bamboo::LabelTTF* text = one->getTextLabel();
    EXPECT_NEAR(text->getDimensions().height, top - bottom, 0.01);
    EXPECT_NEAR(text->getPositionY(), (top + bottom) / 2, 0.01);
    // The label's position is its centre, so half its height below that is its lower edge, which
    // must not reach into the button.
    EXPECT_GE(text->getPositionY() - text->getDimensions().height / 2, okTop);
}

TEST_F(Overlays, DialogButtonsCallTheirHandlers) {
    CDialogLayer* one = CDialogLayer::newDialog("alertbg.png", "name?", kBlack, 32, &m_presses, "btn_ok.png",
                                                "btn_ok_s.png", menu_selector(Presses::ok));
    CDialogLayer* two =
        CDialogLayer::newDialog("alertbg.png", "sure?", kBlack, 32, bamboo::TextHAlignment::CENTER,
                                &m_presses, "btn_ok.png", "btn_ok_s.png", menu_selector(Presses::first),
                                "btn_ok.png", "btn_ok_s.png", menu_selector(Presses::second));
    one->setPosition(80, dy(400));
    two->setPosition(80, dy(100));
    m_scene->addChild(one, 303);
    m_scene->addChild(two, 303);
    step();
    // Goes through the node's own coordinates, so the offsets and scales of menu, dialog and scene
    // are all included in the point that is tapped.
    auto centreOf = [](bamboo::Node* n) {
        const bamboo::Size s = n->getContentSize();
        return n->convertToWorldSpace(bamboo::Vec2(s.width / 2, s.height / 2));
    };
    tap(centreOf(one->getMenu()->getChildren()[0]));
    EXPECT_EQ(m_presses.oks, 1);
    const auto& buttons = two->getMenu()->getChildren();
    ASSERT_EQ(buttons.size(), 2u);
    // Both at the foot of the panel, left and right of its middle, inside the panel.
    const float panelW = two->getBackground()->getContentSize().width * CConstants::SCALE_X;
    const float panelH = two->getBackground()->getContentSize().height * CConstants::SCALE_Y;
    const bamboo::Vec2 left = buttons[0]->convertToWorldSpace({0, 0});
    const bamboo::Vec2 right = buttons[1]->convertToWorldSpace({0, 0});
    for (float y : {left.y, right.y}) {
        // Both corners must lie in the lowest tenth of the panel, whose foot is at dy(100). The
        // half unit allows for rounding.
        EXPECT_GE(y, dy(100) - 0.5);
        EXPECT_LT(y, dy(100) + panelH * 0.1f);
    }
    // The left button's middle lies left of the panel's middle, while the right button begins at
    // or beyond it.
    EXPECT_LT(left.x + buttons[0]->getContentSize().width * CConstants::SCALE_X / 2, 80 + panelW / 2 + 0.5);
    EXPECT_GT(right.x, 80 + panelW / 2 - 0.5);
    EXPECT_GE(left.x, 80 - 0.5);
    // The second tap still has to reach its button, so a press neither closes the dialog nor
    // switches off the other choice.
    tap(centreOf(buttons[1]));
    tap(centreOf(buttons[0]));
    EXPECT_EQ(m_presses.firsts, 1);
    EXPECT_EQ(m_presses.seconds, 1);
}

TEST_F(Overlays, SetTextWithTheShownTextChangesNothing) {
    CDialogLayer* d = CDialogLayer::newDialog("alertbg.png", "same", bamboo::Color3B(255, 0, 0));
    ASSERT_NE(d, nullptr);
    bamboo::LabelTTF* label = d->getTextLabel();
    // The texture's address tells whether the label was drawn again: the same text must keep it, a
    // different text must replace it.
    bamboo::Texture2D* texture = label->getTexture();
    const bamboo::Size box = label->getDimensions();
    d->setText("same");
    EXPECT_EQ(label->getTexture(), texture);
    EXPECT_EQ(label->getString(), "same");
    d->setText("other");
    EXPECT_EQ(label->getString(), "other");
    EXPECT_NE(label->getTexture(), texture);
    // Box, font and colour stay.
    EXPECT_EQ(label->getDimensions(), box);
    EXPECT_EQ(label->getColor(), bamboo::Color3B(255, 0, 0));
    EXPECT_EQ(label->getFontSize(), CConstants::FONT_SIZE_DLG);
    // A null text is ignored, and the label keeps the last one.
    d->setText(nullptr);
    EXPECT_EQ(label->getString(), "other");
}

TEST_F(Overlays, WaitingSpinnerTurnsEveryTwoSecondsAndTheHookRunsTenTimesASecond) {
    CountingWaitingLayer* w = CountingWaitingLayer::create();
    ASSERT_NE(w, nullptr);
    m_scene->addChild(w, 303);
    const bamboo::Size win = bamboo::Director::getInstance()->getWinSize();
    EXPECT_EQ(w->getContentSize(), win);
    // The alpha given to initWithColor, 128, becomes the layer's opacity.
    EXPECT_EQ(w->getOpacity(), 128);
    EXPECT_NEAR(w->getSpinner()->getPositionY(), dy(580), 0.01);
    EXPECT_NEAR(w->getCaption()->getPositionY(), dy(400), 0.01);
    EXPECT_NEAR(w->getSpinner()->getPositionX(), win.width / 2, 0.01);
    step();
    stepFor(1);
    // A full turn in 2 seconds is 180 degrees a second. The single step before adds 180 / 60 = 3
    // degrees, so about 183 are expected after one second.
    EXPECT_NEAR(w->getSpinner()->getRotation(), 180 + 3, 4);
    // One call either way is allowed, since the last 0.1 s interval may end just before or after
    // the time checked.
    EXPECT_NEAR(w->calls, 10, 1);
    stepFor(2);
    EXPECT_NEAR(w->calls, 30, 1);
    // The intervals handed to the hook must add up to the time that passed: 30 calls of 0.1 s make
    // 3 s.
    EXPECT_NEAR(w->total, 3, 0.15);

    // finish removes the layer from the scene, which could free it. The extra reference keeps it
    // readable until the release at the end.
    w->retain();
    w->finish();
    EXPECT_EQ(w->getParent(), nullptr);
    const int calls = w->calls;
    w->finish();  // a second finish does nothing
    stepFor(1);
    // An unchanged count after another second shows that the hook's timer stopped together with
    // the layer.
    EXPECT_EQ(w->calls, calls);
    w->release();
}

TEST_F(Overlays, AWaitingLayerCanFinishFromItsOwnHook) {
    CountingWaitingLayer* w = CountingWaitingLayer::create();
    // The third call comes after about 0.3 s, so the rest of the second runs with the layer
    // already gone.
    w->finishAt = 3;
    m_scene->addChild(w, 303);
    stepFor(1);
    // Asks the scene and not the layer, which nobody has retained and which may no longer exist.
    EXPECT_TRUE(m_scene->getChildren().empty());
}

TEST_F(Overlays, ShownOverlaysAreListedInDrawingOrder) {
    bamboo::Layer* screen = bamboo::Layer::create();
    m_scene->addChild(screen);
    CDialogLayer* dialog = CDialogLayer::newDialog("alertbg.png", "x", kBlack);
    CWaitingLayer* waiting = CWaitingLayer::create(bamboo::Color4B(0, 0, 0, 128));
    // Added first but with the higher order, 303 against 302, so the expected list follows the
    // drawing order and not the order of adding.
    screen->addChild(waiting, 303);
    screen->addChild(dialog, 302);
    EXPECT_EQ(COverlays::shownOn(m_scene), (std::vector<std::string>{"dialog", "waiting"}));
    dialog->setVisible(false);
    EXPECT_EQ(COverlays::shownOn(m_scene), (std::vector<std::string>{"waiting"}));
    // The waiting layer itself is still set visible; a hidden parent is enough to take it off the
    // list.
    screen->setVisible(false);
    EXPECT_TRUE(COverlays::shownOn(m_scene).empty());
}

}  // namespace
