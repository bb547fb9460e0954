// The table view: only visible rows exist, rows are reused, the ends hold after release, taps
// find the right row, reloads follow the data, and drawing stays inside the view.
#include "bamboo/services/TableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bamboo/core/Director.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/Menu.h"
#include "bamboo/core/MenuItemSprite.h"
#include "bamboo/core/Renderer.h"
#include "bamboo/core/Scene.h"

using namespace bamboo;

namespace {

int g_liveCells = 0;
int g_cellsMade = 0;

// Counts instances, to see that scrolling reuses cells instead of making new ones.
class CountingCell : public TableViewCell {
public:
    static CountingCell* create() {
        auto* c = new CountingCell();
        c->init();
        c->autorelease();
        return c;
    }
    ~CountingCell() override { --g_liveCells; }

private:
    CountingCell() {
        ++g_liveCells;
        ++g_cellsMade;
    }
};

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    unsigned count = 9;
    Size size{400, 100};
    std::vector<unsigned> touched;
    std::vector<unsigned> asked;
    int scrolls = 0;

    Size cellSizeForTable(TableView*) override { return size; }
    TableViewCell* tableCellAtIndex(TableView* table, unsigned idx) override {
        asked.push_back(idx);
        TableViewCell* cell = table->dequeueCell();
        if (!cell) cell = CountingCell::create();
        cell->removeAllChildren();
        // Something to draw, a little larger than the row so clipping has work to do.
        cell->addChild(LayerColor::create(Color4B(200, 50, 50, 255), size.width + 20, size.height));
        return cell;
    }
    unsigned numberOfCellsInTableView(TableView*) override { return count; }
    void tableCellTouched(TableView*, TableViewCell* cell) override { touched.push_back(cell->getIdx()); }
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
};

// Records what reaches the device, to check clipping.
struct RecordingDevice : RenderDevice {
    std::vector<Vertex> vertices;
    TextureHandle createTexture(const Image&) override { return 1; }
    void destroyTexture(TextureHandle) override {}
    void beginFrame(const Color4B&) override { vertices.clear(); }
    void drawGeometry(TextureHandle, const Vertex* v, int, const int* idx, int n) override {
        for (int i = 0; i < n; ++i) vertices.push_back(v[idx[i]]);
    }
    void endFrame() override {}
    bool readPixels(Image&) override { return false; }
};

struct RecordingBackend : Backend {
    RecordingDevice device;
    const char* name() const override { return "recording"; }
    bool isHeadless() const override { return true; }
    Size getFrameSize() const override { return Size(640, 1136); }
    RenderDevice* renderDevice() override { return &device; }
    void pollEvents(std::vector<InputEvent>&) override {}
    bool decodeImage(const std::vector<uint8_t>&, Image&) override { return false; }
    bool savePng(const Image&, const std::string&) override { return false; }
};

constexpr float kDt = 1 / 60.f;

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_liveCells = g_cellsMade = 0;
        d = Director::getInstance();
        Scene* scene = Scene::create();
        table = TableView::create(&rows, Size(400, 450));  // 4.5 rows of 100 fit
        table->setDelegate(&rows);
        table->setVerticalFillOrder(TableViewVerticalFillOrder::TOP_DOWN);
        table->setPosition(100, 160);
        table->reloadData();
        scene->addChild(table, 301);
        d->runWithScene(scene);
        d->step(kDt);
    }
    void TearDown() override { Director::destroyInstance(); }

    TouchDispatcher* td() { return d->getTouchDispatcher(); }
    size_t cellNodes() const { return table->getContainer()->getChildrenCount(); }
    float offsetY() const { return table->getContentOffset().y; }
    enum Release { HOLD_THEN_LIFT, FLING, KEEP_DOWN };
    // Drags from (300, y) by dy in steps of `step` points, one frame per step. HOLD_THEN_LIFT
    // rests the finger for a few frames first, so the list does not glide on.
    void drag(float y, float dy, float step = 20, Release release = HOLD_THEN_LIFT) {
        td()->touchBegan(0, {300, y});
        int n = static_cast<int>(std::ceil(std::fabs(dy) / step));
        for (int i = 1; i <= n; ++i) {
            td()->touchMoved(0, {300, y + dy * i / n});
            d->step(kDt);
            maxCells = std::max(maxCells, cellNodes());
        }
        if (release == KEEP_DOWN) return;
        if (release == HOLD_THEN_LIFT) settle(10);
        td()->touchEnded(0, {300, y + dy});
    }
    void settle(int frames = 120) {
        for (int i = 0; i < frames; ++i) {
            d->step(kDt);
            maxCells = std::max(maxCells, cellNodes());
        }
    }
    void tap(Vec2 p) {
        td()->touchBegan(0, p);
        td()->touchEnded(0, p);
    }

    Director* d = nullptr;
    Rows rows;
    TableView* table = nullptr;
    size_t maxCells = 0;
};

