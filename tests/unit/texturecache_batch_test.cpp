// Loading several pictures at once: the same textures, cache keys and log lines as loading them
// one at a time, whatever the list holds (repeats, failures, pictures already cached), and sheets
// over them with the same frames and miss counts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/PlistParser.h"
#include "bamboo/core/SpriteFrame.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/Texture2D.h"
#include "bamboo/core/TextureCache.h"

using namespace bamboo;

namespace {

// A 2 x 2 PNG without alpha (red, green / blue, (10,20,30)): the decoder has to convert it.
const uint8_t kRgbPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49,
                           0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02,
                           0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x13, 0x49, 0x44,
                           0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xc0, 0x00, 0xc2, 0x0c, 0xff,
                           0xb9, 0x44, 0xe4, 0x00, 0x1a, 0x58, 0x03, 0x3a, 0x56, 0x63, 0xa2, 0x3c, 0x00,
                           0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

constexpr int kManyFiles = 40;

// The engine's log lines only: the PNG library writes its own complaints from whichever thread
// decodes, so those are no part of the comparison.
std::string engineLines(const std::string& log) {
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        if (line.rfind("libpng ", 0) != 0) out += line + "\n";
        start = end + 1;
    }
    return out;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

Image picture(int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = static_cast<uint8_t>(i * 7 + w);
    return img;
}

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_backend = std::make_unique<HeadlessBackend>(640, 1136, true);
        Director::getInstance()->setBackend(m_backend.get());
        m_searchPaths = FileUtils::getInstance()->getSearchPaths();
    }
    void TearDown() override {
        FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        Director::destroyInstance();
        m_backend.reset();
    }

    // A new directory holding a.png (5x3), b.png (7x2), c.png (16x9), rgb.png (2x2, no alpha),
    // p0.png .. p39.png (all of different sizes), broken.png (not a picture), empty.png and
    // truncated.png (half of c.png); missing.png is never there.
    std::string populate() {
        char tmpl[] = "/tmp/mossbell_batch_XXXXXX";
        const char* made = mkdtemp(tmpl);
        EXPECT_NE(made, nullptr);
        std::string dir = std::string(made ? made : "/tmp") + "/";
        auto* files = FileUtils::getInstance();
        EXPECT_TRUE(m_backend->savePng(picture(5, 3), dir + "a.png"));
        EXPECT_TRUE(m_backend->savePng(picture(7, 2), dir + "b.png"));
        EXPECT_TRUE(m_backend->savePng(picture(16, 9), dir + "c.png"));
        for (int i = 0; i < kManyFiles; ++i)
            EXPECT_TRUE(
                m_backend->savePng(picture(i + 1, i % 5 + 1), dir + "p" + std::to_string(i) + ".png"));
        EXPECT_TRUE(
            files->writeFileAtomically(dir + "rgb.png", std::string(kRgbPng, kRgbPng + sizeof kRgbPng)));
        EXPECT_TRUE(files->writeFileAtomically(dir + "broken.png", "this is not a picture at all"));
        EXPECT_TRUE(files->writeFileAtomically(dir + "empty.png", ""));
        std::string c = files->getStringFromFile(dir + "c.png");
        EXPECT_TRUE(files->writeFileAtomically(dir + "truncated.png", c.substr(0, c.size() / 2)));
        return dir;
    }

    std::unique_ptr<HeadlessBackend> m_backend;
    std::vector<std::string> m_searchPaths;
};

// ---- TextureCache::addImages ----

struct ListCase {
    const char* name;
    std::vector<std::string> cachedBefore;
    // "a" is <dir>/a.png; "~a" the relative name a.png, found through the search path.
    std::vector<std::string> files;
    // Per file "WxH", or "-" for none; "=k" when it is the same texture as entry k.
    const char* expected;
};

std::string fileName(const std::string& dir, const std::string& token) {
    if (!token.empty() && token[0] == '~') return token.substr(1) + ".png";
    return dir + token + ".png";
}

std::vector<std::string> manyFiles() {
    std::vector<std::string> v;
    for (int i = kManyFiles - 1; i >= 0; --i) v.push_back("p" + std::to_string(i));
    v.push_back("p3");
    return v;
}

