// The feel of the board drawn off-screen: a cleared piece pops (a short burst round its cell in
// its own colour) instead of vanishing, a special's burst is bigger and shakes the board, and a
// piece in the hand lifts with a soft shadow. The frames are kept as PNGs with the screen
// pictures (board_effects/) for people to look at. None of it may draw from the board's random
// numbers or outlast its moment.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "App/CUITextureFactory.h"
#include "Board/CClearPop.h"
#include "Board/CDragLift.h"
#include "bamboo/backend/Backend.h"
#include "board_play_fixture.h"

namespace {

std::string picturesDir() { return std::string(MOSSBELL_SCREENS_OUT_DIR) + "/board_effects/"; }

class BoardEffectsTest : public BoardPlayTest {
protected:
    void SetUp() override {
        setUpGame();
        if (HasFatalFailure()) return;
        // Textures go to the device current when they load: one that draws.
        startDirector(640, 1136, true);
        CUITextureFactory::load();
        ASSERT_NE(m_backend->renderDevice(), nullptr);
        runBareGameLayer();
        if (HasFatalFailure()) return;
        m_layer->m_bNewBoard = false;
        holdGenerators();
        m_layer->m_iSuspend = 0;
        mkdir(MOSSBELL_SCREENS_OUT_DIR, 0755);
        mkdir(picturesDir().c_str(), 0755);
        CClearPop::seedScatter(1);
    }

    bamboo::Image frame(const std::string& name) {
        step();
        return grab(name);
    }
    // The frame last drawn, without a further step.
    bamboo::Image grab(const std::string& name) {
        bamboo::Image image;
        EXPECT_TRUE(m_backend->renderDevice()->readPixels(image));
        EXPECT_TRUE(m_backend->savePng(image, picturesDir() + name + ".png"));
        return image;
    }

    // Frame pixel of a layer point (the layer sits 88 design units up; frame y runs down).
    static int frameX(float x) { return static_cast<int>(std::lround(x)); }
    static int frameY(float y) { return static_cast<int>(std::lround(1136 - (y + 88))); }

    // Share of the pixels on the ring of radii [r0, r1) round (x, y) (layer point) that differ
    // clearly in a and b.
    static double ringChanged(const bamboo::Image& a, const bamboo::Image& b, bamboo::Vec2 at, float r0,
                              float r1) {
        const int cx = frameX(at.x), cy = frameY(at.y), r = static_cast<int>(std::ceil(r1));
        int n = 0, all = 0;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x) {
                const float d = std::hypot(static_cast<float>(x - cx), static_cast<float>(y - cy));
                if (d < r0 || d >= r1 || x < 0 || y < 0 || x >= a.width || y >= a.height) continue;
                ++all;
                const uint8_t* p = a.pixel(x, y);
                const uint8_t* q = b.pixel(x, y);
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60) ++n;
            }
        return all ? static_cast<double>(n) / all : 0;
    }

    // How many pops are on the layer now.
    int pops() const {
        int n = 0;
        for (bamboo::Node* child : m_layer->getChildren())
            if (dynamic_cast<CClearPop*>(child)) ++n;
        return n;
    }

    float cell() const { return m_layer->m_fCellW; }
};

TEST_F(BoardEffectsTest, AClearedPiecePopsRoundItsCellAndIsGoneSoon) {
    // Row 6, clear of the prop bar below the board; the bird stands on a column of its own.
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", "..b....", "..g....", "p.m.r.g"});
    const bamboo::Vec2 at = m_layer->cellCenter(6, 2);
    const bamboo::Image before = frame("pop_before");
    m_layer->getPanda(6, 2)->explode();
    EXPECT_EQ(pops(), 1);
    step(3);
    const bamboo::Image burst = grab("pop_burst");
    // The burst reaches past the cell the piece filled: the ring and the particles.
    EXPECT_GT(ringChanged(before, burst, at, 0.55f * cell(), 0.8f * cell()), 0.15);
    // Blue particles of the bird, round it.
    int blue = 0;
    for (int y = frameY(at.y) - static_cast<int>(cell()); y < frameY(at.y) + cell(); ++y)
        for (int x = frameX(at.x) - static_cast<int>(cell()); x < frameX(at.x) + cell(); ++x) {
            const uint8_t* p = burst.pixel(x, y);
            if (p[2] > 200 && p[2] > p[0] + 80 && p[2] > p[1] + 30) ++blue;
        }
    EXPECT_GT(blue, 40);
    // A neighbour two cells away is left alone.
    EXPECT_LT(ringChanged(before, burst, m_layer->cellCenter(8, 4), 0, 0.3f * cell()), 0.02);
    EXPECT_LT(ringChanged(before, burst, m_layer->cellCenter(6, 5), 0, 0.5f * cell()), 0.02);
    // A fifth of a second later it is over (the leaves it shook loose still drift).
    stepFor(0.3f);
    grab("pop_after");
    EXPECT_EQ(pops(), 0);
}

