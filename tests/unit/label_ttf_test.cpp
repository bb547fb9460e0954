// TTF labels with real fonts: sizes that follow the text or the box, wrapping, alignment seen
// in the ink of the rendered image, Chinese text, the content scale factor, re-rendering only on
// change, and fonts that are missing or broken. Also the font-name registry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bamboo/backend/FontRasterizer.h"
#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/backend/sdl/SdlFontRasterizer.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/FontRegistry.h"
#include "bamboo/core/LabelTTF.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/Texture2D.h"

using namespace bamboo;

namespace {

// Absolute paths of installed system fonts; the tests below need both files to be present.
const std::string kLatin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kCjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const char* const kZhongWen = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文

// The bounds start inverted so that the first inked pixel sets all four. With no ink they stay
// that way and the centres mean nothing, which is why tests check pixels before using them.
struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int pixels = 0;
    float centreX() const { return (minX + maxX) / 2.0f; }
    float centreY() const { return (minY + maxY) / 2.0f; }
};

// Finds the box around pixels with alpha above 64, so faint antialiased edges do not widen it. y
// counts rows from the top of the image, unlike label coordinates.
Ink inkOf(const Image& img) {
    Ink ink;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.pixel(x, y)[3] > 64) {
                ++ink.pixels;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
    return ink;
}

// Registers its own files for the two font names most tests use, so the results do not hang on a
// font list among the resources. DroidSans matters beyond its name: unknown fonts fall back to
// that entry.
class LabelTTFTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is one shared instance, so entries or a language left by an earlier test
        // have to go before the fixture adds its own.
        FontRegistry::getInstance()->reset();
        FontRegistry::getInstance()->registerFont("DroidSans", kCjk);
        FontRegistry::getInstance()->registerFont("Arial", kLatin);
        useBackend(1, true);
    }
    void TearDown() override {
        // The Director holds a plain pointer to the backend and has to go before it.
        Director::destroyInstance();
        m_backend.reset();
        FontRegistry::getInstance()->reset();
        FileUtils::getInstance()->setSearchPaths({});
    }
    // Starts over with a fresh backend and Director; without withFonts the backend has no
    // rasterizer, which is a case of its own below. Labels to be tested at the new scale are
    // created after this call.
    void useBackend(float contentScale, bool withFonts) {
        Director::destroyInstance();
        m_backend = std::make_unique<HeadlessBackend>(640, 1136, true);
        // Installed before the Director gets the backend, so labels find the rasterizer from the
        // first one on.
        if (withFonts) m_backend->setFontRasterizer(createSdlFontRasterizer());
        Director* d = Director::getInstance();
        d->setBackend(m_backend.get());
        d->setContentScaleFactor(contentScale);
    }
    // Dereferences the backend's rasterizer, so it must not be called after useBackend with
    // withFonts false. The reference ends with the backend: fetch it again after each useBackend.
    FontRasterizer& fonts() { return *m_backend->fontRasterizer(); }
    std::unique_ptr<HeadlessBackend> m_backend;
};

