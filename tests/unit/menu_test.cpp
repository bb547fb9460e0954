// Menus: which presses activate which item, the pressed look, switched-off items and menus,
// toggles, and callbacks that tear the screen down.
#include "bamboo/core/Menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/MenuItemImage.h"
#include "bamboo/core/MenuItemSprite.h"
#include "bamboo/core/MenuItemToggle.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/Texture2D.h"

using namespace bamboo;

namespace {

// A bare node with a size is enough for a button image here: hit tests need only the size, and the
// tests tell images apart by pointer.
Node* box(float w, float h) {
    Node* n = Node::create();
    n->setContentSize(Size(w, h));
    return n;
}

// Receives menu callbacks through a member selector, as screens do.
class Screen : public Layer {
public:
    static Screen* create() {
        auto* s = new Screen();
        s->init();
        s->autorelease();
        return s;
    }
    void okCallback(Ref* sender) { senders.push_back(sender); }
    // One entry per activation, in order, so the size counts the calls. The pointers are not
    // retained, so an item must still be alive if it is dereferenced.
    std::vector<Ref*> senders;
};

// Each test starts with one Screen in a running scene. The touch helpers call the dispatcher
// directly in design points, so a press takes effect at once without a director step; only the
// scripted test goes through the event queue.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = Director::getInstance();
        scene = Scene::create();
        screen = Screen::create();
        scene->addChild(screen);
        d->runWithScene(scene);
        // Lets the director take up the scene before a test adds its menus and touches them.
        d->step(1 / 60.f);
    }
    // Gives the next test a new director; scene, screen and d must not be used after this.
    void TearDown() override { Director::destroyInstance(); }

    // A 100 x 50 button centred at (x, y) in a menu at the origin.
    MenuItemSprite* addButton(Menu* menu, float x, float y) {
        // Three separate boxes, so the normal, selected and disabled images can be told apart by
        // pointer.
        auto* item = MenuItemSprite::create(box(100, 50), box(100, 50), box(100, 50), screen,
                                            menu_selector(Screen::okCallback));
        item->setPosition(x, y);
        menu->addChild(item);
        return item;
    }
    Menu* addMenu(Node* parent) {
        Menu* m = Menu::create();
        // A new menu sits at the centre of the screen, so it is moved to the origin to make item
        // positions equal to touch positions.
        m->setPosition(0, 0);
        parent->addChild(m, 301);
        return m;
    }
    // These helpers use touch id 0, one finger; a second finger has to go through td() with its
    // own id.
    void press(Vec2 p) { td()->touchBegan(0, p); }
    void move(Vec2 p) { td()->touchMoved(0, p); }
    void release(Vec2 p) { td()->touchEnded(0, p); }
    void tap(Vec2 p) {
        press(p);
        release(p);
    }
    TouchDispatcher* td() { return d->getTouchDispatcher(); }

    Director* d = nullptr;
    Scene* scene = nullptr;
    Screen* screen = nullptr;
};

struct PressCase {
    const char* label;
    // Must not be empty, since front() and back() are read without a check. A path of two points
    // is a press and a release with no move.
    std::vector<Vec2> path;  // began, moves..., ended
    int activations;
};

class MenuPress : public MenuTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(MenuPress, ActivatesOnlyWhenReleasedOnTheItem) {
    Menu* menu = addMenu(screen);
    MenuItemSprite* item = addButton(menu, 200, 300);  // covers x 150..250, y 275..325
    const auto& path = GetParam().path;
    press(path.front());
    // Stops before the last point, which is the release. For wiggle_inside, with four points, it
    // sends points 1 and 2 as moves.
    for (size_t i = 1; i + 1 < path.size(); ++i) move(path[i]);
    release(path.back());
    ASSERT_EQ(static_cast<int>(screen->senders.size()), GetParam().activations);
    for (Ref* s : screen->senders) EXPECT_EQ(s, item);
    // Holds for every path, also those that activate nothing: a drag that ends off the item must
    // not leave it looking pressed.
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->getShownImage(), item->getNormalImage());
}