TEST_F(BoardEffectsTest, ASpecialBurstsBigAndShakesTheBoardBackToRest) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", "...c...", "..bgr..", "p.mcr.g"});
    place(5, 3, CPanda::TYPE_MONKEY, CPanda::VARIANT_LIGHT);
    const bamboo::Vec2 rest = m_layer->m_pBoardNode->getPosition();
    const bamboo::Vec2 at = m_layer->cellCenter(5, 3);
    const bamboo::Image before = frame("big_pop_before");
    m_layer->getPanda(5, 3)->explode();
    // The light's own burst, and the plain ones of the neighbours it blows up.
    int big = 0;
    for (bamboo::Node* child : m_layer->getChildren())
        if (auto* pop = dynamic_cast<CClearPop*>(child)) big += pop->isBig();
    EXPECT_EQ(big, 1);
    step(4);
    const bamboo::Image burst = grab("big_pop_burst");
    EXPECT_NE(m_layer->m_pBoardNode->getPosition(), rest) << "the board shakes";
    // The big ring reaches well past the neighbouring cells.
    EXPECT_GT(ringChanged(before, burst, at, 1.1f * cell(), 1.4f * cell()), 0.1);
    // The neighbours burn for a second before they go, each with a pop of its own.
    stepFor(1.6f);
    EXPECT_EQ(pops(), 0);
    EXPECT_EQ(m_layer->m_pBoardNode->getPosition(), rest) << "the board is back where it rests";
}

TEST_F(BoardEffectsTest, ShakesThatOverlapLeaveTheBoardAtRest) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "p.b.r.g"});
    const bamboo::Vec2 rest = m_layer->m_pBoardNode->getPosition();
    CClearPop::spawn(m_layer, m_layer->getPanda(8, 0), true, m_layer->m_pBoardNode);
    step(3);
    CClearPop::spawn(m_layer, m_layer->getPanda(8, 2), true, m_layer->m_pBoardNode);
    step(5);
    CClearPop::spawn(m_layer, m_layer->getPanda(8, 4), true, m_layer->m_pBoardNode);
    stepFor(0.6f);
    EXPECT_EQ(pops(), 0);
    EXPECT_EQ(m_layer->m_pBoardNode->getPosition(), rest);
}

TEST_F(BoardEffectsTest, AHeldPieceLiftsWithAShadowAndSettlesExactly) {
    // The cat on top of a column, clear of the prop bar.
    setBoard(
        {".......", ".......", ".......", ".......", ".......", "..c....", "..b....", "..g....", "..m...."});
    CPanda* cat = m_layer->getPanda(5, 2);
    const float sx = cat->getScaleX(), sy = cat->getScaleY();
    const bamboo::Image before = frame("lift_before");
    touchCell(bamboo::InputEvent::TouchBegan, 5, 2);
    stepFor(0.2f);
    ASSERT_EQ(m_layer->m_pDragPanda, cat);
    const bamboo::Image held = grab("lift_held");
    EXPECT_FLOAT_EQ(cat->getScaleX(), sx * CDragLift::LIFT_SCALE);
    EXPECT_FLOAT_EQ(cat->getScaleY(), sy * CDragLift::LIFT_SCALE);
    ASSERT_NE(cat->getChildByTag(CDragLift::TAG_SHADOW), nullptr);
    // Larger: the piece now covers the ring just outside where it rested...
    const bamboo::Vec2 at = m_layer->cellCenter(5, 2);
    // ...and the shadow darkens the board beside it.
    const int x = frameX(at.x + 0.5f * cell()) + 3, y = frameY(at.y - 0.2f * cell());
    const uint8_t* under = held.pixel(x, y);
    const uint8_t* bare = before.pixel(x, y);
    EXPECT_LT(under[0] + under[1] + under[2] + 30, bare[0] + bare[1] + bare[2])
        << "no shadow under the piece";
    EXPECT_GT(ringChanged(before, held, at, 0.47f * cell(), 0.53f * cell()), 0.1);
    // Moved up a row and let go: back to its own size, no shadow, and it falls back.
    touchCell(bamboo::InputEvent::TouchMoved, 4, 2);
    step(2);
    EXPECT_EQ(m_layer->getPanda(4, 2), cat);
    EXPECT_FLOAT_EQ(cat->getScaleX(), sx * CDragLift::LIFT_SCALE);
    touchCell(bamboo::InputEvent::TouchEnded, 4, 2);
    step(2);
    EXPECT_EQ(m_layer->m_pDragPanda, nullptr);
    EXPECT_FLOAT_EQ(cat->getScaleX(), sx);
    EXPECT_FLOAT_EQ(cat->getScaleY(), sy);
    EXPECT_EQ(cat->getChildByTag(CDragLift::TAG_SHADOW), nullptr);
    stepFor(0.3f);
    EXPECT_EQ(m_layer->getPanda(5, 2), cat);
    grab("lift_settled");
}