// Without fixed dimensions the label is as wide as its widest line and as high as its line count
// times the font's line height.
TEST_F(LabelTTFTest, ContentSizeFollowsTheText) {
    LabelTTF* one = LabelTTF::create("A", "Arial", 20);
    LabelTTF* four = LabelTTF::create("AAAA", "Arial", 20);
    LabelTTF* two = LabelTTF::create("AAAA\nA", "Arial", 20);
    const float lineHeight = static_cast<float>(fonts().lineHeight(kLatin, 20));
    EXPECT_GT(one->getContentSize().width, 5);
    // Four letters need not measure exactly four times one, because widths are rounded to pixels;
    // hence the tolerance of 3.
    EXPECT_NEAR(four->getContentSize().width, 4 * one->getContentSize().width, 3);
    EXPECT_FLOAT_EQ(one->getContentSize().height, lineHeight);
    EXPECT_EQ(two->getLineCount(), 2);
    EXPECT_FLOAT_EQ(two->getContentSize().height, 2 * lineHeight);
    // The second line, a single A, is narrower and must not affect the width.
    EXPECT_FLOAT_EQ(two->getContentSize().width, four->getContentSize().width);
    EXPECT_EQ(one->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

// A dimension above 0 is kept whatever the text, and 0 leaves that side to follow the text. Both
// labels report 200 x 100 although one has a single line and the other at least three.
TEST_F(LabelTTFTest, FixedDimensionsKeepTheSizeAndWrap) {
    const Size box(200, 100);
    LabelTTF* shortText = LabelTTF::create("Hi", "Arial", 20, box, TextHAlignment::CENTER);
    LabelTTF* longText = LabelTTF::create("the quick brown fox jumps over the lazy dog again", "Arial", 20,
                                          box, TextHAlignment::LEFT);
    EXPECT_EQ(shortText->getContentSize(), box);
    EXPECT_EQ(longText->getContentSize(), box);
    EXPECT_EQ(shortText->getLineCount(), 1);
    EXPECT_GE(longText->getLineCount(), 3);
    // Only the width fixed: the height grows with the lines.
    LabelTTF* tall = LabelTTF::create("the quick brown fox jumps over the lazy dog again", "Arial", 20,
                                      Size(200, 0), TextHAlignment::LEFT);
    EXPECT_FLOAT_EQ(tall->getContentSize().width, 200);
    // The expected height uses the label's own line count, so the check holds wherever the
    // installed font happens to break the text.
    EXPECT_FLOAT_EQ(tall->getContentSize().height, tall->getLineCount() * fonts().lineHeight(kLatin, 20));
}

TEST_F(LabelTTFTest, ChineseRendersAndWraps) {
    Image img;
    int lines = 0;
    // renderText is called directly to examine the pixels without a label or texture. An empty
    // Size means that the image fits the text.
    ASSERT_TRUE(LabelTTF::renderText(fonts(), kCjk, 32, kZhongWen, Size(), TextHAlignment::LEFT,
                                     TextVAlignment::TOP, img, &lines));
    EXPECT_EQ(lines, 1);
    Ink ink = inkOf(img);
    EXPECT_GT(ink.pixels, 100);
    // Two ideographs take about two ems.
    EXPECT_NEAR(img.width, 64, 8);
    // With room for one and a half characters, every character gets its own line.
    std::string text = std::string(kZhongWen) + kZhongWen;
    // There are no spaces in this text, so the four lines show that a break is allowed between any
    // two ideographs.
    LabelTTF* label = LabelTTF::create(text, "DroidSans", 32, Size(48, 0), TextHAlignment::LEFT);
    EXPECT_EQ(label->getLineCount(), 4);
}

// wantX and wantY are the share of the free space that lies before the ink: 0 puts it at the left
// or top, 1 at the right or bottom. wantY counts downwards, like image rows.
struct AlignCase {
    const char* name;
    TextHAlignment h;
    TextVAlignment v;
    float wantX;  // expected ink centre as a fraction of the box
    float wantY;
};

class TTFAlignment : public LabelTTFTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TTFAlignment, MovesTheInk) {
    const AlignCase& c = GetParam();
    Image img;
    ASSERT_TRUE(LabelTTF::renderText(fonts(), kLatin, 24, "Hi", Size(300, 200), c.h, c.v, img));
    // The formula below assumes a 300 x 200 image, so another size ends the test here.
    ASSERT_EQ(img.width, 300);
    ASSERT_EQ(img.height, 200);
    Ink ink = inkOf(img);
    ASSERT_GT(ink.pixels, 0);
    const float inkW = ink.maxX - ink.minX, inkH = ink.maxY - ink.minY;
    // The line box is a little larger than the ink, so allow for its margins.
    EXPECT_NEAR(ink.centreX(), c.wantX * (300 - inkW) + inkW / 2, 6) << "x";
    // The vertical tolerance is wider because a line also reserves room above and below the
    // letters, more than "Hi" fills.
    EXPECT_NEAR(ink.centreY(), c.wantY * (200 - inkH) + inkH / 2, 10) << "y";
}

INSTANTIATE_TEST_SUITE_P(
    Table, TTFAlignment,
    ::testing::Values(AlignCase{"left_top", TextHAlignment::LEFT, TextVAlignment::TOP, 0, 0},
                      AlignCase{"centre", TextHAlignment::CENTER, TextVAlignment::CENTER, 0.5f, 0.5f},
                      AlignCase{"right_bottom", TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 1, 1},
                      AlignCase{"centre_top", TextHAlignment::CENTER, TextVAlignment::TOP, 0.5f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelTTFTest, WrappedLinesAreAlignedEachOnTheirOwn) {
    // "WWWW" over "i": right-aligned, both lines end at the right edge.
    Image img;
    ASSERT_TRUE(LabelTTF::renderText(fonts(), kLatin, 24, "WWWW\ni", Size(200, 0), TextHAlignment::RIGHT,
                                     TextVAlignment::TOP, img));
    int lineHeight = fonts().lineHeight(kLatin, 24);
    // Cutting out the second line relies on the image being exactly two line heights tall.
    ASSERT_EQ(img.height, 2 * lineHeight);
    Image second;
    second.width = img.width;
    second.height = lineHeight;
    // Copies the lower half: rows are stored from the top with 4 bytes a pixel, so the second line
    // begins width x lineHeight x 4 bytes in.
    second.rgba.assign(img.rgba.begin() + static_cast<long>(img.width) * lineHeight * 4, img.rgba.end());
    Ink ink = inkOf(second);
    ASSERT_GT(ink.pixels, 0);
    // The narrow i has to end near 200 on its own. If the two lines were moved as one block, it
    // would start below the first W, far to the left of 180.
    EXPECT_GT(ink.minX, 180);
}

// The line count reports the lines of the text, not those that fit: five are counted though 40
// pixels cannot hold them. The image keeps the fixed height, and its buffer must match 120 x 40
// pixels of 4 bytes.
TEST_F(LabelTTFTest, FixedHeightClipsOverflowingLines) {
    Image img;
    int lines = 0;
    ASSERT_TRUE(LabelTTF::renderText(fonts(), kLatin, 24, "one\ntwo\nthree\nfour\nfive", Size(120, 40),
                                     TextHAlignment::LEFT, TextVAlignment::TOP, img, &lines));
    EXPECT_EQ(lines, 5);
    EXPECT_EQ(img.height, 40);
    EXPECT_EQ(img.rgba.size(), 120u * 40 * 4);
}

TEST_F(LabelTTFTest, RasterisesAtTheContentScaleFactor) {
    LabelTTF* at1 = LabelTTF::create("Hello", "Arial", 20);
    // Copied by value, since useBackend destroys the Director and at1 is not used past that point.
    Size size1 = at1->getContentSize();
    useBackend(2, true);
    LabelTTF* at2 = LabelTTF::create("Hello", "Arial", 20);
    // Same size in points, twice the pixels.
    EXPECT_NEAR(at2->getContentSize().width, size1.width, 2);
    EXPECT_NEAR(at2->getContentSize().height, size1.height, 1);
    ASSERT_NE(at2->getTexture(), nullptr);
    // A 20-point font at scale 2 is rasterised as a 40-pixel font, so the texture is as high as a
    // line at 40. Enlarging a 20-pixel rendering would give the right size in points but blurred
    // text.
    EXPECT_EQ(at2->getTexture()->getPixelsHigh(), fonts().lineHeight(kLatin, 40));
}

// At content scales that are not round numbers a label's texture rectangle must still end on
// its texture's edge: coordinates past 1 make SDL refuse the whole batch it is drawn in.
class LabelTTFScale : public LabelTTFTest, public ::testing::WithParamInterface<float> {};

// Sizes in points are pixels divided by the scale, and multiplying back in floating point can land
// slightly past the pixel count. Whether that happens depends on the numbers, so each scale is
// tried with 7 texts, 9 font sizes and 3 boxes, 189 labels in all.
TEST_P(LabelTTFScale, TextureCoordinatesStayInsideTheTexture) {
    useBackend(GetParam(), true);
    const char* const texts[] = {"1", "42", "Hello", "Get coins", "+188 coins", "No scores yet", kZhongWen};
    for (const char* text : texts)
        for (float size : {18.0f, 22.0f, 24.0f, 26.0f, 28.0f, 30.0f, 32.0f, 36.0f, 40.0f}) {
            // The boxes cover a size that follows the text, a fixed width, and both sides fixed.
            // 333 x 77 rarely comes to whole pixels: at 0.703125 the width is 234.14, yet the
            // texture has to be a whole number wide.
            for (Size box : {Size(), Size(300, 0), Size(333, 77)}) {
                LabelTTF* l = LabelTTF::create(text, "DroidSans", size, box, TextHAlignment::CENTER,
                                               TextVAlignment::CENTER);
                Vec2 q[4], uv[4];
                // q and uv start out uninitialised, so the corner checks make sense only if
                // getQuad succeeded.
                ASSERT_TRUE(l->getQuad(q, uv)) << text << " at " << size;
                for (int i = 0; i < 4; ++i) {
                    EXPECT_GE(uv[i].x, 0.0f) << text << " at " << size << ", corner " << i;
                    EXPECT_LE(uv[i].x, 1.0f) << text << " at " << size << ", corner " << i;
                    EXPECT_GE(uv[i].y, 0.0f) << text << " at " << size << ", corner " << i;
                    EXPECT_LE(uv[i].y, 1.0f) << text << " at " << size << ", corner " << i;
                }
                // The whole texture is shown, its rectangle the texture's own pixels.
                EXPECT_EQ(l->getDisplayFrame()->getRectInPixels().size,
                          l->getTexture()->getContentSizeInPixels())
                    << text << " at " << size;
                // Compared exactly and not with a tolerance, because the smallest step past 1 is
                // already too much, and falling short of 1 would leave out the texture's edge.
                // Corner 1 is on the right, corner 2 at the top and corner 0 at the bottom, with v
                // running downwards.
                EXPECT_EQ(uv[1].x, 1.0f) << text << " at " << size;
                EXPECT_EQ(uv[2].y, 0.0f) << text << " at " << size;
                EXPECT_EQ(uv[0].y, 1.0f) << text << " at " << size;
            }
        }
}

// Some scales are exact binary fractions, such as 0.703125 = 45/64 and 1.6875 = 27/16, and stand
// beside neighbours of three decimals, such as 0.702 and 1.688, which floats can only approximate.
// 0.3 and 3.3 add a strong reduction and a strong enlargement.
INSTANTIATE_TEST_SUITE_P(Scales, LabelTTFScale,
                         ::testing::Values(0.633803f, 0.702f, 0.703125f, 0.84375f, 0.845f, 1.406f, 1.40625f,
                                           1.6875f, 1.688f, 0.3f, 3.3f));

// An unchanged texture pointer shows that nothing was rendered again. Setting the same string must
// count as no change, so code that sets a score each frame costs nothing extra.
TEST_F(LabelTTFTest, ReRendersOnlyWhenTheTextChanges) {
    LabelTTF* l = LabelTTF::create("score", "Arial", 20);
    Texture2D* first = l->getTexture();
    ASSERT_NE(first, nullptr);
    l->setString("score");
    // Colour and position are applied when drawing, so the rendered texture serves for all of
    // them.
    l->setColor(Color3B(255, 0, 0));
    l->setPosition(10, 10);
    EXPECT_EQ(l->getTexture(), first);
    float w = l->getContentSize().width;
    l->setString("score score");
    EXPECT_NE(l->getTexture(), first);
    EXPECT_GT(l->getContentSize().width, w);
    l->setFontSize(40);
    // A new font size takes effect at once, and the height follows it because no dimensions are
    // fixed yet.
    EXPECT_NEAR(l->getContentSize().height, fonts().lineHeight(kLatin, 40), 0.01);
    l->setDimensions(Size(50, 50));
    EXPECT_EQ(l->getContentSize(), Size(50, 50));
    l->setString("");
    // Empty text drops the texture, so getTexture() can be null on a working label. The fixed 50 x
    // 50 remains and the line count is 0.
    EXPECT_EQ(l->getTexture(), nullptr);
    EXPECT_EQ(l->getContentSize(), Size(50, 50));
    EXPECT_EQ(l->getLineCount(), 0);
}

// The two labels use pure red and pure green, so a pixel of the frame can be assigned to its label
// by colour as well as by place.
TEST_F(LabelTTFTest, DrawsTintedTextInsideItsBox) {
    Scene* scene = Scene::create();
    LabelTTF* latin = LabelTTF::create("MMMM", "Arial", 40);
    latin->setColor(Color3B(255, 0, 0));
    latin->setPosition(320, 800);
    scene->addChild(latin);
    // A dialog-like box: wrapped Chinese and Latin text, centred both ways.
    std::string text = std::string("Mossbell ") + kZhongWen + kZhongWen + kZhongWen + " panda " + kZhongWen;
    LabelTTF* dialog = LabelTTF::create(text, "DroidSans", 32, Size(300, 200), TextHAlignment::CENTER,
                                        TextVAlignment::CENTER);
    dialog->setColor(Color3B(0, 255, 0));
    dialog->setPosition(320, 400);
    scene->addChild(dialog);
    Director* d = Director::getInstance();
    d->runWithScene(scene);
    d->step(1 / 60.f);
    Image frame;
    ASSERT_TRUE(m_backend->renderDevice()->readPixels(frame));
    m_backend->savePng(frame, "label_ttf_frame.png");  // for people to look at
    // The labels hang directly in an unmoved scene, so their bounding boxes can be compared with
    // scene points as they are.
    Rect redBox = latin->getBoundingBox(), greenBox = dialog->getBoundingBox();
    int red = 0, green = 0, elsewhere = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.pixel(x, y);
            // The background is black, so any other pixel was drawn by a label.
            if (p[0] + p[1] + p[2] == 0) continue;
            // Half a pixel is added to test the pixel's centre. convertToGL turns the y of the
            // image, which runs downwards, into the scene's upward y.
            Vec2 pt = d->convertToGL(Vec2(x + 0.5f, y + 0.5f));
            // Antialiased edge pixels inside a box may be too dark for either colour and are then
            // not counted at all. Coloured pixels outside both boxes always count as elsewhere,
            // and there must be none.
            if (redBox.containsPoint(pt) && p[0] > 128 && p[1] < 10 && p[2] < 10)
                ++red;
            else if (greenBox.containsPoint(pt) && p[1] > 128 && p[0] < 10 && p[2] < 10)
                ++green;
            else if (!redBox.containsPoint(pt) && !greenBox.containsPoint(pt))
                ++elsewhere;
        }
    EXPECT_GT(red, 200);
    EXPECT_GT(green, 500);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_GE(dialog->getLineCount(), 2);
}

// The strings are bytes that are no UTF-8, a three-byte character cut after two, an emoji of four
// bytes, bare line breaks, a tab and an encoded replacement character. None may give a null label
// or one without height.
TEST_F(LabelTTFTest, BadTextNeverBreaksTheLabel) {
    const char* texts[] = {"\xFF\xFE bad", "\xE4\xB8",  "\xF0\x9F\x98\x80 emoji",
                           "\n\n",         "tab\there", "\xEF\xBF\xBD"};
    for (const char* t : texts) {
        LabelTTF* l = LabelTTF::create(t, "DroidSans", 20);
        ASSERT_NE(l, nullptr) << t;
        EXPECT_GT(l->getContentSize().height, 0) << t;
    }
    LabelTTF* blank = LabelTTF::create("\n\n", "DroidSans", 20);
    // Two breaks separate three lines, all of them empty: the label has height but no width. This
    // differs from the empty string, which has no lines.
    EXPECT_EQ(blank->getLineCount(), 3);
    EXPECT_EQ(blank->getContentSize().width, 0);
}

// The fallback is the DroidSans entry, which SetUp points at the Chinese font. The message must
// contain the name asked for, since the text still appears and nothing else would reveal the
// missing font.
TEST_F(LabelTTFTest, UnknownFontFallsBackAndSaysSo) {
    ::testing::internal::CaptureStderr();
    LabelTTF* l = LabelTTF::create("fallback", "NoSuchFontAnywhere", 20);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("NoSuchFontAnywhere"), std::string::npos) << log;
    EXPECT_GT(l->getContentSize().width, 10);
    EXPECT_EQ(FontRegistry::getInstance()->resolve("NoSuchFontAnywhere"), kCjk);
}

// The file exists, so the registry accepts it, and the failure comes only when the rasterizer
// opens it. The log therefore has to name the file.
TEST_F(LabelTTFTest, BrokenFontFileLeavesTheLabelEmpty) {
    FontRegistry::getInstance()->registerFont("Broken",
                                              std::string(MOSSBELL_TEST_DATA_DIR) + "/fonts/test.fnt");
    ::testing::internal::CaptureStderr();
    LabelTTF* l = LabelTTF::create("text", "Broken", 20);
    l->setString("more text");
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("test.fnt"), std::string::npos) << log;
    EXPECT_EQ(l->getTexture(), nullptr);
    // No dimensions were fixed, so a label that cannot render has no size at all.
    EXPECT_EQ(l->getContentSize(), Size(0, 0));
    Scene* scene = Scene::create();
    scene->addChild(l);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1 / 60.f);  // draws nothing, and does not crash
    EXPECT_EQ(Director::getInstance()->getDrawCalls(), 0);
}