std::string manyExpected() {
    std::string s;
    for (int i = kManyFiles - 1; i >= 0; --i)
        s += std::to_string(i + 1) + "x" + std::to_string(i % 5 + 1) + " ";
    return s + "=" + std::to_string(kManyFiles - 1 - 3);
}

const ListCase kLists[] = {
    {"Mixed",
     {},
     {"a", "missing", "b", "broken", "a", "c", "rgb", "truncated", "missing"},
     "5x3 - 7x2 - =0 16x9 2x2 - -"},
    {"AllFailing", {}, {"missing", "broken", "empty", "truncated", "broken", "missing"}, "- - - - - -"},
    {"PartlyCached", {"b", "c"}, {"a", "b", "c", "b", "a"}, "5x3 7x2 16x9 =1 =0"},
    {"AllCached", {"a", "b"}, {"b", "a"}, "7x2 5x3"},
    {"RelativeAndAbsoluteNames", {}, {"~a", "a", "~b", "missing", "~b"}, "5x3 =0 7x2 - =2"},
    {"One", {}, {"c"}, "16x9"},
    {"Empty", {}, {}, ""},
};

class ImageBatch : public BatchTest {
protected:
    struct Outcome {
        std::string results;
        std::string log;
        size_t cached = 0;
    };

    // Loads the case's list from dir (fresh cache, the case's pictures cached first), in one batch
    // or one by one, and describes what came back, with dir written as "<dir>/" in the log.
    // prefetch: the list is prefetched first (and begun, as after a frame), then added.
    Outcome run(const ListCase& c, const std::vector<std::string>& list, const char* expected, bool batch,
                bool prefetch = false) {
        std::string dir = populate();
        FileUtils::getInstance()->setSearchPaths({dir});
        TextureCache* cache = TextureCache::getInstance();
        cache->removeAllTextures();
        for (const auto& t : c.cachedBefore) EXPECT_NE(cache->addImage(fileName(dir, t)), nullptr);
        std::vector<std::string> files;
        for (const auto& t : list) files.push_back(fileName(dir, t));

        ::testing::internal::CaptureStderr();
        if (prefetch) {
            cache->prefetchImages(files);
            cache->startPrefetches();
        }
        std::vector<Texture2D*> got;
        if (batch) {
            got = cache->addImages(files);
        } else {
            for (const auto& f : files) got.push_back(cache->addImage(f));
        }
        Outcome out;
        out.log = replaceAll(engineLines(::testing::internal::GetCapturedStderr()), dir, "<dir>/");
        out.cached = cache->size();
        EXPECT_EQ(got.size(), files.size());
        for (size_t i = 0; i < got.size(); ++i) {
            std::string d = "-";
            if (got[i]) {
                d = std::to_string(got[i]->getPixelsWide()) + "x" + std::to_string(got[i]->getPixelsHigh());
                for (size_t k = 0; k < i; ++k)
                    if (got[k] == got[i]) {
                        d = "=" + std::to_string(k);
                        break;
                    }
                // Kept under the resolved path, as addImage keys it.
                EXPECT_EQ(cache->getTextureForKey(FileUtils::getInstance()->fullPathForFilename(files[i])),
                          got[i]);
                EXPECT_NE(got[i]->getHandle(), 0u);
            }
            out.results += (i ? " " : "") + d;
        }
        EXPECT_EQ(out.results, expected) << (batch ? "batch" : "one by one");

        if (batch) {
            // Failures are logged once: asking again says nothing more and gives the same.
            ::testing::internal::CaptureStderr();
            std::vector<Texture2D*> again = cache->addImages(files);
            EXPECT_EQ(engineLines(::testing::internal::GetCapturedStderr()), "");
            EXPECT_EQ(again, got);
        }
        return out;
    }
};

class AddImages : public ImageBatch, public ::testing::WithParamInterface<ListCase> {};

