// The 2x picture set: which files a content scale draws from, and that a frame from the 2x sheet
// keeps its size in points and covers the same pixels as the plain one, only drawn sharper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/Texture2D.h"
#include "bamboo/core/TextureCache.h"
#include "graphics_fixture.h"

using namespace bamboo;

namespace {

class PictureSet : public graphics_test::GraphicsTest {
protected:
    void SetUp() override {
        m_savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({MOSSBELL_RESOURCES_DIR});
        FileUtils::getInstance()->addPictureSet("2x", 2);
    }
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        TextureCache::getInstance()->removeAllTextures();
        FileUtils::getInstance()->removePictureSets();
        FileUtils::getInstance()->setSearchPaths(m_savedPaths);
        GraphicsTest::TearDown();
    }

    // The frame as a sprite at the given scale in the middle of a frame-sized picture.
    Image drawFrame(const std::string& name, float scale) {
        SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        EXPECT_NE(f, nullptr);
        Scene* scene = Scene::create();
        if (f) {
            Sprite* s = Sprite::createWithSpriteFrame(f);
            s->setScale(scale);
            s->setPosition(Vec2(320, 568));
            scene->addChild(s);
        }
        return render(scene);
    }

    std::vector<std::string> m_savedPaths;
};

struct SetCase {
    int frameWidth;
    bool scaled;  // drawn from the 2x set
};

TEST_F(PictureSet, TheContentScalePicksTheNearestSet) {
    const SetCase cases[] = {{450, false}, {640, false}, {720, false}, {900, false},
                             {1080, true}, {1280, true}, {1440, true}, {1920, true}};
    for (const SetCase& c : cases) {
        const float scale = c.frameWidth / 640.0f;
        useBackend(c.frameWidth, c.frameWidth * 1136 / 640, false, scale);
        const std::string path = FileUtils::getInstance()->fullPathForFilename("common.png");
        EXPECT_EQ(path.find("/2x/") != std::string::npos, c.scaled) << c.frameWidth << ": " << path;
        EXPECT_FLOAT_EQ(FileUtils::getInstance()->pictureScaleOf(path), c.scaled ? 2.0f : 1.0f);
        // Files the set does not hold are the plain ones.
        EXPECT_EQ(FileUtils::getInstance()->fullPathForFilename("propseffect.plist"),
                  std::string(MOSSBELL_RESOURCES_DIR) + "/propseffect.plist");
        Texture2D* t = TextureCache::getInstance()->addImage("common.png");
        ASSERT_NE(t, nullptr);
        EXPECT_FLOAT_EQ(t->getPictureScale(), c.scaled ? 2.0f : 1.0f);
        EXPECT_FLOAT_EQ(t->getContentScale(), scale * (c.scaled ? 2.0f : 1.0f));
        TextureCache::getInstance()->removeAllTextures();
    }
}

TEST_F(PictureSet, AFrameKeepsItsPointsAndPixelsAndDrawsSharper) {
    const float scale = 1080 / 640.0f;
    const char* const frames[] = {"cat_normal.png", "about.png"};
    Image drawn[2][2];
    Size points[2][2];
    for (int set = 0; set < 2; ++set) {
        useBackend(1080, 1920, true, scale);
        if (set == 0) FileUtils::getInstance()->removePictureSets();
        ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("common.plist"));
        for (int i = 0; i < 2; ++i) {
            SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName(frames[i]);
            ASSERT_NE(f, nullptr);
            EXPECT_FLOAT_EQ(f->getTexture()->getPictureScale(), set ? 2.0f : 1.0f);
            points[set][i] = f->getOriginalSize();
            // The game scales every sprite by the frame's width over the design's.
            drawn[set][i] = drawFrame(frames[i], scale);
        }
        SpriteFrameCache::destroyInstance();
        TextureCache::getInstance()->removeAllTextures();
        FileUtils::getInstance()->addPictureSet("2x", 2);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(points[0][i], points[1][i]) << frames[i];
        const Image& plain = drawn[0][i];
        const Image& sharp = drawn[1][i];
        if (getenv("PICTURE_SET_DUMP")) {
            Image both;
            both.width = 2 * 200;
            both.height = 200;
            both.rgba.assign(size_t(both.width) * both.height * 4, 255);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x)
                    for (int c = 0; c < 4; ++c) {
                        both.pixel(x, y)[c] = plain.pixel(540 - 100 + x, plain.height / 2 - 100 + y)[c];
                        both.pixel(200 + x, y)[c] = sharp.pixel(540 - 100 + x, plain.height / 2 - 100 + y)[c];
                    }
            m_backend->savePng(both, std::string("/tmp/ps_") + frames[i]);
        }
        ASSERT_EQ(plain.width, sharp.width);
        // The same area in the same box; more contrast between neighbours in the 2x picture.
        struct Cover {
            long area = 0;
            int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        } cover[2];
        long edges[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const Image& img = drawn[k][i];
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x + 1 < img.width; ++x) {
                    const uint8_t* p = img.pixel(x, y);
                    if (p[0] + p[1] + p[2] > 120) {
                        Cover& c = cover[k];
                        ++c.area;
                        c.x0 = std::min(c.x0, x), c.x1 = std::max(c.x1, x);
                        c.y0 = std::min(c.y0, y), c.y1 = std::max(c.y1, y);
                    }
                    // Squared, so that a step counts for more than the same change spread out.
                    for (int c = 0; c < 3; ++c) {
                        const long d = p[c] - img.pixel(x + 1, y)[c];
                        edges[k] += d * d;
                    }
                }
        }
        std::printf("%s: area %ld against %ld; neighbour contrast %ld against %ld\n", frames[i],
                    cover[1].area, cover[0].area, edges[1], edges[0]);
        ASSERT_GT(cover[0].area, 3000) << frames[i];
        // Thin lines (the cat's whiskers) blur away in the magnified picture, so the boxes are
        // compared by their centres.
        EXPECT_NEAR(cover[1].area, cover[0].area, cover[0].area * 0.05) << frames[i];
        EXPECT_NEAR(cover[1].x0 + cover[1].x1, cover[0].x0 + cover[0].x1, 3) << frames[i];
        EXPECT_NEAR(cover[1].y0 + cover[1].y1, cover[0].y0 + cover[0].y1, 3) << frames[i];
        EXPECT_GT(edges[1], edges[0] * 1.25) << frames[i] << ": the 2x frame is no sharper";
    }
}

}  // namespace