// Without a rasterizer the label has no texture but still reports its fixed dimensions, so a
// layout built on them does not collapse.
TEST_F(LabelTTFTest, WithoutARasterizerLabelsAreEmpty) {
    useBackend(1, false);
    LabelTTF* l = LabelTTF::create("text", "Arial", 20, Size(100, 30), TextHAlignment::LEFT);
    EXPECT_EQ(l->getTexture(), nullptr);
    EXPECT_EQ(l->getContentSize(), Size(100, 30));
}

// Alpha of `part` equals that of `whole` at offset (dx, dy), over every pixel of part that
// falls inside whole; counts the inked pixels compared.
int sameInkAt(const Image& part, const Image& whole, int dx, int dy, int* compared) {
    // Counts the differing pixels, and 0 means identical. The comparison is exact, so it fits text
    // drawn by the same font at the same size and not merely similar text.
    int diffs = 0;
    *compared = 0;
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) {
            const int wx = x + dx, wy = y + dy;
            // Pixels that fall outside whole are passed over, so a wrong offset could compare
            // nothing and return 0. Callers check the count in compared as well for that reason.
            if (wx < 0 || wy < 0 || wx >= whole.width || wy >= whole.height) continue;
            const uint8_t a = part.pixel(x, y)[3];
            if (a) ++*compared;
            if (a != whole.pixel(wx, wy)[3]) ++diffs;
        }
    return diffs;
}

