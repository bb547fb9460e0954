// A game played in a frame of another size than the backend's: its picture lands scaled in the
// letterbox of its aspect inside the backend's frame, and the backend's touches reach the game
// at the design points under them, presses on the bars touching nothing.
#include <gtest/gtest.h>

#include <vector>

#include "bamboo/core/Layer.h"
#include "graphics_fixture.h"

using namespace bamboo;
using namespace graphics_test;

namespace {

// A headless backend that hands the director the events a test gives it.
class FeedingBackend : public HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    void pollEvents(std::vector<InputEvent>& out) override {
        out.insert(out.end(), pending.begin(), pending.end());
        pending.clear();
    }
    std::vector<InputEvent> pending;
};

// Where each finger's phases reached the game, in design points.
struct Catcher : TouchDelegate {
    ~Catcher() override {
        if (Director* d = Director::getInstanceIfAlive()) d->getTouchDispatcher()->removeDelegate(this);
    }
    bool onTouchBegan(Touch* t, Event*) override {
        seen.push_back({'b', t->getLocation()});
        return true;
    }
    void onTouchMoved(Touch* t, Event*) override { seen.push_back({'m', t->getLocation()}); }
    void onTouchEnded(Touch* t, Event*) override { seen.push_back({'e', t->getLocation()}); }
    std::vector<std::pair<char, Vec2>> seen;
};

struct Case {
    const char* label;
    int backendW, backendH;
    int playedW, playedH;
    PixelRect shown;  // where the played frame lands in the backend's
};

class PlayedFrame : public GraphicsTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        const Case& c = GetParam();
        Director::destroyInstance();
        m_feeding = new FeedingBackend(c.backendW, c.backendH, true);
        m_backend.reset(m_feeding);
        Director* d = Director::getInstance();
        d->setBackend(m_backend.get());
        d->setDesignResolutionSize(640, 1136, ResolutionPolicy::FIXED_WIDTH);
        d->setPlayedFrameSize(Size(static_cast<float>(c.playedW), static_cast<float>(c.playedH)));
    }
    InputEvent touch(InputEvent::Type type, float x, float y) {
        InputEvent e{};
        e.type = type;
        e.x = x;
        e.y = y;
        return e;
    }
    FeedingBackend* m_feeding = nullptr;
};

TEST_P(PlayedFrame, TheGameSeesItsOwnFrameAndShowsInTheLetterbox) {
    const Case& c = GetParam();
    Director* d = Director::getInstance();
    EXPECT_EQ(d->getFrameSize().width, c.playedW);
    EXPECT_EQ(d->getFrameSize().height, c.playedH);
    EXPECT_EQ(d->getShownFrameRect(), c.shown);

    // The whole visible design area in red, on black.
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(kRed, 640, d->getVisibleSize().height));
    const Image img = render(scene);
    ASSERT_EQ(img.width, c.backendW);
    ASSERT_EQ(img.height, c.backendH);
    const PixelRect& r = c.shown;
    for (auto [x, y] : {std::pair{r.x, r.y},
                        {r.x + r.w - 1, r.y},
                        {r.x, r.y + r.h - 1},
                        {r.x + r.w - 1, r.y + r.h - 1},
                        {r.x + r.w / 2, r.y + r.h / 2}})
        EXPECT_TRUE(colorNear(pixel(img, x, y), kRed)) << x << "," << y;
    // Round it, where there is a margin, nothing of the game.
    for (auto [x, y] : {std::pair{r.x - 1, r.y + r.h / 2},
                        {r.x + r.w, r.y + r.h / 2},
                        {r.x + r.w / 2, r.y - 1},
                        {r.x + r.w / 2, r.y + r.h}})
        if (x >= 0 && y >= 0 && x < c.backendW && y < c.backendH) {
            EXPECT_TRUE(colorNear(pixel(img, x, y), kBlack)) << x << "," << y;
        }

    // Back in the backend's frame, the game fills it again.
    d->setPlayedFrameSize(Size(0, 0));
    EXPECT_EQ(d->getFrameSize().width, c.backendW);
    EXPECT_EQ(d->getShownFrameRect(), (PixelRect{0, 0, c.backendW, c.backendH}));
    const Image whole = render(Scene::create());
    EXPECT_TRUE(colorNear(pixel(whole, r.x + r.w / 2, r.y + r.h / 2), kBlack));
}

TEST_P(PlayedFrame, TouchesLandOnTheDesignPointsUnderThem) {
    const Case& c = GetParam();
    Director* d = Director::getInstance();
    Scene* scene = Scene::create();
    d->runWithScene(scene);
    d->step(1 / 60.f);
    Catcher catcher;
    d->getTouchDispatcher()->addTargetedDelegate(&catcher, 0, true);
    const PixelRect& r = c.shown;
    // The design point at the middle of the played frame, and at its top-left corner.
    const Vec2 middle = d->convertToGL(Vec2(c.playedW / 2.0f, c.playedH / 2.0f));
    const Vec2 corner = d->convertToGL(Vec2(0, 0));

    // A press on the margin round the picture (where there is one) is nobody's.
    if (r.x > 0 || r.y > 0) {
        m_feeding->pending = {touch(InputEvent::TouchBegan, r.x > 0 ? r.x - 1.0f : r.x + r.w / 2.0f,
                                    r.y > 0 ? r.y - 1.0f : r.y + r.h / 2.0f)};
        d->step(1 / 60.f);
        EXPECT_TRUE(catcher.seen.empty());
    }
    // A drag from the middle off the picture's top-left goes on along its edge.
    m_feeding->pending = {touch(InputEvent::TouchBegan, r.x + r.w / 2.0f, r.y + r.h / 2.0f),
                          touch(InputEvent::TouchMoved, r.x - 50.0f, r.y - 50.0f),
                          touch(InputEvent::TouchEnded, r.x - 50.0f, r.y - 50.0f)};
    d->step(1 / 60.f);
    ASSERT_EQ(catcher.seen.size(), 3u);
    EXPECT_EQ(catcher.seen[0].first, 'b');
    EXPECT_NEAR(catcher.seen[0].second.x, middle.x, 1.5);
    EXPECT_NEAR(catcher.seen[0].second.y, middle.y, 1.5);
    for (int i : {1, 2}) {
        EXPECT_NEAR(catcher.seen[i].second.x, corner.x, 0.01);
        EXPECT_NEAR(catcher.seen[i].second.y, corner.y, 0.01);
    }
    // Queued events (scripts) already speak the played frame's pixels.
    catcher.seen.clear();
    d->queueEvent(touch(InputEvent::TouchBegan, c.playedW / 2.0f, c.playedH / 2.0f));
    d->step(1 / 60.f);
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_NEAR(catcher.seen[0].second.x, middle.x, 0.01);
    EXPECT_NEAR(catcher.seen[0].second.y, middle.y, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PlayedFrame,
    ::testing::Values(Case{"phone_in_a_wide_window", 1280, 720, 450, 800, {437, 0, 405, 720}},
                      Case{"big_phone_in_a_small_window", 450, 800, 1080, 1920, {0, 0, 450, 800}},
                      Case{"square_in_a_tall_frame", 405, 720, 720, 720, {0, 157, 405, 405}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.label; });

}  // namespace