TEST_P(AddImages, MatchesOneByOne) {
    const ListCase& c = GetParam();
    Outcome single = run(c, c.files, c.expected, false);
    Outcome batch = run(c, c.files, c.expected, true);
    EXPECT_EQ(batch.log, single.log);
    EXPECT_EQ(batch.cached, single.cached);
    // Decoded ahead in the background, the same again: failures are told when added.
    Outcome ahead = run(c, c.files, c.expected, true, true);
    EXPECT_EQ(ahead.log, single.log);
    EXPECT_EQ(ahead.cached, single.cached);
    Outcome aheadOneByOne = run(c, c.files, c.expected, false, true);
    EXPECT_EQ(aheadOneByOne.log, single.log);
}

INSTANTIATE_TEST_SUITE_P(Lists, AddImages, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<ListCase>& info) {
                             return std::string(info.param.name);
                         });

// More distinct files than there are cores, so workers and the calling thread share the work.
TEST_F(ImageBatch, ManyFilesComeBackInListOrder) {
    ListCase c{"Many", {}, manyFiles(), ""};
    const std::string expected = manyExpected();
    Outcome single = run(c, c.files, expected.c_str(), false);
    Outcome batch = run(c, c.files, expected.c_str(), true);
    EXPECT_EQ(batch.cached, static_cast<size_t>(kManyFiles));
    EXPECT_EQ(batch.log, single.log);
}

TEST_F(ImageBatch, FailuresAreLoggedWithTheGivenName) {
    ListCase c{"Log", {}, {"missing", "broken", "missing"}, "- - -"};
    Outcome batch = run(c, c.files, c.expected, true);
    EXPECT_EQ(batch.log,
              "texture: cannot read '<dir>/missing.png'\n"
              "texture: cannot decode '<dir>/broken.png'\n");
}

// Without a backend nothing decodes, as with addImage.
TEST_F(ImageBatch, WithoutABackendNothingIsMade) {
    std::string dir = populate();
    Director::destroyInstance();
    ASSERT_EQ(Director::getInstance()->getBackend(), nullptr);
    std::vector<Texture2D*> got = TextureCache::getInstance()->addImages({dir + "a.png", dir + "b.png"});
    EXPECT_EQ(got, (std::vector<Texture2D*>{nullptr, nullptr}));
    EXPECT_EQ(TextureCache::getInstance()->size(), 0u);
}

// ---- SpriteFrameCache::addSpriteFramesWithFiles ----

std::string sheetData(const std::string& name) {
    return std::string(MOSSBELL_TEST_DATA_DIR) + "/sheets/" + name;
}
std::string resource(const std::string& name) { return std::string(MOSSBELL_RESOURCES_DIR) + "/" + name; }

// Every frame name (and alias) a frame list defines.
std::vector<std::string> frameNames(const std::string& plist) {
    std::vector<std::string> names;
    PlistValue root;
    if (!PlistParser::parse(FileUtils::getInstance()->getStringFromFile(plist), root) || !root.isDict())
        return names;
    const PlistValue* frames = root.find("frames");
    if (!frames) return names;
    for (const auto& [name, d] : frames->dict()) {
        names.push_back(name);
        if (const PlistValue* a = d.find("aliases"))
            for (const auto& v : a->array()) names.push_back(v.text());
    }
    return names;
}

struct SheetState {
    std::vector<bool> results;
    std::map<std::string, std::string> frames;  // name -> geometry and texture size
    size_t frameCount = 0;
    size_t textureCount = 0;
    std::vector<std::string> missing;
    bool otherTextureLoaded = false;

    bool operator==(const SheetState& o) const {
        return results == o.results && frames == o.frames && frameCount == o.frameCount &&
               textureCount == o.textureCount && missing == o.missing &&
               otherTextureLoaded == o.otherTextureLoaded;
    }
};

std::string describe(const SpriteFrame* f) {
    if (!f) return "none";
    const Rect r = f->getRectInPixels();
    const Vec2 o = f->getOffsetInPixels();
    const Size s = f->getOriginalSizeInPixels();
    char buf[256];
    std::snprintf(buf, sizeof buf, "%g,%g,%g,%g r%d o%g,%g s%g,%g t%dx%d", r.origin.x, r.origin.y,
                  r.size.width, r.size.height, f->isRotated() ? 1 : 0, o.x, o.y, s.width, s.height,
                  f->getTexture()->getPixelsWide(), f->getTexture()->getPixelsHigh());
    return buf;
}