// The line has to make room for the larger ascent and for the larger part below the baseline, and
// these may come from different fonts. With ascents of 26 and 25 and 7 and 8 below, for example,
// the line would be 26 + 8 = 34 high, more than either font's own 33.
TEST_F(LabelTTFTest, CharactersTheFaceLacksComeFromTheNextFaceOnOneBaseline) {
    const std::vector<std::string> stack = {kLatin, kCjk};
    const int size = 28;
    FontRasterizer& f = fonts();
    // DejaVu Sans has no ideographs: alone it would draw boxes.
    ASSERT_FALSE(f.hasGlyph(kLatin, size, U'\u4e2d'));
    ASSERT_TRUE(f.hasGlyph(kCjk, size, U'\u4e2d'));
    ASSERT_TRUE(f.hasGlyph(kLatin, size, U'A'));
    Image mixed, latin, cjk;
    const auto top = TextVAlignment::TOP;
    ASSERT_TRUE(LabelTTF::renderText(f, stack, size, std::string("AB") + kZhongWen, Size(),
                                     TextHAlignment::LEFT, top, mixed));
    ASSERT_TRUE(LabelTTF::renderText(f, kLatin, size, "AB", Size(), TextHAlignment::LEFT, top, latin));
    ASSERT_TRUE(LabelTTF::renderText(f, kCjk, size, kZhongWen, Size(), TextHAlignment::LEFT, top, cjk));
    const int ascent = std::max(f.ascent(kLatin, size), f.ascent(kCjk, size));
    const int below = std::max(f.lineHeight(kLatin, size) - f.ascent(kLatin, size),
                               f.lineHeight(kCjk, size) - f.ascent(kCjk, size));
    const int abWidth = f.measure(kLatin, size, "AB");
    EXPECT_EQ(mixed.height, ascent + below);
    EXPECT_GE(mixed.width, abWidth + f.measure(kCjk, size, kZhongWen));
    // Each run is its own face's drawing, moved to the common baseline.
    int n = 0;
    // A font whose ascent is smaller than the common one is moved down by the difference, and the
    // one with the larger ascent stays at the top. The Chinese run also starts at the measured
    // width of "AB".
    EXPECT_EQ(sameInkAt(latin, mixed, 0, ascent - f.ascent(kLatin, size), &n), 0);
    EXPECT_GT(n, 50);
    EXPECT_EQ(sameInkAt(cjk, mixed, abWidth, ascent - f.ascent(kCjk, size), &n), 0);
    EXPECT_GT(n, 100);
    // Measured the same way the lines are broken: the ideographs wrap on their own.
    LabelTTF* label = LabelTTF::create("AB", "Arial", size);
    // Registering a list of files under one name makes them a stack: each character comes from the
    // first file that has it.
    FontRegistry::getInstance()->registerFont("Stack", stack);
    label->setFontName("Stack");
    label->setString(std::string("AB") + kZhongWen);
    // Wide enough for "AB" and one ideograph with 2 to spare, so the second has to wrap. If widths
    // were measured with the Latin font alone, the break could fall elsewhere.
    label->setDimensions(Size(abWidth + f.measure(kCjk, size, "\xE4\xB8\xAD") + 2, 0));
    EXPECT_EQ(label->getLineCount(), 2);
}

