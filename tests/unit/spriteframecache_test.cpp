// Sheet frame lists: geometry of normal, trimmed and rotated frames in every layout we read,
// refusal of bad lists, and the count of frames asked for and never found.
#include <gtest/gtest.h>

#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Layer.h"
#include "bamboo/core/PlistParser.h"
#include "bamboo/core/Sprite.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/Texture2D.h"
#include "bamboo/core/TextureCache.h"
#include "graphics_fixture.h"

using namespace bamboo;
using graphics_test::dataPath;

namespace {

// One expected row: the list to load, the frame to look up in it, and the geometry that frame must
// report in texture pixels.
struct FrameCase {
    const char* plist;
    const char* name;
    // Width and height are those of the upright picture even when it is stored turned. rotated.png
    // is listed as 8x4 at (16,0) but covers 4x8 texels of the sheet, from (16,0) to (20,8).
    Rect rect;  // pixels
    bool rotated;
    // How far the centre of the kept part lies from the centre of the uncut picture, with y
    // pointing up. For trimmed.png, 4x4 kept from 10x8 with offset (2,-1) puts the left edge at
    // (10-4)/2+2 = 5 and the bottom at (8-4)/2-1 = 1.
    Vec2 offset;
    Size original;
};

// The f0_ and f3_ rows expect the same numbers as their sheet.plist counterparts, so a difference
// between layouts must not show in the finished frame. f3_alias.png must resolve to the geometry
// of f3_rotated.png.
const FrameCase kFrames[] = {
    {"sheet.plist", "plain.png", {0, 0, 8, 4}, false, {0, 0}, {8, 4}},
    {"sheet.plist", "trimmed.png", {8, 0, 4, 4}, false, {2, -1}, {10, 8}},
    {"sheet.plist", "rotated.png", {16, 0, 8, 4}, true, {0, 0}, {8, 4}},
    {"sheet.plist", "panel.png", {0, 8, 12, 12}, false, {0, 0}, {12, 12}},
    {"format0.plist", "f0_plain.png", {0, 0, 8, 4}, false, {0, 0}, {8, 4}},
    {"format0.plist", "f0_trimmed.png", {8, 0, 4, 4}, false, {2, -1}, {10, 8}},
    {"format3.plist", "f3_rotated.png", {16, 0, 8, 4}, true, {0, 0}, {8, 4}},
    {"format3.plist", "f3_alias.png", {16, 0, 8, 4}, true, {0, 0}, {8, 4}},
};

class FrameGeometry : public graphics_test::GraphicsTest, public ::testing::WithParamInterface<FrameCase> {};

// No texture is named here, so the cache has to find it through the list; the width of 32 shows
// that the sheet itself was loaded.
TEST_P(FrameGeometry, MatchesTheList) {
    const FrameCase& c = GetParam();
    auto* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile(dataPath(c.plist)));
    SpriteFrame* f = cache->getSpriteFrameByName(c.name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getRectInPixels(), c.rect);
    EXPECT_EQ(f->isRotated(), c.rotated);
    EXPECT_EQ(f->getOffsetInPixels(), c.offset);
    EXPECT_EQ(f->getOriginalSizeInPixels(), c.original);
    EXPECT_EQ(f->getTexture()->getPixelsWide(), 32);
    // A lookup that succeeds must leave the record of missing names untouched.
    EXPECT_EQ(cache->getMissingFrameCount(), 0u);
}

// Tests are numbered by row, so a row inserted in the middle renames the ones after it.
INSTANTIATE_TEST_SUITE_P(Layouts, FrameGeometry, ::testing::ValuesIn(kFrames));

using SpriteFrameCacheTest = graphics_test::GraphicsTest;

// At scale 2 the pixel rect (8,0,4,4) becomes (4,0,2,2) in points and the offset (2,-1) becomes
// (1,-0.5). The half must survive, so points are not rounded to whole numbers.
TEST_F(SpriteFrameCacheTest, PointsAreTexturePixelsOverTheContentScale) {
    useBackend(1280, 2272, false, 2.0f);
    ASSERT_TRUE(loadSheet());
    SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName("trimmed.png");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getRect(), Rect(4, 0, 2, 2));
    EXPECT_EQ(f->getOffset(), Vec2(1, -0.5f));
    EXPECT_EQ(f->getOriginalSize(), Size(5, 4));
    Sprite* s = Sprite::createWithSpriteFrame(f);
    // The sprite takes the uncut size, not the 2x2 points that were kept.
    EXPECT_EQ(s->getContentSize(), Size(5, 4));
}

