// What a player sees of the blasts and props: frames drawn off-screen mid-animation, kept as
// PNGs (in special_pictures/ beside the test program) for people to look at, and checked where
// the effect must show.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Board/CLightning.h"
#include "bamboo/backend/Backend.h"
#include "bamboo/core/Menu.h"
#include "board_fixture.h"

namespace {

// special_pictures/ beside this program, wherever it is run from.
std::string picturesDir() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("./x");
    return dir.substr(0, dir.rfind('/')) + "/special_pictures/";
}

class SpecialPicturesTest : public board_test::BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        // Textures go to the device of the backend current when they load: start over on one
        // that draws.
        startDirector(640, 1136, true);
        CUITextureFactory::load();
        ASSERT_NE(m_backend->renderDevice(), nullptr);
        startGame(true);
        fillFrom(0);
        mkdir(picturesDir().c_str(), 0755);
    }

    bamboo::Image frame(const std::string& name) {
        step();
        bamboo::Image image;
        EXPECT_TRUE(m_backend->renderDevice()->readPixels(image));
        EXPECT_TRUE(m_backend->savePng(image, picturesDir() + name + ".png"));
        return image;
    }

    CPanda* replace(int row, int column, int variant) {
        CPanda* old = m_layer->getPanda(row, column);
        m_layer->setPanda(row, column, nullptr);
        m_layer->m_pBoardNode->removeChild(old, true);
        return place(row, column, (row + column) % 4, variant);
    }

    // Frame pixel row of a layer y (the layer sits 88 design units up; frame y runs down).
    int frameY(float layerY) const { return static_cast<int>(1136 - (layerY + 88)); }

    // Share of the pixels of frame row y, between x0 and x1, that differ clearly in a and b.
    static double changed(const bamboo::Image& a, const bamboo::Image& b, int y, int x0, int x1) {
        int n = 0;
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = a.pixel(x, y);
            const uint8_t* q = b.pixel(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60) ++n;
        }
        return static_cast<double>(n) / (x1 - x0);
    }

    // The same for pictures the board may shake between: the least share over the board's
    // shake offsets (up to 7 pixels either way), so only a real change counts.
    static double changedShaken(const bamboo::Image& a, const bamboo::Image& b, int y, int x0, int x1) {
        double least = 1;
        for (int sy = -7; sy <= 7; ++sy)
            for (int sx = -7; sx <= 7; ++sx) {
                int n = 0;
                for (int x = x0; x < x1; ++x) {
                    const uint8_t* p = a.pixel(x, y);
                    const uint8_t* q = b.pixel(x + sx, y + sy);
                    if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60) ++n;
                }
                least = std::min(least, static_cast<double>(n) / (x1 - x0));
            }
        return least;
    }
};

TEST_F(SpecialPicturesTest, TheLightningBoltsShowOverTheirRowAndColumn) {
    replace(4, 3, CPanda::VARIANT_LIGHTNING);
    bamboo::Image before = frame("lightning_before");
    m_layer->getPanda(4, 3)->explode();
    stepFor(0.05f);
    bamboo::Image during = frame("lightning_bolts");
    const int x0 = static_cast<int>(m_layer->m_fOriginX), x1 = static_cast<int>(m_layer->m_fRightX);
    // Across the struck row, between two rows of animals: the bolt runs the board's width.
    const int y = frameY(m_layer->cellCenter(4, 0).y);
    EXPECT_GT(changed(before, during, y, x0, x1), 0.5);
    // Two rows up nothing is struck: only the bones of the struck column differ (the board
    // shakes with the blast).
    EXPECT_LT(changedShaken(before, during, frameY(m_layer->cellCenter(1, 0).y), x0, x1), 0.35);
}

