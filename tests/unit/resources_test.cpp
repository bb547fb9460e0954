// The generated resources as the engine itself reads them: every sheet loads through the
// sprite-frame cache, every frame and animation frame the game names is defined by the sheet the
// asset list says, and every bitmap font loads with its page.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bamboo/backend/headless/HeadlessBackend.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/LabelBMFont.h"
#include "bamboo/core/SpriteFrameCache.h"

using namespace bamboo;

namespace {

// One row of the list. The tests choose rows by kind and look things up by name; where only
// appears in failure messages.
struct AssetLine {
    std::string kind, name, where;
};

// Reads the first three tab-separated columns of each row and ignores the rest. A short row leaves
// its later fields empty, since each row starts from a fresh AssetLine. A file that can't be
// opened gives an empty list, not an error.
std::vector<AssetLine> readAssetList() {
    std::ifstream in(std::string(MOSSBELL_TEST_DATA_DIR) + "/../../../tools/assetgen/assets.tsv");
    std::vector<AssetLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream cols(line);
        AssetLine a;
        std::getline(cols, a.kind, '\t');
        std::getline(cols, a.name, '\t');
        std::getline(cols, a.where, '\t');
        lines.push_back(a);
    }
    return lines;
}

const char* const kSheets[] = {"loading", "common",      "common2",      "common3",
                               "newshop", "propseffect", "propseffect2", "propseffect3"};
// Prefixes, completed by the language code: "lang_" with "zh" loads lang_zh.plist.
const char* const kLanguageSheets[] = {"lang_", "lang2_"};

class ResourcesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Drops whatever director an earlier test left, so the backend below is given to a new
        // one.
        Director::destroyInstance();
        m_backend = std::make_unique<HeadlessBackend>(640, 1136, false);
        Director::getInstance()->setBackend(m_backend.get());
        FileUtils::getInstance()->setSearchPaths({MOSSBELL_RESOURCES_DIR});
    }
    void TearDown() override {
        // The director holds a plain pointer to the backend, so it has to go first.
        Director::destroyInstance();
        m_backend.reset();
    }

    // Loads the common sheets and the language sheets of one language.
    void loadAll(const std::string& lc) {
        auto* cache = SpriteFrameCache::getInstance();
        for (const char* s : kSheets)
            ASSERT_TRUE(cache->addSpriteFramesWithFile(std::string(s) + ".plist")) << s;
        for (const char* s : kLanguageSheets)
            ASSERT_TRUE(cache->addSpriteFramesWithFile(std::string(s) + lc + ".plist")) << s << lc;
    }

    std::unique_ptr<HeadlessBackend> m_backend;
};

TEST_P(ResourcesTest, EveryNamedFrameIsDefined) {
    std::vector<AssetLine> assets = readAssetList();
    // Without this an unreadable list would leave the loop below with nothing to check, and the
    // test would pass.
    ASSERT_GT(assets.size(), 100u) << "asset list not found";
    loadAll(GetParam());
    auto* cache = SpriteFrameCache::getInstance();
    int frames = 0;
    for (const AssetLine& a : assets) {
        // An "anim" row names a single frame of an animation, so it is looked up just as a "frame"
        // row is.
        if (a.kind != "frame" && a.kind != "anim") continue;
        ++frames;
        EXPECT_NE(cache->findSpriteFrame(a.name), nullptr)
            << a.kind << " " << a.name << " (" << a.where << ")";
    }
    // Counted apart from the list's length, which also includes rows of other kinds: a renamed
    // kind would otherwise skip every check unnoticed.
    EXPECT_GT(frames, 100);
    EXPECT_EQ(cache->getMissingFrameCount(), 0u);
}

TEST_P(ResourcesTest, EveryBitmapFontLoadsWithItsPage) {
    for (const AssetLine& a : readAssetList()) {
        if (a.kind != "font") continue;
        // The text is the ten digits, so the font must supply ten glyphs for the size check below
        // to hold.
        LabelBMFont* label = LabelBMFont::create("0123456789", a.name);
        ASSERT_NE(label, nullptr) << a.name;
        EXPECT_TRUE(label->hasFont()) << a.name;
        EXPECT_EQ(label->getGlyphs().size(), 10u) << a.name;
    }
}

// The parameter is the language code that loadAll appends to the sheet prefixes.
INSTANTIATE_TEST_SUITE_P(Languages, ResourcesTest, ::testing::Values("en", "zh"));

}  // namespace