TEST_F(SpriteFrameCacheTest, ExplicitTextureAndLoadedState) {
    auto* cache = SpriteFrameCache::getInstance();
    EXPECT_FALSE(cache->isLoaded(dataPath("sheet.plist")));
    ASSERT_TRUE(cache->addSpriteFramesWithFile(dataPath("sheet.plist"), dataPath("sheet.png")));
    EXPECT_TRUE(cache->isLoaded(dataPath("sheet.plist")));
    size_t n = cache->size();
    // The frames defined by sheet.plist; adding one to that list means changing this number.
    EXPECT_EQ(n, 6u);
    // Loading again changes nothing; the frames stay the same objects.
    SpriteFrame* before = cache->getSpriteFrameByName("plain.png");
    // A list that is already loaded still answers true. The pointer comparison below would catch a
    // reload that replaced frames callers may hold.
    EXPECT_TRUE(cache->addSpriteFramesWithFile(dataPath("sheet.plist")));
    EXPECT_EQ(cache->size(), n);
    EXPECT_EQ(cache->getSpriteFrameByName("plain.png"), before);

    cache->removeSpriteFramesFromFile(dataPath("sheet.plist"));
    EXPECT_FALSE(cache->isLoaded(dataPath("sheet.plist")));
    // Probed with findSpriteFrame, which does not record a miss as getSpriteFrameByName does.
    EXPECT_EQ(cache->findSpriteFrame("plain.png"), nullptr);
    EXPECT_EQ(cache->size(), 0u);
}

TEST_F(SpriteFrameCacheTest, SearchPathsResolveRelativeNames) {
    // The true must put the new path at the front, since the clean-up below erases the first
    // entry.
    FileUtils::getInstance()->addSearchPath(std::string(MOSSBELL_TEST_DATA_DIR) + "/sheets", true);
    // These checks are EXPECT rather than ASSERT so that a failure still reaches the clean-up.
    // FileUtils is shared, and a path left behind could change how later tests resolve names.
    EXPECT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"));
    EXPECT_NE(SpriteFrameCache::getInstance()->findSpriteFrame("white.png"), nullptr);
    auto paths = FileUtils::getInstance()->getSearchPaths();
    paths.erase(paths.begin());
    FileUtils::getInstance()->setSearchPaths(paths);
}

struct BadList {
    const char* plist;
    const char* frame;  // a frame it would define
};

class BadLists : public graphics_test::GraphicsTest, public ::testing::WithParamInterface<BadList> {};

// A refused list must leave no trace: no frames and no loaded mark. The mark matters because a
// list counted as loaded answers true when added again. The zero size also relies on the cache
// being empty when the test starts.
TEST_P(BadLists, AddNothingAndDoNotCrash) {
    auto* cache = SpriteFrameCache::getInstance();
    EXPECT_FALSE(cache->addSpriteFramesWithFile(dataPath(GetParam().plist)));
    EXPECT_EQ(cache->size(), 0u);
    EXPECT_FALSE(cache->isLoaded(dataPath(GetParam().plist)));
    EXPECT_EQ(cache->findSpriteFrame(GetParam().frame), nullptr);
}

// The last case hands a picture to the list reader, so the file exists but is not a property list.
INSTANTIATE_TEST_SUITE_P(Lists, BadLists,
                         ::testing::Values(BadList{"no_such_list.plist", "plain.png"},
                                           BadList{"broken.plist", "half.png"},
                                           BadList{"notexture.plist", "ghost.png"},
                                           BadList{"escape.plist", "escape.png"},
                                           BadList{"sheet.png", "plain.png"}));

// One usable frame is enough for the load to succeed; bad entries are dropped singly rather than
// failing the list. The final size of 1 shows that nothing slipped in under another name.
TEST_F(SpriteFrameCacheTest, BadFramesAreSkippedGoodOnesKept) {
    auto* cache = SpriteFrameCache::getInstance();
    EXPECT_TRUE(cache->addSpriteFramesWithFile(dataPath("badframes.plist")));
    EXPECT_NE(cache->findSpriteFrame("good.png"), nullptr);
    EXPECT_EQ(cache->findSpriteFrame("outside.png"), nullptr);
    EXPECT_EQ(cache->findSpriteFrame("garbled.png"), nullptr);
    EXPECT_EQ(cache->findSpriteFrame("negative.png"), nullptr);
    EXPECT_EQ(cache->size(), 1u);
}