TEST_F(TableViewTest, StartsAtRowZeroOnTopWithOnlyVisibleRows) {
    EXPECT_FLOAT_EQ(offsetY(), 450 - 900);
    EXPECT_EQ(cellNodes(), 5u);  // rows 0-3 whole, row 4 half
    for (unsigned i = 0; i < 5; ++i) ASSERT_NE(table->cellAtIndex(i), nullptr) << i;
    EXPECT_EQ(table->cellAtIndex(5), nullptr);
    // Row 0's top edge is the view's top edge.
    TableViewCell* top = table->cellAtIndex(0);
    EXPECT_FLOAT_EQ(top->convertToWorldSpace(Vec2(0, 100)).y, 160 + 450);
}

TEST_F(TableViewTest, ScrollingEndToEndKeepsAtMostSixCellsAndReusesThem) {
    drag(200, 700, 7);  // finger up: the list moves up to its end (450 points of travel)
    settle();
    EXPECT_FLOAT_EQ(offsetY(), 0);
    EXPECT_NE(table->cellAtIndex(8), nullptr);
    EXPECT_EQ(table->cellAtIndex(0), nullptr);
    drag(600, -700, 7);
    settle();
    EXPECT_FLOAT_EQ(offsetY(), -450);
    EXPECT_NE(table->cellAtIndex(0), nullptr);
    EXPECT_LE(maxCells, 6u);
    EXPECT_GE(maxCells, 5u);
    EXPECT_LE(g_cellsMade, 6);  // every other row came from dequeueCell
    EXPECT_LE(g_liveCells, 6);
}

struct OvershootCase {
    const char* label;
    float startY, dy;  // a drag well past one end
    float restingOffset;
};

class TableViewEnds : public TableViewTest, public ::testing::WithParamInterface<OvershootCase> {};

TEST_P(TableViewEnds, DraggingPastAnEndStretchesALittleAndSnapsBack) {
    const auto& c = GetParam();
    drag(c.startY, c.dy, 20, KEEP_DOWN);
    float overshoot = std::fabs(offsetY() - c.restingOffset);
    EXPECT_GT(overshoot, 0);           // a little rubber band while the finger is down
    EXPECT_LE(overshoot, 450 * 0.2f);  // but not much
    td()->touchEnded(0, {300, c.startY + c.dy});
    settle(30);  // half a second is plenty
    EXPECT_FLOAT_EQ(offsetY(), c.restingOffset);
    EXPECT_FALSE(table->isMoving());
}