// The edge case presses the lower left corner, (150, 275), so the border counts as inside.
// Dragging off only drops the highlight while the menu keeps the touch, so coming back activates.
// A press that began outside is never claimed, so sliding in does nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuPress,
    ::testing::Values(PressCase{"tap", {{200, 300}, {200, 300}}, 1},
                      PressCase{"tap_on_edge", {{150, 275}, {150, 275}}, 1},
                      PressCase{"wiggle_inside", {{200, 300}, {240, 320}, {160, 280}, {210, 300}}, 1},
                      PressCase{"drag_off_and_release", {{200, 300}, {400, 300}, {400, 300}}, 0},
                      PressCase{"drag_off_and_back", {{200, 300}, {400, 300}, {205, 305}, {205, 305}}, 1},
                      PressCase{"release_off_without_move", {{200, 300}, {200, 500}}, 0},
                      PressCase{"press_outside_then_slide_in", {{400, 300}, {200, 300}, {200, 300}}, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MenuTest, PressedImageShowsWhileHeldAndSelectionFollowsTheFinger) {
    Menu* menu = addMenu(screen);
    MenuItemSprite* a = addButton(menu, 200, 300);
    MenuItemSprite* b = addButton(menu, 200, 400);
    press({200, 300});
    EXPECT_EQ(a->getShownImage(), a->getSelectedImage());
    EXPECT_TRUE(a->getSelectedImage()->isVisible());
    EXPECT_FALSE(a->getNormalImage()->isVisible());
    EXPECT_EQ(b->getShownImage(), b->getNormalImage());
    // The touch belongs to the menu, not to the item first pressed, so the highlight passes from a
    // to b and the release activates b. The buttons do not overlap: a covers y 275..325 and b
    // 375..425.
    move({200, 400});
    EXPECT_EQ(a->getShownImage(), a->getNormalImage());
    EXPECT_EQ(b->getShownImage(), b->getSelectedImage());
    release({200, 400});
    ASSERT_EQ(screen->senders.size(), 1u);
    EXPECT_EQ(screen->senders[0], b);
    EXPECT_EQ(b->getShownImage(), b->getNormalImage());
}

TEST_F(MenuTest, DisabledItemIgnoresPressesAndShowsItsDisabledImage) {
    Menu* menu = addMenu(screen);
    MenuItemSprite* item = addButton(menu, 200, 300);
    item->setEnabled(false);
    EXPECT_EQ(item->getShownImage(), item->getDisabledImage());
    tap({200, 300});
    EXPECT_TRUE(screen->senders.empty());
    EXPECT_EQ(td()->activeTouches(), 0u);  // not claimed: the touch went on to others
    item->setEnabled(true);
    tap({200, 300});
    EXPECT_EQ(screen->senders.size(), 1u);
}

// A layer under the menu that records whether a touch reached it.
struct Below : TouchDelegate {
    // Counts the touch and returns false, so it never claims one and does not alter what the menu
    // receives.
    bool onTouchBegan(Touch*, Event*) override {
        ++began;
        return false;
    }
    // The dispatcher is given the address of an object on the test's stack, which dies before
    // TearDown destroys the director, so it must be taken off here. Asking for the instance only
    // if alive avoids creating a director just to deregister.
    ~Below() override {
        if (Director* d = Director::getInstanceIfAlive()) d->getTouchDispatcher()->removeDelegate(this);
    }
    int began = 0;
};

TEST_F(MenuTest, SwitchedOffMenuLetsTouchesThrough) {
    Below below;
    td()->addTargetedDelegate(&below, 0, true);
    Menu* menu = addMenu(screen);
    addButton(menu, 200, 300);
    tap({200, 300});
    EXPECT_EQ(screen->senders.size(), 1u);
    EXPECT_EQ(below.began, 0);  // swallowed by the menu

    menu->setEnabled(false);
    tap({200, 300});
    EXPECT_EQ(screen->senders.size(), 1u);
    EXPECT_EQ(below.began, 1);

    menu->setEnabled(true);
    // The menu is enabled again first, so the touch switch alone is what stops the next tap.
    menu->setTouchEnabled(false);
    tap({200, 300});
    EXPECT_EQ(screen->senders.size(), 1u);
    menu->setTouchEnabled(true);
    tap({200, 300});
    EXPECT_EQ(screen->senders.size(), 2u);
}

TEST_F(MenuTest, SwitchingOffDuringAPressReleasesTheItemWithoutActivating) {
    Menu* menu = addMenu(screen);
    MenuItemSprite* item = addButton(menu, 200, 300);
    press({200, 300});
    // The highlight has to go at this call, not at the release: the menu lets go of the touch, and
    // the release below finds nothing to activate even though it is over the item.
    menu->setEnabled(false);
    EXPECT_EQ(item->getShownImage(), item->getNormalImage());
    release({200, 300});
    EXPECT_TRUE(screen->senders.empty());
}

TEST_F(MenuTest, MenuOfAHiddenLayerDoesNotBlockTheScreen) {
    Below below;
    td()->addTargetedDelegate(&below, 0, true);
    Layer* overlay = Layer::create();
    screen->addChild(overlay, 303);
    Menu* menu = addMenu(overlay);
    addButton(menu, 200, 300);
    // Only the parent is hidden; the menu itself is still visible and enabled. It must therefore
    // check its ancestors, or an unseen menu would swallow the touch meant for the layer below.
    overlay->setVisible(false);
    tap({200, 300});
    EXPECT_TRUE(screen->senders.empty());
    EXPECT_EQ(below.began, 1);
}

TEST_F(MenuTest, HitTestUsesTheItemsOwnSpace) {
    Menu* menu = addMenu(screen);
    MenuItemSprite* item = addButton(menu, 200, 300);
    item->setAnchorPoint(Vec2(0.5f, 0));  // middle of the bottom edge at (200, 300)
    item->setScale(2);                    // now x 100..300, y 300..400
    struct Case {
        Vec2 p;
        bool hits;
    };
    // In the item's own space (110, 390) is ((110 - 200) / 2 + 50, (390 - 300) / 2) = (5, 45),
    // inside 100 x 50. The point (200, 290) becomes (50, -5) and misses, though it would hit if
    // the anchor were still at the centre.
    const Case cases[] = {
        {{110, 390}, true}, {{290, 310}, true}, {{200, 290}, false}, {{90, 350}, false}, {{200, 410}, false}};
    for (const Case& c : cases) {
        screen->senders.clear();
        tap(c.p);
        EXPECT_EQ(screen->senders.size(), c.hits ? 1u : 0u) << c.p.x << "," << c.p.y;
    }
}

TEST_F(MenuTest, OverlappingItemsTheTopmostWins) {
    Menu* menu = addMenu(screen);
    MenuItemSprite* low = addButton(menu, 200, 300);
    MenuItemSprite* high = addButton(menu, 220, 300);
    // This point is in both buttons, x 150..250 and 170..270. At equal z order the one added later
    // is on top.
    tap({210, 300});
    ASSERT_EQ(screen->senders.size(), 1u);
    EXPECT_EQ(screen->senders[0], high);
    // Raises low above its sibling, and the next tap must honour the new order without a director
    // step in between.
    low->setLocalZOrder(5);
    tap({210, 300});
    ASSERT_EQ(screen->senders.size(), 2u);
    EXPECT_EQ(screen->senders[1], low);
}

TEST_F(MenuTest, FunctionCallbackAndDefaultPosition) {
    Menu* menu = Menu::create();
    Size win = d->getWinSize();
    EXPECT_EQ(menu->getPosition(), Vec2(win.width / 2, win.height / 2));
    Ref* seen = nullptr;
    int calls = 0;
    // The lambda captures seen and calls by reference, so both have to outlive every tap on the
    // item.
    auto* item = MenuItemSprite::create(box(40, 40), nullptr, [&](Ref* s) {
        seen = s;
        ++calls;
    });
    menu->addChild(item);  // at the menu's origin: the screen's centre
    screen->addChild(menu);
    // Ten points off the centre each way is still inside the 40 x 40 item, which reaches 20 to
    // each side.
    tap({win.width / 2 + 10, win.height / 2 - 10});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, item);
    EXPECT_EQ(item->getContentSize(), Size(40, 40));
    // No selected image: the normal one stays up while pressed.
    press({win.width / 2, win.height / 2});
    EXPECT_EQ(item->getShownImage(), item->getNormalImage());
    release({win.width / 2, win.height / 2});
}

