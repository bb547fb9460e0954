// What the texture cache does to hold less: pictures kept at half size with the same size in
// points, pixels given back while no screen shows them and read again when one does (or warmed
// up ahead), and PNGs decoded straight into their textures with the pixels SDL_image gives.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/backend/sdl/SdlImageCodec.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/ImageScale.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/Texture2D.h"
#include "bamboo/core/TextureCache.h"

using namespace bamboo;

namespace {

Image solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.pixel(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
    return img;
}

std::string resource(const std::string& name) { return std::string(MOSSBELL_RESOURCES_DIR) + "/" + name; }

TEST(ImageScaleHalve, AveragesByAlphaAndRoundsOddSizesUp) {
    // Left column opaque red, right column fully transparent green: the halved pixel keeps the
    // red (green lends no colour) at half the alpha.
    Image img = solid(2, 2, 255, 0, 0, 255);
    for (int y = 0; y < 2; ++y) {
        uint8_t* p = img.pixel(1, y);
        p[0] = 0, p[1] = 255, p[2] = 0, p[3] = 0;
    }
    Image half = ImageScale::halve(img);
    ASSERT_EQ(half.width, 1);
    ASSERT_EQ(half.height, 1);
    EXPECT_EQ(half.pixel(0, 0)[0], 255);
    EXPECT_EQ(half.pixel(0, 0)[1], 0);
    EXPECT_EQ(half.pixel(0, 0)[3], 128);

    const struct { int w, h, halfW, halfH; } sizes[] = {{5, 3, 3, 2}, {1, 1, 1, 1}, {4, 7, 2, 4}};
    for (const auto& s : sizes) {
        Image out = ImageScale::halve(solid(s.w, s.h, 10, 20, 30, 200));
        EXPECT_EQ(out.width, s.halfW);
        EXPECT_EQ(out.height, s.halfH);
        // The edge pixels, counted twice, still give the same colour.
        const uint8_t* corner = out.pixel(out.width - 1, out.height - 1);
        EXPECT_EQ(corner[0], 10);
        EXPECT_EQ(corner[2], 30);
        EXPECT_EQ(corner[3], 200);
    }
    EXPECT_TRUE(ImageScale::halve(Image()).empty());
}

// Scaled to fit the size a picture is drawn at: exact areas, alpha-weighted colours, edge pixels
// as opaque as what they cover.
struct FitCase {
    const char* name;
    int w, h;
    float scale;
    int outW, outH;
    std::function<void(Image&)> paint;
    std::function<void(const Image&)> check;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class ImageScaleFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ImageScaleFit, AveragesWhatEachPixelCovers) {
    const FitCase& c = GetParam();
    Image img = solid(c.w, c.h, 0, 0, 255, 255);
    if (c.paint) c.paint(img);
    Image out = ImageScale::scale(img, c.scale);
    ASSERT_EQ(out.width, c.outW);
    ASSERT_EQ(out.height, c.outH);
    EXPECT_EQ(ImageScale::scaledLength(c.w, c.scale), c.outW);
    c.check(out);
}

auto rgba(const Image& img, int x, int y) {
    const uint8_t* p = img.pixel(x, y);
    return std::vector<int>{p[0], p[1], p[2], p[3]};
}

const FitCase kFits[] = {
    {"SolidStaysSolid", 640, 1136, 0.676562f, 433, 769, nullptr,
     [](const Image& out) {
         for (auto [x, y] : {std::pair{0, 0}, {432, 768}, {200, 500}})
             EXPECT_EQ(rgba(out, x, y), (std::vector<int>{0, 0, 255, 255})) << x << "," << y;
     }},
    {"StripesAverage", 8, 2, 0.5f, 4, 1,
     [](Image& img) {
         for (int y = 0; y < 2; ++y)
             for (int x = 0; x < 8; x += 2) img.pixel(x, y)[0] = 255, img.pixel(x, y)[2] = 0;
     },
     [](const Image& out) {
         // Half red, half blue in every pixel.
         for (int x = 0; x < 4; ++x) EXPECT_EQ(rgba(out, x, 0), (std::vector<int>{128, 0, 128, 255}));
     }},
    {"TransparentLendsNoColour", 4, 4, 0.5f, 2, 2,
     [](Image& img) {
         for (int y = 0; y < 4; ++y) {
             uint8_t* p = img.pixel(1, y);
             p[0] = 255, p[1] = 255, p[2] = 0, p[3] = 0;
         }
     },
     [](const Image& out) {
         EXPECT_EQ(rgba(out, 0, 0), (std::vector<int>{0, 0, 255, 128}));
         EXPECT_EQ(rgba(out, 1, 1), (std::vector<int>{0, 0, 255, 255}));
     }},
    {"RectanglesMapByTheScale", 40, 4, 0.75f, 30, 3,
     [](Image& img) {
         // Red from x 12 to 20: 9 to 15 at 0.75.
         for (int y = 0; y < 4; ++y)
             for (int x = 12; x < 20; ++x) img.pixel(x, y)[0] = 255, img.pixel(x, y)[2] = 0;
     },
     [](const Image& out) {
         EXPECT_EQ(rgba(out, 8, 1), (std::vector<int>{0, 0, 255, 255}));
         for (int x = 9; x < 15; ++x) EXPECT_EQ(rgba(out, x, 1), (std::vector<int>{255, 0, 0, 255})) << x;
         EXPECT_EQ(rgba(out, 15, 1), (std::vector<int>{0, 0, 255, 255}));
     }},
    {"EdgePixelIsWhatItCovers", 3, 3, 0.5f, 2, 2,
     [](Image& img) {
         for (int y = 0; y < 3; ++y) img.pixel(2, y)[1] = 200;
     },
     [](const Image& out) {
         // The last column covers only source column 2: its colour, fully opaque.
         EXPECT_EQ(rgba(out, 1, 0), (std::vector<int>{0, 200, 255, 255}));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ImageScaleFit, ::testing::ValuesIn(kFits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageScaleFit, RefusesScalesOutsideZeroToOne) {
    Image img = solid(4, 4, 1, 2, 3, 4);
    for (float bad : {0.0f, -0.5f, 1.5f}) EXPECT_TRUE(ImageScale::scale(img, bad).empty()) << bad;
    EXPECT_TRUE(ImageScale::scale(Image(), 0.5f).empty());
    Image same = ImageScale::scale(img, 1);
    EXPECT_EQ(same.rgba, img.rgba);
}

class TextureMemory : public ::testing::Test {
protected:
    void SetUp() override {
        // Drawing off-screen, so the textures live on a real device.
        m_backend = std::make_unique<HeadlessBackend>(64, 64, true);
        Director::getInstance()->setBackend(m_backend.get());
        Director::getInstance()->setDesignResolutionSize(64, 64, ResolutionPolicy::NO_BORDER);
        char tmpl[] = "/tmp/mossbell_texmem_XXXXXX";
        const char* made = mkdtemp(tmpl);
        ASSERT_NE(made, nullptr);
        m_dir = std::string(made) + "/";
    }
    void TearDown() override {
        Director::destroyInstance();
        m_backend.reset();
    }

    std::string savePicture(const std::string& name, const Image& img) {
        EXPECT_TRUE(m_backend->savePng(img, m_dir + name));
        return m_dir + name;
    }

    // Runs one frame of a new scene that shows a sprite of `shown` (or nothing).
    void showScene(Texture2D* shown) {
        Scene* scene = Scene::create();
        if (shown) {
            Sprite* s = Sprite::createWithTexture(shown);
            s->setPosition(Vec2(32, 32));
            scene->addChild(s);
        }
        Director* d = Director::getInstance();
        if (d->getRunningScene())
            d->replaceScene(scene);
        else
            d->runWithScene(scene);
        d->step(1.0f / 60);
    }

    // The colour at the centre of the last frame.
    std::vector<uint8_t> centre() {
        Image frame;
        EXPECT_TRUE(m_backend->renderDevice()->readPixels(frame));
        const uint8_t* p = frame.pixel(frame.width / 2, frame.height / 2);
        return {p[0], p[1], p[2]};
    }

    std::unique_ptr<HeadlessBackend> m_backend;
    std::string m_dir;
};

TEST_F(TextureMemory, AHalfSizeSheetKeepsItsFramesInPoints) {
    const std::vector<std::pair<std::string, std::string>> sheet = {
        {resource("propseffect.plist"), resource("propseffect.png")}};
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    ASSERT_EQ(frames->addSpriteFramesWithFiles(sheet), std::vector<bool>{true});
    SpriteFrame* full = frames->findSpriteFrame("fire1.png");
    ASSERT_NE(full, nullptr);
    const Rect fullRect = full->getRect();
    const Size fullSize = full->getOriginalSize();
    const int fullWide = full->getTexture()->getPixelsWide();

    SpriteFrameCache::destroyInstance();
    TextureCache::getInstance()->removeAllTextures();
    frames = SpriteFrameCache::getInstance();
    ASSERT_EQ(frames->addSpriteFramesWithFiles(sheet, 2), std::vector<bool>{true});
    SpriteFrame* half = frames->findSpriteFrame("fire1.png");
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->getTexture()->getPixelsWide(), (fullWide + 1) / 2);
    EXPECT_EQ(half->getTexture()->getShrink(), 2);
    EXPECT_FLOAT_EQ(half->getOriginalSize().width, fullSize.width);
    EXPECT_FLOAT_EQ(half->getOriginalSize().height, fullSize.height);
    EXPECT_FLOAT_EQ(half->getRect().size.width, fullRect.size.width);
    EXPECT_FLOAT_EQ(half->getRect().origin.y, fullRect.origin.y);
    // The full-size picture is a texture of its own.
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey(resource("propseffect.png")), nullptr);
}

// Pictures drawn smaller than their files are stored at the drawn size: their frames keep their
// rectangles in points, hold the same part of the sheet, and read again at the same size.
TEST_F(TextureMemory, AFittedSheetKeepsItsFramesInPoints) {
    const std::vector<std::pair<std::string, std::string>> sheet = {
        {resource("propseffect.plist"), resource("propseffect.png")}};
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    ASSERT_EQ(frames->addSpriteFramesWithFiles(sheet), std::vector<bool>{true});
    SpriteFrame* full = frames->findSpriteFrame("fire1.png");
    ASSERT_NE(full, nullptr);
    const Rect fullRect = full->getRect();
    const Size fullSize = full->getOriginalSize();
    const Texture2D* fullTexture = full->getTexture();
    const int fullWide = fullTexture->getPixelsWide(), fullHigh = fullTexture->getPixelsHigh();
    const Rect fullTexels = full->getRectInPixels();

    SpriteFrameCache::destroyInstance();
    TextureCache* cache = TextureCache::getInstance();
    cache->removeAllTextures();
    cache->setDrawnScale(0.675f);
    frames = SpriteFrameCache::getInstance();
    const std::vector<bool> added = frames->addSpriteFramesWithFiles(sheet);
    cache->setDrawnScale(0);
    ASSERT_EQ(added, std::vector<bool>{true});
    SpriteFrame* fitted = frames->findSpriteFrame("fire1.png");
    ASSERT_NE(fitted, nullptr);
    Texture2D* t = fitted->getTexture();
    EXPECT_EQ(t->getPixelsWide(), ImageScale::scaledLength(fullWide, 0.675f));
    EXPECT_EQ(t->getPixelsHigh(), ImageScale::scaledLength(fullHigh, 0.675f));
    EXPECT_FLOAT_EQ(t->getFit(), 0.675f);
    EXPECT_NEAR(fitted->getOriginalSize().width, fullSize.width, 1e-3);
    EXPECT_NEAR(fitted->getOriginalSize().height, fullSize.height, 1e-3);
    EXPECT_NEAR(fitted->getRect().size.width, fullRect.size.width, 1e-3);
    EXPECT_NEAR(fitted->getRect().origin.x, fullRect.origin.x, 1e-3);
    EXPECT_NEAR(fitted->getRectInPixels().origin.x, fullTexels.origin.x * 0.675f, 1e-3);
    EXPECT_NEAR(fitted->getRectInPixels().size.height, fullTexels.size.height * 0.675f, 1e-3);
    // Given back and read again, at the fitted size.
    t->releasePixels();
    ASSERT_FALSE(t->hasPixels());
    EXPECT_NE(t->handleForDrawing(), 0u);
    EXPECT_EQ(t->getPixelsWide(), ImageScale::scaledLength(fullWide, 0.675f));
}

TEST_F(TextureMemory, PixelsShownOnlyOnSomeScreensComeAndGo) {
    TextureCache* cache = TextureCache::getInstance();
    Texture2D* red = cache->addImage(savePicture("red.png", solid(8, 8, 250, 0, 0, 255)));
    ASSERT_NE(red, nullptr);
    cache->setKeptWhileShown(red, true);

    showScene(red);
    EXPECT_TRUE(red->hasPixels());  // drawn by the new scene's first frame
    EXPECT_GT(centre()[0], 200);

    showScene(nullptr);
    EXPECT_FALSE(red->hasPixels());
    EXPECT_EQ(red->getPixelsWide(), 8);  // the size stays for the frames that use it

    showScene(red);  // read again from the file when drawn
    EXPECT_TRUE(red->hasPixels());
    EXPECT_GT(centre()[0], 200);

    // Warmed up while given back: the next draw takes the pixels decoded meanwhile.
    showScene(nullptr);
    ASSERT_FALSE(red->hasPixels());
    cache->warmUp(red);
    showScene(red);
    EXPECT_TRUE(red->hasPixels());
    EXPECT_GT(centre()[0], 200);

    // Textures not marked keep their pixels whatever the screen.
    Texture2D* blue = cache->addImage(savePicture("blue.png", solid(8, 8, 0, 0, 250, 255)));
    ASSERT_NE(blue, nullptr);
    showScene(nullptr);
    EXPECT_TRUE(blue->hasPixels());
}

TEST_F(TextureMemory, AGoneFileIsLoggedOnceAndDrawsNothing) {
    TextureCache* cache = TextureCache::getInstance();
    const std::string path = savePicture("gone.png", solid(8, 8, 0, 250, 0, 255));
    Texture2D* green = cache->addImage(path);
    ASSERT_NE(green, nullptr);
    cache->setKeptWhileShown(green, true);
    showScene(nullptr);
    ASSERT_FALSE(green->hasPixels());
    ::unlink(path.c_str());
    ::testing::internal::CaptureStderr();
    showScene(green);
    Director::getInstance()->step(1.0f / 60);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(green->hasPixels());
    EXPECT_LT(centre()[1], 100);
    EXPECT_EQ(log.find("cannot read"), log.rfind("cannot read")) << log;
    EXPECT_NE(log.find("cannot read '" + path + "' again"), std::string::npos) << log;
}

// Straight into a target, a PNG gives the same pixels SDL_image does: with alpha, without it
// (converted), with a palette and a transparent colour.
TEST_F(TextureMemory, DecodingIntoATargetMatchesSdlImage) {
    Image picture = solid(7, 5, 1, 2, 3, 4);
    for (size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<std::vector<uint8_t>> files;
    auto* fu = FileUtils::getInstance();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(fu->getDataFromFile(savePicture("rgba.png", picture), bytes));
    files.push_back(bytes);
    ASSERT_TRUE(fu->getDataFromFile(std::string(MOSSBELL_TEST_DATA_DIR) + "/sheets/sheet.png", bytes));
    files.push_back(bytes);
    ASSERT_TRUE(fu->getDataFromFile(resource("loading.png"), bytes));
    files.push_back(bytes);
    for (const auto& file : files) {
        Image expected;
        ASSERT_TRUE(SdlImageCodec::decode(file, expected));
        int w = 0, h = 0;
        ASSERT_TRUE(SdlImageCodec::readSize(file, &w, &h));
        EXPECT_EQ(w, expected.width);
        EXPECT_EQ(h, expected.height);
        // A pitch wider than a row, as textures have.
        const int pitch = w * 4 + 12;
        std::vector<uint8_t> buffer(static_cast<size_t>(pitch) * h, 0xEE);
        PixelTarget target;
        target.pixels = buffer.data();
        target.pitch = pitch;
        target.width = w;
        target.height = h;
        ASSERT_TRUE(SdlImageCodec::decodeInto(file, target));
        bool same = true;
        for (int y = 0; y < h && same; ++y)
            same = std::equal(expected.pixel(0, y), expected.pixel(0, y) + w * 4, buffer.data() + y * pitch);
        EXPECT_TRUE(same);
        // A target of another size is refused.
        target.width = w + 1;
        EXPECT_FALSE(SdlImageCodec::decodeInto(file, target));
    }
    const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    int w = 0, h = 0;
    EXPECT_FALSE(SdlImageCodec::readSize(junk, &w, &h));
    std::vector<uint8_t> truncated(files[2].begin(), files[2].begin() + files[2].size() / 2);
    ASSERT_TRUE(SdlImageCodec::readSize(truncated, &w, &h));
    std::vector<uint8_t> buffer(static_cast<size_t>(w) * h * 4);
    PixelTarget target{buffer.data(), w * 4, w, h, 0, nullptr};
    EXPECT_FALSE(SdlImageCodec::decodeInto(truncated, target));
}

}  // namespace