TEST_F(SpriteFrameCacheTest, MissingFramesAreCountedOncePerName) {
    ASSERT_TRUE(loadSheet());
    auto* cache = SpriteFrameCache::getInstance();
    EXPECT_EQ(cache->getSpriteFrameByName("nope.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("nope.png"), nullptr);
    EXPECT_EQ(cache->getMissingFrameCount(), 1u);
    EXPECT_EQ(cache->findSpriteFrame("probe.png"), nullptr);  // probing does not count
    EXPECT_EQ(cache->getMissingFrameCount(), 1u);

    // A sprite of a missing frame is an empty, harmless node.
    Sprite* s = Sprite::createWithSpriteFrameName("also_missing.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(0, 0));
    EXPECT_EQ(s->getDisplayFrame(), nullptr);
    // Creating a sprite by name goes through the counting lookup, so the count rises from 1 to 2.
    EXPECT_EQ(cache->getMissingFrameCount(), 2u);
    // The names come back in alphabetical order, not the order asked for: nope.png was requested
    // first but is listed second.
    EXPECT_EQ(cache->getMissingFrameNames(), (std::vector<std::string>{"also_missing.png", "nope.png"}));
    Scene* scene = Scene::create();
    scene->addChild(s);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1 / 60.f);
    // The empty sprite is in the running scene when the frame is drawn, yet must add no batch.
    EXPECT_EQ(Director::getInstance()->getDrawCalls(), 0);

    // A sheet that defines a missing name later takes it off the count.
    SpriteFrame* white = cache->getSpriteFrameByName("white.png");
    // The same frame object is registered under a second name. That clears nope.png, while
    // also_missing.png stays, so the count drops from 2 to 1.
    cache->addSpriteFrame(white, "nope.png");
    EXPECT_EQ(cache->getMissingFrameCount(), 1u);
}

TEST_F(SpriteFrameCacheTest, FramesKeepTheirTextureAlive) {
    ASSERT_TRUE(loadSheet());
    SpriteFrame* f = SpriteFrameCache::getInstance()->getSpriteFrameByName("plain.png");
    // This reference keeps the frame itself alive once the cache drops it; the texture then has to
    // survive through the frame alone. The release at the end balances it.
    f->retain();
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    TextureCache::getInstance()->removeAllTextures();
    EXPECT_EQ(f->getTexture()->getPixelsWide(), 32);  // still valid
    f->release();
}

// ---- the property-list reader ----

TEST(PlistParser, ReadsEveryValueKind) {
    const char* xml = R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>s</key><string>a &amp; b</string><key>i</key><integer>-42</integer>
        <key>r</key><real>2.5</real><key>t</key><true/><key>f</key><false/>
        <key>a</key><array><string>x</string><integer>1</integer><dict/></array>
        <key>d</key><dict><key>inner</key><string>{1,2}</string></dict></dict></plist>)";
    PlistValue v;
    std::string err;
    ASSERT_TRUE(PlistParser::parse(xml, v, &err)) << err;
    ASSERT_TRUE(v.isDict());
    EXPECT_EQ(v.find("s")->text(), "a & b");
    EXPECT_EQ(v.find("i")->asNumber(), -42);
    // Exact comparison is fine here, as 2.5 and -42 have exact binary forms.
    EXPECT_EQ(v.find("r")->asNumber(), 2.5);
    EXPECT_TRUE(v.find("t")->asBool());
    // The fallback is true, so a false result must come from the stored value and not from the
    // default.
    EXPECT_FALSE(v.find("f")->asBool(true));
    ASSERT_EQ(v.find("a")->array().size(), 3u);
    // The empty dict counts as an element, which is why the array has three.
    EXPECT_TRUE(v.find("a")->array()[2].isDict());
    // Brace text such as {1,2} stays a plain string at this level; the reader does not split it
    // into numbers.
    EXPECT_EQ(v.find("d")->find("inner")->text(), "{1,2}");
    EXPECT_EQ(v.find("missing"), nullptr);
}

class MalformedPlist : public ::testing::TestWithParam<const char*> {};

// A refusal must give a reason and leave the value empty, even when the error comes after some
// keys were read, as with the unclosed string after key a.
TEST_P(MalformedPlist, IsRefusedWithAReason) {
    PlistValue v;
    std::string err;
    EXPECT_FALSE(PlistParser::parse(GetParam(), v, &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(v.type(), PlistValue::Type::None);
}

// A dict must alternate key and value: in the a, b, true case, b stands where the value of a
// belongs. A plist must hold exactly one root value, so both none and two are refused.
INSTANTIATE_TEST_SUITE_P(Documents, MalformedPlist,
                         ::testing::Values("", "not xml at all", "<plist><dict><key>a</key></dict></plist>",
                                           "<plist><dict><string>no key</string></dict></plist>",
                                           "<plist><dict><key>a</key><key>b</key><true/></dict></plist>",
                                           "<plist><array><key>a</key></array></plist>",
                                           "<plist><dict><key>a</key><blob/></dict></plist>",
                                           "<plist><true>yes</true></plist>",
                                           "<plist><dict></dict><dict></dict></plist>",
                                           "<plist><dict><key>a</key><string>x</dict></plist>",
                                           "<plist></plist>", "<plist><string><dict/></string></plist>"));

}  // namespace