TEST_F(MenuTest, ToggleAdvancesThenCallsBack) {
    Menu* menu = addMenu(screen);
    std::vector<unsigned> seen;
    // Declared before it is assigned because the callback captures it by reference; it is read
    // only at a tap, when it already points to the toggle.
    MenuItemToggle* toggle = nullptr;
    toggle = MenuItemToggle::create(
        [&](Ref* s) {
            EXPECT_EQ(s, toggle);
            seen.push_back(toggle->getSelectedIndex());
        },
        {MenuItemSprite::create(box(60, 60), box(60, 60), nullptr),
         MenuItemSprite::create(box(60, 60), box(60, 60), nullptr),
         MenuItemSprite::create(box(60, 60), box(60, 60), nullptr)});
    toggle->setPosition(100, 100);
    menu->addChild(toggle);
    // From index 0 of three states, four taps give 1, 2, 0 and 1. The callback reads the index
    // after the advance, so the first value seen is 1.
    for (int i = 0; i < 4; ++i) tap({100, 100});
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 2, 0, 1}));
    EXPECT_EQ(toggle->getSelectedItem(), toggle->getSubItems()[1]);
    EXPECT_EQ(toggle->getChildrenCount(), 1u);  // only the current state is in the tree

    toggle->setSelectedIndex(0);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    toggle->setSelectedIndex(7);  // refused
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);

    // Holding the toggle shows the pressed image of the current state.
    press({100, 100});
    auto* state = static_cast<MenuItemSprite*>(toggle->getSelectedItem());
    EXPECT_EQ(state->getShownImage(), state->getSelectedImage());
    // A cancelled touch puts the normal image back without advancing the toggle or calling back.
    td()->touchCancelled(0, {100, 100});
    EXPECT_EQ(state->getShownImage(), state->getNormalImage());
    // Still the four taps: neither setting the index from code nor the cancelled press ran the
    // callback.
    EXPECT_EQ(seen.size(), 4u);

    toggle->setEnabled(false);
    tap({100, 100});
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
}