INSTANTIATE_TEST_SUITE_P(Table, TableViewEnds,
                         ::testing::Values(OvershootCase{"pull_down_at_top", 300, -300, -450},
                                           OvershootCase{"push_up_past_bottom", 200, 1200, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TableViewTest, FlingGlidesOnThenStopsWithinTheEnds) {
    drag(250, 120, 40, FLING);  // fast: 40 points a frame
    float atRelease = offsetY();
    d->step(kDt);
    EXPECT_GT(offsetY(), atRelease);  // still moving after the finger left
    settle(240);
    float rest = offsetY();
    EXPECT_FALSE(table->isMoving());
    EXPECT_GE(rest, -450);
    EXPECT_LE(rest, 0);
    EXPECT_GT(rest, atRelease);
    settle(10);
    EXPECT_EQ(offsetY(), rest);
}

TEST_F(TableViewTest, TapReportsTheRowUnderTheFinger) {
    tap({300, 360});  // the view spans y 160..610; rows of 100 from the top
    tap({300, 605});
    tap({300, 165});
    tap({90, 360});   // left of the view
    tap({300, 620});  // above it
    EXPECT_EQ(rows.touched, (std::vector<unsigned>{2, 0, 4}));

    drag(300, 150);  // one and a half rows up
    settle();
    rows.touched.clear();
    tap({300, 350});
    EXPECT_EQ(rows.touched, (std::vector<unsigned>{4}));
}

TEST_F(TableViewTest, ADragIsNotATap) {
    drag(300, 40, 10);
    drag(300, ScrollView::DRAG_THRESHOLD / 2, 10);  // a jitter under the threshold still taps
    EXPECT_EQ(rows.touched.size(), 1u);
}

TEST_F(TableViewTest, ReloadFollowsTheCountAndKeepsThePosition) {
    drag(300, 150);
    settle();
    EXPECT_FLOAT_EQ(offsetY(), -300);

    rows.count = 12;
    rows.asked.clear();
    table->reloadData();
    EXPECT_FLOAT_EQ(offsetY(), 450 - 1200 + 150);  // still 150 down from the top
    ASSERT_NE(table->cellAtIndex(1), nullptr);
    EXPECT_EQ(table->cellAtIndex(0), nullptr);
    EXPECT_FALSE(rows.asked.empty());  // rows were asked for again

    rows.count = 3;  // shorter than the view: rows sit at the top, nothing scrolls
    table->reloadData();
    EXPECT_EQ(cellNodes(), 3u);
    EXPECT_FLOAT_EQ(table->cellAtIndex(0)->convertToWorldSpace(Vec2(0, 100)).y, 610);
    drag(300, 200);
    settle();
    EXPECT_FLOAT_EQ(table->cellAtIndex(0)->convertToWorldSpace(Vec2(0, 100)).y, 610);

    rows.count = 0;
    table->reloadData();
    EXPECT_EQ(cellNodes(), 0u);
    tap({300, 500});
    EXPECT_TRUE(rows.touched.empty());
}

TEST_F(TableViewTest, ButtonsInRowsOnlyReactInsideTheView) {
    // A button that sticks out of row 0 above the view: its hidden part must not take touches.
    int presses = 0;
    TableViewCell* row0 = table->cellAtIndex(0);
    Node* img = Node::create();
    img->setContentSize(Size(100, 80));
    auto* item = MenuItemSprite::create(img, nullptr, [&](Ref*) { ++presses; });
    item->setAnchorPoint(Vec2(0, 0));
    item->setPosition(0, 50);  // row-local y 50..130, the view ends at 100
    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    menu->addChild(item);
    row0->addChild(menu);
    d->step(kDt);
    tap({150, 600});  // inside the view
    tap({150, 630});  // the clipped part
    EXPECT_EQ(presses, 1);
}

class TableViewDrawing : public ::testing::Test {
protected:
    void TearDown() override { Director::destroyInstance(); }
    RecordingBackend backend;
};

TEST_F(TableViewDrawing, NothingIsDrawnOutsideTheView) {
    Director* d = Director::getInstance();
    d->setBackend(&backend);
    Rows rows;
    TableView* table = TableView::create(&rows, Size(400, 450));
    table->setPosition(100, 160);
    table->reloadData();
    table->setContentOffset(Vec2(0, -425));  // rows cut at both edges
    Scene* scene = Scene::create();
    scene->addChild(table);
    d->runWithScene(scene);
    d->step(kDt);
    const auto& v = backend.device.vertices;
    ASSERT_FALSE(v.empty());
    // The frame is exactly the design size, so pixels = points with y flipped.
    float minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const Vertex& p : v) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_FLOAT_EQ(minX, 100);
    EXPECT_FLOAT_EQ(maxX, 500);
    EXPECT_FLOAT_EQ(minY, 1136 - 610);
    EXPECT_FLOAT_EQ(maxY, 1136 - 160);
}

TEST_F(TableViewDrawing, ClippedQuadsKeepTheirTextureMapping) {
    Renderer r;
    r.setViewport(1, 1, 0, 0, 100);
    RecordingDevice& dev = backend.device;
    dev.beginFrame(Color4B());
    r.begin(&dev);
    const Vec2 corners[4] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
    const Vec2 uv[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    r.pushClipRect(Rect(-10, 25, 60, 200));  // keeps x 0..50, y 25..100
    r.drawQuad(nullptr, corners, uv, Color4B(255, 0, 0, 255));
    r.pushClipRect(Rect(200, 200, 10, 10));  // nested and disjoint: nothing passes
    r.drawSolidQuad(corners, Color4B(0, 255, 0, 255));
    r.popClipRect();
    r.popClipRect();
    r.drawSolidQuad(corners, Color4B(0, 0, 255, 255));  // unclipped again
    EXPECT_EQ(r.end(), 1);                              // clipping never splits a batch
    r.submit();
    ASSERT_GT(dev.vertices.size(), 6u);
    for (const Vertex& v : dev.vertices) {
        if (v.color.b == 255) continue;
        ASSERT_EQ(v.color.r, 255) << "the fully clipped quad leaked";
        EXPECT_LE(v.x, 50.001f);
        EXPECT_LE(v.y, 75.001f);  // pixel rows: world y 25 is row 75
        // u follows x and v follows the pixel row on this unrotated quad.
        EXPECT_NEAR(v.u, v.x / 100, 1e-5);
        EXPECT_NEAR(v.v, v.y / 100, 1e-5);
    }
}

}  // namespace
