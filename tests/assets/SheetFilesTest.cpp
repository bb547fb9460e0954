// The sprite sheets are well-formed atlases: frames inside their textures, apart from each other,
// drawn, and the same in both languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "AssetFiles.h"

using namespace assettest;

namespace {

// Validates the sprite sheets from their plist and texture pairs. plistFiles lists every sheet by
// its path without the extension, and SheetFileTest runs once for each, loading both files before
// the checks on metadata, frame layout and pixels. The remaining tests compare sheets with one
// another: the list found against a fixed one, the 2x set against the plain set, and English
// against Chinese. The last test works out board positions from the size of one frame.
std::vector<std::string> plistFiles() {
    std::vector<std::string> out;
    for (const auto& f : listFiles(resourcesDir()))
        if (f.size() > 6 && f.substr(f.size() - 6) == ".plist") out.push_back(f.substr(0, f.size() - 6));
    return out;
}

class SheetFileTest : public ::testing::TestWithParam<std::string> {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on both members
    // being loaded. The plist comes first because texturePath needs it.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(readPlist(resourcesDir() + "/" + GetParam() + ".plist", m_plist, error)) << error;
        ASSERT_TRUE(readPng(texturePath(GetParam(), m_plist), m_image)) << m_plist.texture;
    }
    Plist m_plist;
    Image m_image;
};

bool inScaledSet(const std::string& sheet) { return sheet.rfind("2x/", 0) == 0; }

TEST_P(SheetFileTest, MetadataMatchesTheTexture) {
    EXPECT_EQ(m_plist.format, 2);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name. "2x/common" becomes "common".
    const std::string base = GetParam().substr(GetParam().find_last_of('/') + 1);
    EXPECT_EQ(m_plist.texture, base + ".png");
    EXPECT_EQ(m_image.width, m_plist.width);
    EXPECT_EQ(m_image.height, m_plist.height);
    // 2048 is the least texture size every device takes; the 2x set is for devices with big
    // frames, which take 4096.
    const int most = inScaledSet(GetParam()) ? 4096 : 2048;
    EXPECT_LE(m_plist.width, most);
    EXPECT_LE(m_plist.height, most);
    EXPECT_FALSE(m_plist.frames.empty());
}

TEST_P(SheetFileTest, FramesLieInsideAndApart) {
    // Copied to a vector so that the loops below can visit each pair once by index.
    std::vector<std::pair<std::string, Rect>> rects(m_plist.frames.begin(), m_plist.frames.end());
    for (const auto& [name, r] : rects) {
        EXPECT_FALSE(r.rotated) << name;
        EXPECT_GT(r.w, 0) << name;
        EXPECT_GT(r.h, 0) << name;
        EXPECT_GE(r.x, 0) << name;
        EXPECT_GE(r.y, 0) << name;
        EXPECT_LE(r.x + r.w, m_plist.width) << name;
        EXPECT_LE(r.y + r.h, m_plist.height) << name;
    }
    // A gutter of 2 px keeps filtering from bleeding one frame into the next.
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j) {
            const Rect& a = rects[i].second;
            const Rect& b = rects[j].second;
            // A gap along one axis is enough. A frame at x 0 with width 10 needs its neighbour at
            // x 12 or beyond, unless they are clear of each other vertically.
            bool apart =
                a.x + a.w + 2 <= b.x || b.x + b.w + 2 <= a.x || a.y + a.h + 2 <= b.y || b.y + b.h + 2 <= a.y;
            EXPECT_TRUE(apart) << rects[i].first << " and " << rects[j].first << " touch";
        }
}

TEST_P(SheetFileTest, EveryFrameHasVisiblePixelsAndCleanTransparency) {
    for (const auto& [name, r] : m_plist.frames) {
        long visible = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                visible += m_image.rgba[(size_t(y) * m_image.width + x) * 4 + 3] > 16;
        // More than one pixel in a hundred must show: a 100x50 frame needs at least 51 visible
        // pixels.
        EXPECT_GT(visible * 100, long(r.w) * r.h) << name << " is (nearly) empty";
    }
    // Straight alpha on disk: fully transparent texels carry no colour.
    size_t dirty = 0;
    // Counted over the whole texture and reported once, since a failure for each texel would flood
    // the output.
    for (size_t i = 0; i < m_image.rgba.size(); i += 4)
        if (m_image.rgba[i + 3] == 0 && (m_image.rgba[i] | m_image.rgba[i + 1] | m_image.rgba[i + 2]))
            ++dirty;
    EXPECT_EQ(dirty, 0u);
}

// Test names may hold only letters, digits and underscores, so "2x/common" becomes "x2x_common".
INSTANTIATE_TEST_SUITE_P(Sheets, SheetFileTest, ::testing::ValuesIn(plistFiles()), [](const auto& info) {
    std::string name = info.param;
    for (char& c : name)
        if (c == '/') c = '_';
    return "x" + name;
});