TEST_F(MenuTest, CallbackMayReplaceTheScreenOrRemoveTheMenu) {
    Menu* menu = addMenu(screen);
    // The callback takes down the menu that is still handling the touch, and with it the item that
    // holds this lambda, so they have to stay alive until it returns. It uses menu through a raw
    // pointer and can run only once.
    auto* item = MenuItemSprite::create(box(100, 50), nullptr, [&](Ref*) {
        menu->removeFromParent();
        d->replaceScene(Scene::create());
    });
    item->setPosition(200, 300);
    menu->addChild(item);
    // Taken once the menu is complete. The new scene adds a node, but the old scene, screen, menu,
    // item and image go, so the count must still fall.
    int64_t liveBefore = Node::liveNodes();
    tap({200, 300});
    d->step(1 / 60.f);
    d->step(1 / 60.f);
    EXPECT_LT(Node::liveNodes(), liveBefore);  // the old screen and its menu are gone
    tap({200, 300});                           // nothing left to press; must not crash
}

TEST_F(MenuTest, TwoFingersOnlyTheFirstPresses) {
    Menu* menu = addMenu(screen);
    MenuItemSprite* a = addButton(menu, 200, 300);
    addButton(menu, 200, 400);
    td()->touchBegan(0, {200, 300});
    td()->touchBegan(1, {200, 400});
    // The second finger lifts first, so if the menu had followed it, the upper button would be the
    // first sender. The menu keeps to the finger it claimed, and a is the only one.
    td()->touchEnded(1, {200, 400});
    td()->touchEnded(0, {200, 300});
    ASSERT_EQ(screen->senders.size(), 1u);
    EXPECT_EQ(screen->senders[0], a);
}