TEST_F(BoardEffectsTest, AHeldPieceThatBurnsSettlesToo) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "..c...."});
    CPanda* cat = m_layer->getPanda(8, 2);
    cat->retain();
    const float sx = cat->getScaleX();
    touchCell(bamboo::InputEvent::TouchBegan, 8, 2);
    stepFor(0.2f);
    ASSERT_EQ(m_layer->m_pDragPanda, cat);
    cat->burn();  // the board lets go of it
    step();
    EXPECT_FLOAT_EQ(cat->getScaleX(), sx);
    EXPECT_EQ(cat->getChildByTag(CDragLift::TAG_SHADOW), nullptr);
    cat->release();
}

TEST_F(BoardEffectsTest, EveryAnimalReadsInEveryState) {
    // Columns: the seven animals; rows 3 to 8: plain, locked, light, fire, lightning, black hole.
    const int variants[] = {CPanda::VARIANT_NONE, CPanda::VARIANT_LOCK,      CPanda::VARIANT_LIGHT,
                            CPanda::VARIANT_FIRE, CPanda::VARIANT_LIGHTNING, CPanda::VARIANT_BLACKHOLE};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < CGameLayer::COLUMNS; ++c) place(3 + r, c, c, variants[r]);
    // The board holds still (no group is searched) while the overlays play.
    m_layer->m_iSuspend = 1;
    stepFor(0.3f);
    const bamboo::Image board = grab("every_state");
    // The middle of every face shows through its state's marks as it does on the plain piece.
    auto faceDifference = [&](int row, int column) {
        const bamboo::Vec2 at = m_layer->cellCenter(row, column), plain = m_layer->cellCenter(3, column);
        const int half = static_cast<int>(0.2f * cell());
        double d = 0;
        int n = 0;
        for (int dy = -half; dy <= half; ++dy)
            for (int dx = -half; dx <= half; ++dx) {
                const uint8_t* p = board.pixel(frameX(at.x) + dx, frameY(at.y) + dy);
                const uint8_t* q = board.pixel(frameX(plain.x) + dx, frameY(plain.y) + dy);
                d += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
                ++n;
            }
        return d / n;
    };
    for (int r = 1; r < 6; ++r)
        for (int c = 0; c < CGameLayer::COLUMNS; ++c)
            EXPECT_LT(faceDifference(3 + r, c), 12.0)
                << "row " << 3 + r << ", animal " << c << ": the face is covered";
}

struct SpecialCase {
    int variant;
    const char* name;
    // Share of the ring round it that the effect changes at least: the fire flies off as one
    // small ball and comes down elsewhere, the others burst round their cell.
    double reach;
};

class SpecialMidClear : public BoardEffectsTest, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialMidClear, BurstsOverABoardWithALockOnEveryAnimal) {
    // A locked piece of every animal in row 6, the special on top of it in the middle, plain
    // pieces below: the picture of the clear in full swing, kept for people to look at.
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", "PMCBREG", "mcbregp", "cbregpm"});
    place(5, 3, CPanda::TYPE_BIRD, GetParam().variant);
    const bamboo::Vec2 at = m_layer->cellCenter(5, 3);
    const bamboo::Image before = frame(std::string("special_") + GetParam().name + "_before");
    m_layer->getPanda(5, 3)->explode();
    step(4);
    const bamboo::Image burst = grab(std::string("special_") + GetParam().name + "_burst");
    // Half a second on, the clear is still under way (the fire has flown and comes down, the
    // neighbours burn): another picture of it.
    stepFor(0.5f);
    const bamboo::Image clearing = grab(std::string("special_") + GetParam().name + "_clearing");
    // The special's effect reaches well past its own cell in one picture or the other.
    const double reach = std::max(ringChanged(before, burst, at, 0.6f * cell(), 2.5f * cell()),
                                  ringChanged(before, clearing, at, 0.6f * cell(), 2.5f * cell()));
    std::printf("%s: %.3f of the ring round the special changed\n", GetParam().name, reach);
    EXPECT_GT(reach, GetParam().reach) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Specials, SpecialMidClear,
                         ::testing::Values(SpecialCase{CPanda::VARIANT_LIGHT, "light", 0.2},
                                           SpecialCase{CPanda::VARIANT_FIRE, "fire", 0.025},
                                           SpecialCase{CPanda::VARIANT_LIGHTNING, "lightning", 0.2},
                                           SpecialCase{CPanda::VARIANT_BLACKHOLE, "black_hole", 0.2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardEffectsTest, NeitherEffectDrawsFromTheBoardsRandomNumbers) {
    setBoard(
        {".......", ".......", ".......", ".......", ".......", ".......", ".......", ".......", "..c.b.."});
    unsigned short state[3] = {1, 2, 3};
    seed48(state);
    const long expected = lrand48();
    seed48(state);
    CClearPop::spawn(m_layer, m_layer->getPanda(8, 2), true, m_layer->m_pBoardNode);
    CClearPop::spawn(m_layer, m_layer->getPanda(8, 4), false, nullptr);
    CDragLift* lift = CDragLift::lift(m_layer, m_layer->getPanda(8, 4));
    ASSERT_NE(lift, nullptr);
    EXPECT_EQ(lrand48(), expected);
}

}  // namespace
