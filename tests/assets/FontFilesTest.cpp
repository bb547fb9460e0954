// Bitmap fonts parse and carry every character the screens print with them; the label fonts
// are shipped and their faces hold every character of the texts set in them.
#include <ft2build.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

#include "AssetFiles.h"

using namespace assettest;

namespace {

// Checks two kinds of shipped font. Each bitmap font is parsed with its page image, and the glyph
// boxes, metrics and ink are tested for a fixed set of characters. The label fonts go through
// fonts.txt, whose lines hold a name and then its files, split by tabs. One test opens every file
// listed for three names; another takes the first file that firstFace finds, opens it with
// FreeType and looks up every code point that codePoints decodes from a language's JSON strings.
const char* const kFonts[] = {"coin_number",  "combo_number", "coutdown_number", "getcoin_number",
                              "level_number", "point_number", "props_number",    "score_number"};

class FontFileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FontFileTest, ParsesAndCoversTheCharacters) {
    Fnt fnt;
    std::string error;
    ASSERT_TRUE(readFnt(resourcesDir() + "/" + GetParam() + ".fnt", fnt, error)) << error;
    EXPECT_EQ(fnt.pages, 1);
    // Characters are keyed by code, so an id listed twice in the file would leave the map smaller
    // than the declared count.
    EXPECT_EQ(fnt.count, int(fnt.chars.size()));
    EXPECT_GT(fnt.base, 0);
    EXPECT_LE(fnt.base, fnt.lineHeight);
    Image page;
    ASSERT_TRUE(readPng(resourcesDir() + "/" + fnt.page, page)) << fnt.page;
    EXPECT_EQ(page.width, fnt.scaleW);
    EXPECT_EQ(page.height, fnt.scaleH);
    // A space can't join this set: every character here must have a width above zero and visible
    // ink.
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
        // yoffset runs down from the top of the line, so a larger sum would hang out below a
        // one-line label.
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
        // The tab ends the name, so "DroidSans" does not match the "DroidSans:zh" entry.
        auto p = map.find(name + "\t");
        ASSERT_NE(p, std::string::npos) << name << " not mapped";
        // The match must start a line; otherwise it is only the tail of a longer name.
        if (p > 0) ASSERT_EQ(map[p - 1], '\n');
        auto end = map.find('\n', p);
        // The face, then the faces behind it: every one shipped.
        std::string files = map.substr(p + name.size(), end - p - name.size());
        // at stands on a tab at the start of each pass. For "\ta.ttf\tb.ttf" the first pass has
        // next = 6 and reads "a.ttf"; the second has next = 12, the length, and reads "b.ttf",
        // which ends the loop.
        for (size_t at = 0; at < files.size();) {
            ASSERT_EQ(files[at], '\t');
            size_t next = std::min(files.find('\t', at + 1), files.size());
            std::string file = files.substr(at + 1, next - at - 1);
            std::string bytes = readFile(resourcesDir() + "/" + file, &ok);
            ASSERT_TRUE(ok) << file;
            // TrueType, OpenType or a TrueType collection.
            std::string magic = bytes.substr(0, 4);
            // The length is given because a string built from the bare literal would stop at its
            // leading zero byte.
            EXPECT_TRUE(magic == std::string("\0\1\0\0", 4) || magic == "OTTO" || magic == "ttcf") << file;
            at = next;
        }
    }
}

// The first file fonts.txt lists for `name` (the face itself), or empty.
std::string firstFace(const std::string& name) {
    bool ok = false;
    std::string map = readFile(resourcesDir() + "/fonts/fonts.txt", &ok);
    for (size_t p = 0; ok && p < map.size();) {
        size_t end = std::min(map.find('\n', p), map.size());
        std::string line = map.substr(p, end - p);
        // rfind from position 0 can match only at the start, which makes it a prefix test.
        if (line.rfind(name + "\t", 0) == 0) {
            std::string files = line.substr(name.size() + 1);
            return files.substr(0, files.find('\t'));
        }
        p = end + 1;
    }
    return std::string();
}

// Code points of well-formed UTF-8 (the string files are ours).
std::u32string codePoints(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        // The lead byte gives the sequence length n, and 0x3f >> (n - 1) keeps its payload bits.
        // For E4 B8 AD, n is 3 and the mask 0x0f leaves 4; adding six bits from each following
        // byte gives 0x138, then U+4E2D.
        int n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x3f >> (n - 1));
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3f);
        out += cp;
        i += n;
    }
    return out;
}

struct TextFace {
    const char* lang;
    const char* font;  // the entry its labels get
};

class TextFaceTest : public ::testing::TestWithParam<TextFace> {};

// A character the face lacks would come from the face behind it: another face in the middle
// of a word, or a box.
TEST_P(TextFaceTest, HasEveryCharacterOfTheLanguagesTexts) {
    const std::string file = firstFace(GetParam().font);
    ASSERT_FALSE(file.empty()) << GetParam().font << " not in fonts.txt";
    FT_Library ft = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&ft), 0);
    // Frees the library when an assertion returns early, and with it a face that is still open.
    std::unique_ptr<FT_LibraryRec_, FT_Error (*)(FT_Library)> library(ft, FT_Done_FreeType);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(ft, (resourcesDir() + "/" + file).c_str(), 0, &face), 0) << file;
    bool ok = false;
    std::string text = readFile(resourcesDir() + "/string_" + std::string(GetParam().lang) + ".txt", &ok);
    ASSERT_TRUE(ok);
    Json::Value root;
    std::string errs;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    ASSERT_TRUE(r->parse(text.data(), text.data() + text.size(), &root, &errs)) << errs;
    int checked = 0;
    for (const std::string& key : root.getMemberNames()) {
        if (!root[key].isString()) continue;
        for (char32_t c : codePoints(root[key].asString())) {
            if (c < 0x20) continue;  // line breaks
            ++checked;
            // FreeType returns glyph index 0 for a character that the face does not map.
            EXPECT_NE(FT_Get_Char_Index(face, c), 0u)
                << file << " has no U+" << std::hex << static_cast<unsigned>(c) << " of \"" << key << "\"";
        }
    }
    // Without this, a file with no strings in it would pass with nothing checked.
    EXPECT_GT(checked, 100);
    // The face must go before library leaves scope, since freeing the library also destroys its
    // faces.
    FT_Done_Face(face);
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFaceTest,
                         ::testing::Values(TextFace{"en", "DroidSans"}, TextFace{"zh", "DroidSans:zh"}),
                         [](const auto& info) { return std::string(info.param.lang); });

}  // namespace