TEST_F(SpecialPicturesTest, TheFireAndTheBlackHoleAtWork) {
    CPanda* fire = replace(0, 1, CPanda::VARIANT_FIRE);
    fire->retain();
    const bamboo::Image before = frame("fire_before");
    fire->explode();
    stepFor(1.0f);
    const bamboo::Image falling = frame("fire_falling");
    // The fire is on its way down column 1, burning what it passed; column 5 is untouched.
    const int fy = frameY(fire->getPositionY());
    fire->release();
    auto column = [&](int c, int* x0, int* x1) {
        *x0 = static_cast<int>(m_layer->m_fOriginX + c * m_layer->m_fCellW);
        *x1 = static_cast<int>(*x0 + m_layer->m_fCellW);
    };
    int x0, x1;
    column(1, &x0, &x1);
    const double atFire = changed(before, falling, fy, x0, x1);
    const double burnt = changed(before, falling, frameY(m_layer->cellCenter(1, 1).y), x0, x1);
    column(5, &x0, &x1);
    const double elsewhere = changed(before, falling, fy, x0, x1);
    EXPECT_GT(atFire, 0.3);
    EXPECT_GT(burnt, 0.3);
    EXPECT_LT(elsewhere, 0.05);

    CPanda* hole = replace(4, 5, CPanda::VARIANT_BLACKHOLE);
    const bamboo::Image beforeHole = frame("blackhole_before");
    hole->explode();
    stepFor(1.2f);
    const bamboo::Image pulling = frame("blackhole_pulling");
    // On their way to the hole, the pulled pieces have left their cells: the top row, far from
    // the hole, has mostly changed, and the hole's own cell shows its whirl.
    const int ox = static_cast<int>(m_layer->m_fOriginX), rx = static_cast<int>(m_layer->m_fRightX);
    const double topRow = changed(beforeHole, pulling, frameY(m_layer->cellCenter(0, 0).y), ox, rx);
    column(5, &x0, &x1);
    const double whirl = changed(beforeHole, pulling, frameY(m_layer->cellCenter(4, 5).y), x0, x1);
    EXPECT_GT(topRow, 0.3);
    EXPECT_GT(whirl, 0.3);
    EXPECT_LT(m_layer->countPandas(), CGameLayer::CELLS / 2);
}

TEST_F(SpecialPicturesTest, ThePropsInFlight) {
    CGameData::sharedGameData()->setPropsNum(1, 1);
    CGameData::sharedGameData()->setPropsNum(3, 1);
    bamboo::Image before = frame("props_before");
    for (bamboo::Node* child : m_layer->m_pPropsMenu->getChildren())
        if (child->getTag() == 1) m_layer->usePropsCallback(child);
    stepFor(0.4f);
    bamboo::Image rocket = frame("rocket_flying");
    // The flying rocket crosses the bottom row, from the right.
    const int y = frameY(130 * CConstants::SCALE_Y / CConstants::POSITION_SCALE);
    EXPECT_GT(changed(before, rocket, y, 320, 640), 0.3);
    EXPECT_LT(changed(before, rocket, y, 0, 300), 0.05);
    stepFor(1.5f);

    // The wand rises to the middle of the screen and sparkles there.
    const bamboo::Image beforeWand = frame("wand_before");
    for (bamboo::Node* child : m_layer->m_pPropsMenu->getChildren())
        if (child->getTag() == 3) m_layer->usePropsCallback(child);
    stepFor(1.0f);
    const bamboo::Image wand = frame("wand_sparkle");
    ASSERT_NE(m_layer->m_pWandEffect, nullptr);
    const float dy = CConstants::SCALE_Y / CConstants::POSITION_SCALE;
    const double sparkle = changed(beforeWand, wand, frameY(360 * dy), 220, 420);
    const double sparkleSides = changed(beforeWand, wand, frameY(360 * dy), 0, 60);
    EXPECT_GT(sparkle, 0.2);
    EXPECT_LT(sparkleSides, 0.05);

    // The storm whirls over the board and takes pieces with it.
    m_layer->m_iPropType = 0;
    const int piecesBefore = m_layer->countPandas();
    const bamboo::Image beforeStorm = frame("storm_before");
    m_layer->doPropsStrom();
    stepFor(0.2f);
    m_layer->doPropsEffect();
    stepFor(0.8f);
    const bamboo::Image storm = frame("storm");
    const double whirl = changed(beforeStorm, storm, frameY(400 * dy), 160, 480);
    EXPECT_GT(whirl, 0.3);
    EXPECT_LT(m_layer->countPandas(), piecesBefore / 2);
}

}  // namespace