// Merely listing a fallback must not change anything: if its ascent or line height counted while
// unused, plain Latin text would shift. So the images are compared byte for byte, with wrapped,
// empty and newline-only text included.
TEST_F(LabelTTFTest, TextOfTheFirstFaceAloneIsSetAsWithoutFallbacks) {
    const std::vector<std::string> stack = {kLatin, kCjk};
    // A width of 0 lets the image follow the text; 150 forces the long sentence to wrap.
    struct Case {
        const char* text;
        float width;
    } cases[] = {
        {"Hello, grove!", 0}, {"the quick brown fox jumps over the lazy dog", 150}, {"", 0}, {"\n", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Image alone, stacked;
        int aloneLines = 0, stackedLines = 0;
        ASSERT_TRUE(LabelTTF::renderText(fonts(), kLatin, 24, c.text, Size(c.width, 0),
                                         TextHAlignment::CENTER, TextVAlignment::TOP, alone, &aloneLines));
        ASSERT_TRUE(LabelTTF::renderText(fonts(), stack, 24, c.text, Size(c.width, 0), TextHAlignment::CENTER,
                                         TextVAlignment::TOP, stacked, &stackedLines));
        EXPECT_EQ(stackedLines, aloneLines);
        EXPECT_EQ(stacked.width, alone.width);
        EXPECT_EQ(stacked.height, alone.height);
        EXPECT_TRUE(stacked.rgba == alone.rgba);
    }
}

// Runs without the fixture, so it resets the shared registry itself at both ends.
TEST(FontRegistry, LanguageEntriesWinAndMissingFacesAreLeftOut) {
    FontRegistry* reg = FontRegistry::getInstance();
    reg->reset();
    // The missing file stands in the middle to show that it is left out without cutting off the
    // files after it or changing their order.
    reg->registerFont("Body", std::vector<std::string>{kLatin, "/nonexistent/gone.ttc", kCjk});
    reg->registerFont("Body:zh", kCjk);
    using Files = std::vector<std::string>;
    EXPECT_EQ(reg->resolveFaces("Body"), (Files{kLatin, kCjk}));
    EXPECT_EQ(reg->resolve("Body"), kLatin);
    reg->setLanguage("zh");
    // The entry for the language replaces the plain one entirely, and Body's Latin file does not
    // reappear. The change of language applies to names that were already resolved.
    EXPECT_EQ(reg->resolveFaces("Body"), Files{kCjk});
    // No "Body:en": the plain entry.
    reg->setLanguage("en");
    EXPECT_EQ(reg->resolveFaces("Body"), (Files{kLatin, kCjk}));
    // An entry none of whose files exist falls back like an unknown name.
    reg->registerFont("DroidSans", kCjk);
    reg->registerFont("Gone", std::vector<std::string>{"/nonexistent/a.ttf", "/nonexistent/b.ttf"});
    // The result is the DroidSans file registered just above, not a path that does not exist.
    EXPECT_EQ(reg->resolveFaces("Gone"), Files{kCjk});
    reg->reset();
}

// A line holds a name and one or more files separated by tabs. Spaces around a file name and a
// carriage return at the end of the line are removed.
TEST(FontRegistry, ParsesTheFontList) {
    int bad = 0;
    auto fonts = FontRegistry::parseFontList(
        "DroidSans\tfonts/DroidSans.ttc\n# comment\n\nArial\tfonts/Arial.ttf\r\nno tab "
        "here\n\tfonts/x.ttf\nName\t\nBody\tfonts/Round.ttf\t fonts/Cjk.ttc \t\nBody:zh\tfonts/Cjk.ttc\n",
        &bad);
    using Files = std::vector<std::string>;
    EXPECT_EQ(fonts.size(), 4u);
    EXPECT_EQ(fonts["DroidSans"], Files{"fonts/DroidSans.ttc"});
    EXPECT_EQ(fonts["Arial"], Files{"fonts/Arial.ttf"});
    // Fallback faces follow the face; a trailing tab adds nothing.
    EXPECT_EQ(fonts["Body"], (Files{"fonts/Round.ttf", "fonts/Cjk.ttc"}));
    EXPECT_EQ(fonts["Body:zh"], Files{"fonts/Cjk.ttc"});
    // The three bad lines have no tab, no name and no file. Comments and blank lines are not
    // counted, and bad lines do not stop the ones after them from being read.
    EXPECT_EQ(bad, 3);
}

TEST(FontRegistry, ReadsTheListFromTheResources) {
    // A writable array, because mkdtemp replaces the six X with the name it picks.
    char tmpl[] = "/tmp/fontregXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    ASSERT_EQ(system(("mkdir -p " + dir + "/fonts").c_str()), 0);
    // The stream is a temporary that closes at the end of the statement, so the list is fully
    // written before the registry reads it. One entry is an absolute path, the other relative to
    // the resources.
    std::ofstream(dir + "/fonts/fonts.txt") << "DroidSans\t" << kLatin << "\nOwn\tfonts/own.ttf\n";
    // The file has to exist, since the registry leaves out files it cannot find.
    ASSERT_EQ(system(("cp " + kLatin + " " + dir + "/fonts/own.ttf").c_str()), 0);

    FontRegistry* reg = FontRegistry::getInstance();
    reg->reset();
    // Set before the first resolve, because that is when the list is looked for in the search
    // paths.
    FileUtils::getInstance()->setSearchPaths({dir});
    EXPECT_EQ(reg->resolve("DroidSans"), kLatin);
    EXPECT_EQ(reg->resolve("Own"), dir + "/fonts/own.ttf");
    // A file name is looked up as it is and under fonts/.
    EXPECT_EQ(reg->resolve("own.ttf"), dir + "/fonts/own.ttf");
    // Anything else falls back to the DroidSans entry.
    EXPECT_EQ(reg->resolve("Marker Felt"), kLatin);
    // An entry registered in code replaces the one read from the list, even after the list's own
    // entry has been used.
    reg->registerFont("DroidSans", kCjk);
    EXPECT_EQ(reg->resolve("DroidSans"), kCjk);

    // Both steps are needed to reach the system fonts: the reset drops the entries, and the empty
    // search path keeps the list from being found and read again.
    reg->reset();
    FileUtils::getInstance()->setSearchPaths({});
    // No list and no entries: the system fonts.
    EXPECT_EQ(reg->resolve("DroidSans"), FontRegistry::systemFallbacks()[0]);
    ASSERT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