TEST(SheetList, EverySheetTheGameLoadsIsThere) {
    // The per-sheet tests above are built from the files found, so check the list itself here.
    const char* const expected[] = {"2x/common",   "2x/common2", "2x/common3", "2x/lang2_en", "2x/lang2_zh",
                                    "2x/lang_en",  "2x/lang_zh", "2x/loading", "2x/newshop",  "common",
                                    "common2",     "common3",    "lang2_en",   "lang2_zh",    "lang_en",
                                    "lang_zh",     "loading",    "newshop",    "propseffect", "propseffect2",
                                    "propseffect3"};
    std::vector<std::string> found = plistFiles();
    // Sorted by byte value, the order in which the expected list is written: digits come before
    // the underscore and the letters, so "lang2_en" stands before "lang_en".
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, std::vector<std::string>(std::begin(expected), std::end(expected)));
}

TEST(ScaledSet, HoldsEveryFrameOfItsSheetAtTwiceTheSizeDrawnTheSame) {
    for (const std::string& sheet : plistFiles()) {
        if (!inScaledSet(sheet)) continue;
        Plist big, plain;
        Image bigImage, plainImage;
        std::string error;
        ASSERT_TRUE(readPlist(resourcesDir() + "/" + sheet + ".plist", big, error)) << error;
        // substr(3) drops the "2x/" to reach the plain sheet of the same name.
        ASSERT_TRUE(readPlist(resourcesDir() + "/" + sheet.substr(3) + ".plist", plain, error)) << error;
        ASSERT_TRUE(readPng(texturePath(sheet, big), bigImage)) << sheet;
        ASSERT_TRUE(readPng(texturePath(sheet.substr(3), plain), plainImage)) << sheet;
        // Equal counts, together with finding every plain name in the big sheet, mean that neither
        // side has a frame the other lacks.
        ASSERT_EQ(big.frames.size(), plain.frames.size()) << sheet;
        for (const auto& [name, r] : plain.frames) {
            auto it = big.frames.find(name);
            ASSERT_NE(it, big.frames.end()) << name << " missing from " << sheet;
            const Rect& b = it->second;
            EXPECT_EQ(b.w, 2 * r.w) << name;
            EXPECT_EQ(b.h, 2 * r.h) << name;
            // The same picture: each 2x2 block averaged against the plain pixel, by alpha.
            long differ = 0, count = 0;
            for (int y = 0; y < r.h; ++y)
                for (int x = 0; x < r.w; ++x) {
                    const uint8_t* p = &plainImage.rgba[(size_t(r.y + y) * plainImage.width + r.x + x) * 4];
                    int alpha = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            alpha +=
                                bigImage
                                    .rgba[(size_t(b.y + 2 * y + dy) * bigImage.width + b.x + 2 * x + dx) * 4 +
                                          3];
                    ++count;
                    // A pixel differs when the mean alpha of its block is more than 96 away. A
                    // half-covered block of 255, 255, 0, 0 averages 127: that differs from a plain
                    // 255 but not from 200.
                    differ += std::abs(alpha / 4 - p[3]) > 96;
                }
            // Fewer than 3 % of the pixels may differ, which leaves room for edges that smooth
            // differently at the two sizes. A 50x50 frame may have up to 74.
            EXPECT_LT(differ * 100, count * 3)
                << name << " of " << sheet << " is not the plain frame's shape";
        }
    }
}

TEST(LanguageSheets, BothLanguagesDefineTheSameFramesAtTheSameSizes) {
    for (std::string base : {"lang_", "lang2_"}) {
        Plist en, zh;
        std::string error;
        ASSERT_TRUE(readPlist(resourcesDir() + "/" + base + "en.plist", en, error)) << error;
        ASSERT_TRUE(readPlist(resourcesDir() + "/" + base + "zh.plist", zh, error)) << error;
        // With the counts equal, looking up the English names in the Chinese sheet is enough to
        // prove both sets the same.
        ASSERT_EQ(en.frames.size(), zh.frames.size()) << base;
        for (const auto& [name, r] : en.frames) {
            auto it = zh.frames.find(name);
            ASSERT_NE(it, zh.frames.end()) << name << " only in " << base << "en";
            EXPECT_EQ(r.w, it->second.w) << name;
            EXPECT_EQ(r.h, it->second.h) << name;
        }
    }
}

TEST(BoardFrame, SizeCentresTheBoardAndPutsTheWaitingRowBelowTheTopBar) {
    // The game derives the board's x from the frame width and the waiting row's y from its height.
    Plist common2;
    std::string error;
    ASSERT_TRUE(readPlist(resourcesDir() + "/common2.plist", common2, error)) << error;
    // Checked first because operator[] below would insert an empty rectangle for a missing name.
    ASSERT_TRUE(common2.frames.count("classic_container.png"));
    const Rect& c = common2.frames["classic_container.png"];
    double originX = (640 - c.w) / 2.0 + 60;
    // Seven columns of 67 are 469 wide, so the origin must be within 1 of 85.5, which holds for
    // frame widths from 587 to 591.
    EXPECT_NEAR(originX + 7 * 67 / 2.0, 320, 1.0) << "board not centred";
    // Reduces to the frame height minus 176.5. The two limits below then allow heights from 911 to
    // 933: at 911 the row's lower edge is at 701, exactly the board's top, and at 933 its upper
    // edge is at 790.
    double waitingCentre = 0.5 * 67 + 1136 - (1136 - c.h + 210);
    EXPECT_GE(waitingCentre - 33.5, 98 + 9 * 67) << "waiting row overlaps the board";
    EXPECT_LE(waitingCentre + 33.5, 790) << "waiting row hidden by the top bar";
}

}  // namespace
