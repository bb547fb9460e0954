// Bitmap-font labels: the .fnt parser (good files and a table of broken ones), character quads
// and their placement (kerning, missing characters, lines, width and alignment, content scale),
// and what reaches the frame (tint, opacity, one batch).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/core/BMFontConfiguration.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/Texture2D.h"
#include "bamboo/core/TextureCache.h"

using namespace bamboo;

namespace {

// The trailing slash matters: file names are appended straight to it, and tests compare paths
// built this way with the ones the loader reports.
const std::string kFontDir = std::string(MOSSBELL_TEST_DATA_DIR) + "/fonts/";

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no error, and AcceptsTheGeneratedFonts relies on that to pass over fonts that were
// not built.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The fixture owns the backend while the Director gets a plain pointer to it, so the Director is
// destroyed first both in TearDown and when the backend is replaced.
class LabelBMFontTest : public ::testing::Test {
protected:
    void SetUp() override { useBackend(1); }
    void TearDown() override {
        Director::destroyInstance();
        m_backend.reset();
    }
    // May be called again inside a test to start over at another scale; the labels to be measured
    // are then created after the call. contentScale is the number of font pixels in a point: at 2,
    // a line of 20 font pixels is 10 points high.
    void useBackend(float contentScale) {
        Director::destroyInstance();
        // The assignment destroys the previous backend, so the Director that pointed to it has to
        // be gone by now.
        m_backend = std::make_unique<HeadlessBackend>(640, 1136, true);
        Director* d = Director::getInstance();
        d->setBackend(m_backend.get());
        d->setDesignResolutionSize(640, 1136, ResolutionPolicy::NO_BORDER);
        d->setContentScaleFactor(contentScale);
        // Lets the tests name a font by its bare file name, and lets a page image be found beside
        // it.
        FileUtils::getInstance()->setSearchPaths({kFontDir});
    }
    // The origin is the left and bottom edge, with y counted upwards from the bottom of the
    // label's box. EXPECT instead of ASSERT lets one failing glyph show all its wrong numbers at
    // once.
    static void expectRect(const Rect& r, float x, float y, float w, float h) {
        EXPECT_FLOAT_EQ(r.origin.x, x);
        EXPECT_FLOAT_EQ(r.origin.y, y);
        EXPECT_FLOAT_EQ(r.size.width, w);
        EXPECT_FLOAT_EQ(r.size.height, h);
    }
    std::unique_ptr<HeadlessBackend> m_backend;
};

// The layout tests below calculate with this font's metrics, so a changed fixture should show here
// before it upsets their expected positions.
TEST_F(LabelBMFontTest, ParsesTheFixture) {
    BMFontConfiguration conf;
    std::string err;
    ASSERT_TRUE(conf.parse(readFile(kFontDir + "test.fnt"), &err)) << err;
    EXPECT_EQ(conf.lineHeight(), 20);
    EXPECT_EQ(conf.base(), 16);
    EXPECT_EQ(conf.scaleW(), 64);
    ASSERT_EQ(conf.pages().size(), 1u);
    EXPECT_EQ(conf.pages()[0], "test.png");
    EXPECT_EQ(conf.charCount(), 7u);
    // Characters are looked up by Unicode code point; 0x4E2D is 中, used below as the wide glyph
    // that advances 18.
    const BMFontChar* zhong = conf.getChar(0x4E2D);
    ASSERT_NE(zhong, nullptr);
    EXPECT_EQ(zhong->x, 40);
    EXPECT_EQ(zhong->height, 18);
    EXPECT_EQ(zhong->xadvance, 18);
    // A kerning pair is ordered: A before V moves closer by 2, while V before A has no entry and
    // must give 0, not the amount of the reversed pair.
    EXPECT_EQ(conf.kerning('A', 'V'), -2);
    EXPECT_EQ(conf.kerning('V', 'A'), 0);
    // A character the font lacks is a null pointer, which callers have to check before reading
    // metrics.
    EXPECT_EQ(conf.getChar('z'), nullptr);
}

// The asset generator's fonts must be accepted as they are.
TEST_F(LabelBMFontTest, AcceptsTheGeneratedFonts) {
    const std::string dir = std::string(MOSSBELL_RESOURCES_DIR) + "/";
    // Counts the fonts really found, so that a build without generated resources is reported as
    // skipped and not as passed.
    int seen = 0;
    for (const char* name :
         {"coin_number.fnt", "score_number.fnt", "combo_number.fnt", "point_number.fnt", "level_number.fnt",
          "props_number.fnt", "coutdown_number.fnt", "getcoin_number.fnt"}) {
        std::string text = readFile(dir + name);
        if (text.empty()) continue;
        ++seen;
        BMFontConfiguration conf;
        std::string err;
        EXPECT_TRUE(conf.parse(text, &err)) << name << ": " << err;
        EXPECT_NE(conf.getChar('0'), nullptr) << name;
    }
    if (seen == 0) GTEST_SKIP() << "generated resources not built in " << dir;
}

// text is a std::string and not a char pointer because the binary_format case holds NUL bytes that
// must reach the parser.
struct BrokenFont {
    const char* name;
    std::string text;
};

// A valid opening to which most cases add one fault, so that a refusal can be put down to that
// fault: a 64 x 32 page, and page 0 declared as pages=1 demands.
const std::string kCommon =
    "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=1\npage id=0 file=\"test.png\"\n";
const std::string kCharA = "char id=65 x=0 y=0 width=10 height=16 xoffset=1 yoffset=2 xadvance=12 page=0\n";

class BrokenFonts : public ::testing::TestWithParam<BrokenFont> {};

// Each refusal must return false, give a reason and leave the configuration empty. Some cases,
// such as fewer_kernings_than_counted, contain a complete character line before the fault shows,
// so characters already read must not survive it.
TEST_P(BrokenFonts, AreRefusedWithAReason) {
    BMFontConfiguration conf;
    std::string err;
    EXPECT_FALSE(conf.parse(GetParam().text, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(conf.charCount(), 0u) << "a refused font keeps nothing";
    EXPECT_EQ(conf.pageCount(), 0);
}

// The numbers sit just over a limit or far past it. In char_outside_page, 60 + 10 = 70 exceeds the
// page width of 64. Page ids run from 0 to pages - 1, so id 1 is out of range with one page. Id
// 1114112 is 0x110000, one past the last Unicode code point. The explicit length 8 in
// binary_format keeps the NUL bytes, which would otherwise end the string after five bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenFonts,
    ::testing::Values(
        BrokenFont{"empty", ""}, BrokenFont{"binary_format", std::string("BMF\x03\x01\x00\x00\x00", 8)},
        BrokenFont{"no_common", "page id=0 file=\"test.png\"\n" + kCharA},
        BrokenFont{"char_before_common", kCharA + kCommon},
        BrokenFont{"truncated_char_line", kCommon + "char id=65 x=0 y=0 wid"},
        BrokenFont{"missing_char_field",
                   kCommon + "char id=65 x=0 y=0 width=10 height=16 xoffset=1 yoffset=2\n"},
        BrokenFont{"fewer_chars_than_counted", kCommon + "chars count=3\n" + kCharA},
        BrokenFont{"fewer_kernings_than_counted",
                   kCommon + kCharA + "kernings count=4\nkerning first=65 second=65 amount=-1\n"},
        BrokenFont{"negative_width",
                   kCommon + "char id=65 x=0 y=0 width=-5 height=16 xoffset=1 yoffset=2 xadvance=12\n"},
        BrokenFont{"negative_x",
                   kCommon + "char id=65 x=-1 y=0 width=5 height=16 xoffset=1 yoffset=2 xadvance=12\n"},
        BrokenFont{"char_outside_page",
                   kCommon + "char id=65 x=60 y=0 width=10 height=16 xoffset=1 yoffset=2 xadvance=12\n"},
        BrokenFont{"char_on_unknown_page", kCommon +
                                               "char id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 "
                                               "xadvance=1 page=3\n"},
        BrokenFont{"huge_char_count", kCommon + "chars count=999999999\n" + kCharA},
        BrokenFont{"count_overflows", kCommon + "chars count=99999999999999999999999\n"},
        BrokenFont{"huge_kerning_count", kCommon + "kernings count=2147483647\n"},
        BrokenFont{"not_a_number", "common lineHeight=abc base=16 scaleW=64 scaleH=32 pages=1\n"},
        BrokenFont{"number_with_junk", "common lineHeight=20px base=16 scaleW=64 scaleH=32 pages=1\n"},
        BrokenFont{"zero_line_height", "common lineHeight=0 base=16 scaleW=64 scaleH=32 pages=1\n"},
        BrokenFont{"zero_pages", "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=0\n"},
        BrokenFont{"too_many_pages", "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=1000\n"},
        BrokenFont{"huge_page_size", "common lineHeight=20 base=16 scaleW=1000000 scaleH=32 pages=1\n"},
        BrokenFont{"page_not_declared",
                   "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=2\n"
                   "page id=0 file=\"a.png\"\n"},
        BrokenFont{"page_id_out_of_range",
                   "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=1\n"
                   "page id=1 file=\"a.png\"\n"},
        BrokenFont{"page_without_file",
                   "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=1\npage id=0\n"},
        BrokenFont{"page_escapes_upwards",
                   "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=1\n"
                   "page id=0 file=\"../../secret.png\"\n"},
        BrokenFont{"page_absolute",
                   "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=1\n"
                   "page id=0 file=\"/etc/passwd\"\n"},
        BrokenFont{"unterminated_quote",
                   "common lineHeight=20 base=16 scaleW=64 scaleH=32 pages=1\n"
                   "page id=0 file=\"test.png\n"},
        BrokenFont{"two_commons", kCommon + kCommon},
        BrokenFont{"char_id_too_big", kCommon +
                                          "char id=1114112 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 "
                                          "xadvance=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The three files fail at different points: the font text, the page image and the lookup of the
// file itself. In all three cases create still returns a label, so callers need no null check, but
// it has no font, no glyphs and no size.
TEST_F(LabelBMFontTest, BrokenOrMissingFilesGiveAnEmptyLabel) {
    for (const char* file : {"truncated.fnt", "missing_page.fnt", "no_such_font.fnt"}) {
        LabelBMFont* l = LabelBMFont::create("AB", file);
        ASSERT_NE(l, nullptr) << file;
        EXPECT_FALSE(l->hasFont()) << file;
        EXPECT_TRUE(l->getGlyphs().empty()) << file;
        EXPECT_EQ(l->getContentSize(), Size(0, 0)) << file;
        l->setString("BA");  // and stays harmless afterwards
        EXPECT_TRUE(l->getGlyphs().empty()) << file;
    }
}

// A bare name and a full path to the same file must give the same object, so sharing goes by the
// resolved file and not by the string passed in.
TEST_F(LabelBMFontTest, ConfigurationsAreSharedPerFile) {
    auto a = BMFontConfiguration::getOrLoad("test.fnt");
    auto b = BMFontConfiguration::getOrLoad(kFontDir + "test.fnt");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a.get(), b.get());
    // pages() holds the name as written in the font, whereas pagePaths() holds it resolved to the
    // font's directory.
    EXPECT_EQ(a->pagePaths()[0], kFontDir + "test.png");
}

// The pen starts at 0 and moves on by each character's xadvance; a glyph is drawn at the pen plus
// its own xoffset, which does not move the pen.
TEST_F(LabelBMFontTest, QuadsFollowThePen) {
    LabelBMFont* l = LabelBMFont::create("AB", "test.fnt");
    ASSERT_TRUE(l->hasFont());
    EXPECT_EQ(l->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // Advances 12 + 11, one line of 20.
    EXPECT_EQ(l->getContentSize(), Size(23, 20));
    const auto& g = l->getGlyphs();
    ASSERT_EQ(g.size(), 2u);
    // A: xoffset 1; top at yoffset 2, 16 high, so its bottom is 20 - 18 = 2 above the box bottom.
    expectRect(g[0].rect, 1, 2, 10, 16);
    // B starts at the pen position 12 left by A's advance, and its own xoffset is 0.
    expectRect(g[1].rect, 12, 2, 10, 16);
    // Texture coordinates of A's rectangle (0,0)-(10,16) on the 64 x 32 page, v down.
    EXPECT_EQ(g[0].uv[0], Vec2(0, 0.5f));
    // Corners run bottom left, bottom right, top left, top right, so index 3 is the top right of
    // A: 10 of 64 pixels across and 0 down.
    EXPECT_EQ(g[0].uv[3], Vec2(10 / 64.f, 0));
    // B lies at x 10 to 20 on the page, which puts its bottom right corner at 20/64 across and
    // 16/32 down.
    EXPECT_EQ(g[1].uv[1], Vec2(20 / 64.f, 0.5f));
}

// A page stored at the size it is drawn (fitted) keeps every glyph's rectangle in points and its
// part of the page.
TEST_F(LabelBMFontTest, AFittedPageKeepsTheGlyphs) {
    // The scale has to be set before the label is created, because the page is loaded then. It
    // goes back to 0 directly afterwards so that it applies to this page alone.
    TextureCache::getInstance()->setDrawnScale(0.5f);
    LabelBMFont* l = LabelBMFont::create("AB", "test.fnt");
    TextureCache::getInstance()->setDrawnScale(0);
    ASSERT_TRUE(l->hasFont());
    const Texture2D* page = TextureCache::getInstance()->getTextureForKey(kFontDir + "test.png");
    ASSERT_NE(page, nullptr);
    // The 64-pixel page is now stored 32 wide. Texture coordinates are fractions, so A still ends
    // at 10/64, the same place as 5/32, and sizes in points must come from the .fnt and not from
    // the stored texture.
    EXPECT_EQ(page->getPixelsWide(), 32);
    EXPECT_EQ(l->getContentSize(), Size(23, 20));
    const auto& g = l->getGlyphs();
    ASSERT_EQ(g.size(), 2u);
    expectRect(g[0].rect, 1, 2, 10, 16);
    expectRect(g[1].rect, 12, 2, 10, 16);
    EXPECT_EQ(g[0].uv[0], Vec2(0, 0.5f));
    EXPECT_EQ(g[0].uv[3], Vec2(10 / 64.f, 0));
    EXPECT_EQ(g[1].uv[1], Vec2(20 / 64.f, 0.5f));
}

TEST_F(LabelBMFontTest, KerningPullsPairsTogether) {
    LabelBMFont* av = LabelBMFont::create("AV", "test.fnt");
    LabelBMFont* va = LabelBMFont::create("VA", "test.fnt");
    // The kerning is applied before V is placed: the pen stands at 12 after A, moves back 2, and V
    // lands at 10. The width shrinks with it to 20.
    EXPECT_FLOAT_EQ(av->getGlyphs()[1].rect.origin.x, 12 - 2);
    EXPECT_FLOAT_EQ(av->getContentSize().width, 12 - 2 + 10);
    // Without a kerning entry A follows V's advance of 10 plus its own xoffset of 1, and the width
    // is the plain sum 10 + 12.
    EXPECT_FLOAT_EQ(va->getGlyphs()[1].rect.origin.x, 10 + 1);
    EXPECT_FLOAT_EQ(va->getContentSize().width, 22);
}

TEST_F(LabelBMFontTest, UnknownCharactersAreSkippedAndLoggedOnce) {
    ::testing::internal::CaptureStderr();
    // Three strings contain z, four times in all, and the log must name it a single time.
    // Capturing begins before create because the first layout already reports it.
    LabelBMFont* l = LabelBMFont::create("AzB", "test.fnt");
    l->setString("zz");
    l->setString("AzB z");
    std::string log = ::testing::internal::GetCapturedStderr();
    size_t first = log.find("U+007A");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("U+007A", first + 1), std::string::npos) << "logged twice:\n" << log;
    const auto& g = l->getGlyphs();
    // Neither z nor the space yields a quad, though a space does move the pen: "A B" is 6 wider
    // than "AB".
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].code, U'A');
    EXPECT_EQ(g[1].code, U'B');
    EXPECT_FLOAT_EQ(g[1].rect.origin.x, 12);  // z takes no room
}

TEST_F(LabelBMFontTest, InvalidUtf8DrawsTheReplacementGlyph) {
    // The literal is split because a hex escape takes in all the hex digits that follow, and B is
    // one: "\xFFB" would be a single escape.
    LabelBMFont* l = LabelBMFont::create(
        "A\xFF"
        "B",
        "test.fnt");
    const auto& g = l->getGlyphs();
    ASSERT_EQ(g.size(), 3u);
    // The byte 0xFF cannot occur in UTF-8 and turns into one replacement character. Its glyph
    // advances 13, so B starts at 12 + 13 = 25.
    EXPECT_EQ(g[1].code, TextLayout::REPLACEMENT);
    EXPECT_FLOAT_EQ(g[2].rect.origin.x, 12 + 13);
}

TEST_F(LabelBMFontTest, LinesStackDownwards) {
    // y grows upwards, so the first line has the higher values: A sits at 20 + 2 = 22 and B, on
    // the last line, at 2. The pen returns to 0 at the break.
    LabelBMFont* l = LabelBMFont::create("A\nB\xE4\xB8\xAD", "test.fnt");
    EXPECT_EQ(l->getLineCount(), 2);
    EXPECT_EQ(l->getContentSize(), Size(29, 40));  // the wider line: 11 + 18
    const auto& g = l->getGlyphs();
    ASSERT_EQ(g.size(), 3u);
    expectRect(g[0].rect, 1, 22, 10, 16);
    expectRect(g[1].rect, 0, 2, 10, 16);
    // 中: yoffset 1, 18 high.
    expectRect(g[2].rect, 11, 20 - 19, 16, 18);
}

// Expected positions are in points from the bottom left of the label's box and include the glyph's
// own offsets.
struct AlignCase {
    const char* name;
    const char* text;
    float width;
    TextHAlignment align;
    int lines;
    float firstX;  // left edge of the first glyph
    float lastX;   // left edge of the last glyph
    float lastY;   // bottom of the last glyph
};

// The fixture is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class BMFontAlignment : public LabelBMFontTest, public ::testing::WithParamInterface<AlignCase> {};

// A line starts at the spare width times 0, 0.5 or 1. Centring "A B" in 100 leaves 71 spare, so it
// starts at 35.5 and A is drawn at 36.5. For wrap_cjk two characters of 18 fit in 40 and the third
// wraps; it ends up at x 0 and y 20 - 19 = 1.
TEST_P(BMFontAlignment, PlacesLinesInTheBox) {
    const AlignCase& c = GetParam();
    LabelBMFont* l = LabelBMFont::create(c.text, "test.fnt", c.width, c.align);
    EXPECT_EQ(l->getLineCount(), c.lines);
    EXPECT_FLOAT_EQ(l->getContentSize().width, c.width);
    EXPECT_FLOAT_EQ(l->getContentSize().height, 20.0f * c.lines);
    const auto& g = l->getGlyphs();
    // front() and back() are undefined on an empty vector, so the test has to stop here if nothing
    // was laid out.
    ASSERT_FALSE(g.empty());
    EXPECT_FLOAT_EQ(g.front().rect.origin.x, c.firstX);
    EXPECT_FLOAT_EQ(g.back().rect.origin.x, c.lastX);
    EXPECT_FLOAT_EQ(g.back().rect.origin.y, c.lastY);
}

// "A B" is 12 + 6 + 11 = 29 wide; "AB" 23.
INSTANTIATE_TEST_SUITE_P(
    Table, BMFontAlignment,
    ::testing::Values(
        AlignCase{"left", "A B", 100, TextHAlignment::LEFT, 1, 1, 18, 2},
        AlignCase{"centre", "A B", 100, TextHAlignment::CENTER, 1, 35.5f + 1, 35.5f + 18, 2},
        AlignCase{"right", "A B", 100, TextHAlignment::RIGHT, 1, 71 + 1, 71 + 18, 2},
        // Wrapped: each line is aligned on its own and the space at the wrap vanishes.
        AlignCase{"wrap_right", "AB AB", 30, TextHAlignment::RIGHT, 2, 7 + 1, 7 + 12, 2},
        AlignCase{"wrap_centre", "AB AB", 30, TextHAlignment::CENTER, 2, 3.5f + 1, 3.5f + 12, 2},
        AlignCase{"wrap_cjk", "\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", 40, TextHAlignment::LEFT, 2, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The setters take effect at once, without a frame in between. "AB AB" is 23 + 6 + 23 = 52 wide,
// so a width of 30 breaks it in two.
TEST_F(LabelBMFontTest, SettersRelayout) {
    LabelBMFont* l = LabelBMFont::create("AB AB", "test.fnt");
    EXPECT_EQ(l->getLineCount(), 1);
    l->setWidth(30);
    EXPECT_EQ(l->getLineCount(), 2);
    l->setAlignment(TextHAlignment::RIGHT);
    // Right aligned, the line starts at 30 - 23 = 7, and A's xoffset adds 1.
    EXPECT_FLOAT_EQ(l->getGlyphs()[0].rect.origin.x, 8);
    l->setString("B");
    EXPECT_EQ(l->getString(), "B");
    EXPECT_EQ(l->getGlyphs().size(), 1u);
    EXPECT_FLOAT_EQ(l->getGlyphs()[0].rect.origin.x, 30 - 11);
    l->setString("");
    EXPECT_TRUE(l->getGlyphs().empty());
    // With no text the fixed width stays and the height falls to 0, since there is no line.
    EXPECT_EQ(l->getContentSize(), Size(30, 0));
}

// The offset is added to the finished positions: A moves from (1, 2) to (6, -1) and B from (12, 2)
// to (17, -1). Quads may therefore leave the label's box.
TEST_F(LabelBMFontTest, ImageOffsetMovesEveryCharacter) {
    LabelBMFont* l = LabelBMFont::create("AB", "test.fnt", 0, TextHAlignment::LEFT, Vec2(5, -3));
    expectRect(l->getGlyphs()[0].rect, 6, -1, 10, 16);
    expectRect(l->getGlyphs()[1].rect, 17, -1, 10, 16);
}

TEST_F(LabelBMFontTest, SizesFollowTheContentScaleFactor) {
    // Replaces the backend and Director that SetUp made at scale 1, so the label below is laid out
    // at 2 from the start.
    useBackend(2);
    LabelBMFont* l = LabelBMFont::create("AB", "test.fnt", 20, TextHAlignment::RIGHT);
    // 23 font pixels are 11.5 points; the 20-point box is 40 font pixels.
    EXPECT_EQ(l->getLineCount(), 1);
    EXPECT_EQ(l->getContentSize(), Size(20, 10));
    // Layout runs in font pixels and is halved at the end: A starts at 40 - 23 + 1 = 18 pixels,
    // which is 9 points, and its 10 x 16 becomes 5 x 8.
    expectRect(l->getGlyphs()[0].rect, (40 - 23 + 1) / 2.f, 1, 5, 8);
}

TEST_F(LabelBMFontTest, DrawsTintedCharactersInOneBatch) {
    Scene* scene = Scene::create();
    // Split for the same reason as above, as A and B are hex digits. The five glyphs share one
    // page, which is what lets them go out in a single draw call.
    LabelBMFont* l = LabelBMFont::create(
        "\xEF\xBF\xBD"
        "AB1\xE4\xB8\xAD",
        "test.fnt");
    l->setAnchorPoint(Vec2(0, 0));
    l->setPosition(100, 100);
    // Enlarging the glyphs keeps the sampled centres well away from their edges.
    l->setScale(4);
    l->setColor(Color3B(255, 128, 0));
    l->setOpacity(128);
    scene->addChild(l);
    Director* d = Director::getInstance();
    d->runWithScene(scene);
    d->step(1 / 60.f);
    EXPECT_EQ(d->getDrawCalls(), 1);
    Image img;
    ASSERT_TRUE(m_backend->renderDevice()->readPixels(img));
    // Takes a point of the label to a pixel: through the label's position and scale to the scene,
    // then to UI coordinates, where y runs downwards as the image rows do. The design size equals
    // the backend's, so a point is a pixel. The pointer returned points into img.
    auto at = [&](Vec2 local) {
        Vec2 p = d->convertToUI(l->convertToWorldSpace(local));
        return img.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // The white replacement glyph, tinted orange at half opacity over black.
    const Rect& r = l->getGlyphs()[0].rect;
    const uint8_t* p = at(Vec2(r.getMidX(), r.getMidY()));
    // Opacity 128 of 255 over black halves the tint: 255 becomes 128 and 128 becomes 64. The
    // tolerance of 4 allows for rounding in the blend.
    EXPECT_NEAR(p[0], 128, 4);
    EXPECT_NEAR(p[1], 64, 4);
    EXPECT_NEAR(p[2], 0, 4);
    // Between two lines' worth of text and above the glyphs: nothing.
    const uint8_t* above = at(Vec2(r.getMidX(), 19.5f));
    EXPECT_EQ(above[0] + above[1] + above[2], 0);
    // A red glyph tinted orange keeps only the red channel.
    const Rect& a = l->getGlyphs()[1].rect;
    const uint8_t* q = at(Vec2(a.getMidX(), a.getMidY()));
    // The tint multiplies each channel: red 255 keeps 255 and is halved by the opacity, while the
    // glyph's green of 0 stays 0 whatever the tint.
    EXPECT_NEAR(q[0], 128, 4);
    EXPECT_NEAR(q[1], 0, 4);
}

}  // namespace