using SheetBatch = BatchTest;

TEST_F(SheetBatch, SameFramesAndCountsAsOneByOne) {
    // sheet.plist is loaded beforehand, so its second pair must not load common3.png; format0.plist
    // first comes with a texture that is not there, so its second mention loads it.
    const std::vector<std::pair<std::string, std::string>> sheets = {
        {sheetData("format3.plist"), sheetData("sheet.png")},
        {sheetData("broken.plist"), sheetData("sheet.png")},
        {sheetData("format0.plist"), sheetData("missing.png")},
        {resource("common.plist"), resource("common.png")},
        {sheetData("sheet.plist"), resource("common3.png")},
        {sheetData("format0.plist"), sheetData("sheet.png")},
        {resource("propseffect.plist"), resource("propseffect.png")},
        {sheetData("badframes.plist"), sheetData("sheet.png")},
        {resource("lang_en.plist"), resource("lang_en.png")},
        {resource("propseffect.plist"), resource("lang2_en.png")},
    };
    std::vector<std::string> names = {"no_such_frame.png"};
    for (const auto& s : sheets)
        for (const auto& n : frameNames(s.first)) names.push_back(n);

    auto run = [&](bool batch) {
        Director::destroyInstance();
        Director::getInstance()->setBackend(m_backend.get());
        SpriteFrameCache* cache = SpriteFrameCache::getInstance();
        EXPECT_TRUE(cache->addSpriteFramesWithFile(sheetData("sheet.plist"), sheetData("sheet.png")));
        SheetState st;
        if (batch) {
            st.results = cache->addSpriteFramesWithFiles(sheets);
        } else {
            for (const auto& s : sheets)
                st.results.push_back(cache->addSpriteFramesWithFile(s.first, s.second));
        }
        st.frameCount = cache->size();
        st.textureCount = TextureCache::getInstance()->size();
        st.otherTextureLoaded =
            TextureCache::getInstance()->getTextureForKey(resource("common3.png")) != nullptr ||
            TextureCache::getInstance()->getTextureForKey(resource("lang2_en.png")) != nullptr;
        for (const auto& n : names) st.frames[n] = describe(cache->findSpriteFrame(n));
        for (const auto& n : names) cache->getSpriteFrameByName(n);
        st.missing = cache->getMissingFrameNames();
        return st;
    };
    SheetState single = run(false);
    SheetState batch = run(true);
    EXPECT_TRUE(batch == single);
    EXPECT_EQ(batch.results, single.results);
    EXPECT_EQ(batch.frames, single.frames);
    EXPECT_EQ(batch.missing, single.missing);

    EXPECT_EQ(batch.results,
              (std::vector<bool>{true, false, false, true, true, true, true, true, true, true}));
    EXPECT_FALSE(batch.otherTextureLoaded);
    // Only the bad list's unusable frames and the made-up name are missing.
    EXPECT_EQ(batch.missing,
              (std::vector<std::string>{"garbled.png", "negative.png", "no_such_frame.png", "outside.png"}));
    EXPECT_GT(batch.frameCount, 20u);
}

TEST_F(SheetBatch, EmptyListAddsNothing) {
    EXPECT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFiles({}).empty());
    EXPECT_EQ(SpriteFrameCache::getInstance()->size(), 0u);
    EXPECT_EQ(TextureCache::getInstance()->size(), 0u);
}

// Decoding keeps the file's pixels, for a picture with alpha and for one the decoder converts.
TEST_F(ImageBatch, DecoderKeepsThePixels) {
    std::string dir = populate();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(FileUtils::getInstance()->getDataFromFile(dir + "rgb.png", bytes));
    Image rgb;
    ASSERT_TRUE(m_backend->decodeImage(bytes, rgb));
    EXPECT_EQ(rgb.rgba,
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255}));
    ASSERT_TRUE(FileUtils::getInstance()->getDataFromFile(dir + "c.png", bytes));
    Image c;
    ASSERT_TRUE(m_backend->decodeImage(bytes, c));
    EXPECT_EQ(c.rgba, picture(16, 9).rgba);
}

}  // namespace