TEST_F(MenuTest, ScriptedTouchesInFramePixels) {
    d->setFrameSize(Size(320, 568));  // one frame pixel = two design points
    Menu* menu = addMenu(screen);
    addButton(menu, 200, 300);
    InputEvent e{};
    e.type = InputEvent::TouchBegan;
    e.x = 100;
    // Frame pixels count down from the top while design points count up from the bottom: (200,
    // 300) is 100 pixels across and 150 up, so y is 568 - 150 = 418.
    e.y = 568 - 150;
    d->queueEvent(e);
    e.type = InputEvent::TouchEnded;
    d->queueEvent(e);
    // Both queued events are delivered in this one step, in order, which makes a full tap.
    d->step(1 / 60.f);
    EXPECT_EQ(screen->senders.size(), 1u);
}

TEST_F(MenuTest, ImageItemFromFrameNamesTakesTheNormalFramesSize) {
    Image img;
    img.width = 64;
    img.height = 32;
    img.rgba.assign(64 * 32 * 4, 255);
    Texture2D* tex = Texture2D::createWithImage(img);
    auto* cache = SpriteFrameCache::getInstance();
    cache->addSpriteFrame(SpriteFrame::createWithTexture(tex, Rect(0, 0, 40, 20)), "btn_ok.png");
    cache->addSpriteFrame(SpriteFrame::createWithTexture(tex, Rect(0, 0, 40, 20)), "btn_ok_s.png");
    // The cache may already have counted misses, so the checks below compare with this start value
    // instead of 0.
    size_t missesBefore = cache->getMissingFrameCount();

    auto* item =
        MenuItemImage::create("btn_ok.png", "btn_ok_s.png", screen, menu_selector(Screen::okCallback));
    ASSERT_NE(item, nullptr);
    // The size comes from the frame's 40 x 20 rectangle, not from the 64 x 32 texture.
    EXPECT_EQ(item->getContentSize(), Size(40, 20));
    EXPECT_EQ(cache->getMissingFrameCount(), missesBefore);
    auto* normal = dynamic_cast<Sprite*>(item->getNormalImage());
    auto* pressed = dynamic_cast<Sprite*>(item->getSelectedImage());
    ASSERT_TRUE(normal && pressed);
    // Both frames show the same part of the texture, so only the pointers can tell the pressed
    // image from the normal one.
    EXPECT_NE(normal, pressed);

    Menu* menu = addMenu(screen);
    item->setPosition(300, 300);
    menu->addChild(item);
    // Off the centre but inside the item, which covers x 280..320 and y 290..310.
    press({315, 305});
    EXPECT_EQ(item->getShownImage(), pressed);
    release({315, 305});
    EXPECT_EQ(screen->senders.size(), 1u);

    // A name that no sheet or file provides: the button still builds, empty, and the miss counts.
    auto* broken = MenuItemImage::create("no_such_button.png", "no_such_button_s.png", screen,
                                         menu_selector(Screen::okCallback));
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->getContentSize(), Size(0, 0));
    // One miss for each of the two names, normal and selected.
    EXPECT_EQ(cache->getMissingFrameCount(), missesBefore + 2);
}

}  // namespace
