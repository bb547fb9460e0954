// Bitmap fonts parse and carry every character the screens print with them.
#include <gtest/gtest.h>

#include <algorithm>

#include "AssetFiles.h"

using namespace assettest;

namespace {

const char* const kFonts[] = {"coin_number",  "combo_number", "coutdown_number", "getcoin_number",
                              "level_number", "point_number", "props_number",    "score_number"};

class FontFileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FontFileTest, ParsesAndCoversTheCharacters) {
    Fnt fnt;
    std::string error;
    ASSERT_TRUE(readFnt(resourcesDir() + "/" + GetParam() + ".fnt", fnt, error)) << error;
    EXPECT_EQ(fnt.pages, 1);
    EXPECT_EQ(fnt.count, int(fnt.chars.size()));
    EXPECT_GT(fnt.base, 0);
    EXPECT_LE(fnt.base, fnt.lineHeight);
    Image page;
    ASSERT_TRUE(readPng(resourcesDir() + "/" + fnt.page, page)) << fnt.page;
    EXPECT_EQ(page.width, fnt.scaleW);
    EXPECT_EQ(page.height, fnt.scaleH);
    for (char c : std::string("0123456789x$.y+-:")) {
        auto it = fnt.chars.find(int(c));
        ASSERT_NE(it, fnt.chars.end()) << "'" << c << "' missing";
        const Glyph& g = it->second;
        EXPECT_GT(g.xadvance, 0) << c;
        EXPECT_GT(g.width, 0) << c;
        EXPECT_GE(g.x, 0) << c;
        EXPECT_GE(g.y, 0) << c;
        EXPECT_LE(g.x + g.width, fnt.scaleW) << c;
        EXPECT_LE(g.y + g.height, fnt.scaleH) << c;
        EXPECT_LE(g.yoffset + g.height, fnt.lineHeight) << c;
        long ink = 0;
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x)
                ink += page.rgba[(size_t(y) * page.width + x) * 4 + 3] > 64;
        EXPECT_GT(ink, 0) << "'" << c << "' is blank";
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontFileTest, ::testing::ValuesIn(kFonts),
                         [](const auto& info) { return std::string(info.param); });

TEST(TtfFonts, MapNamesToShippedFiles) {
    bool ok = false;
    std::string map = readFile(resourcesDir() + "/fonts/fonts.txt", &ok);
    ASSERT_TRUE(ok);
    for (std::string name : {"DroidSans", "DroidSans:zh", "Arial"}) {
        SCOPED_TRACE(name);
        auto p = map.find(name + "\t");
        ASSERT_NE(p, std::string::npos) << name << " not mapped";
        if (p > 0) ASSERT_EQ(map[p - 1], '\n');
        auto end = map.find('\n', p);
        // The face, then the faces behind it: every one shipped.
        std::string files = map.substr(p + name.size(), end - p - name.size());
        for (size_t at = 0; at < files.size();) {
            ASSERT_EQ(files[at], '\t');
            size_t next = std::min(files.find('\t', at + 1), files.size());
            std::string file = files.substr(at + 1, next - at - 1);
            std::string bytes = readFile(resourcesDir() + "/" + file, &ok);
            ASSERT_TRUE(ok) << file;
            // TrueType, OpenType or a TrueType collection.
            std::string magic = bytes.substr(0, 4);
            EXPECT_TRUE(magic == std::string("\0\1\0\0", 4) || magic == "OTTO" || magic == "ttcf") << file;
            at = next;
        }
    }
}

}  // namespace
