// The string files hold every key the game looks up, in natural text of their language.
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>

#include "AssetFiles.h"

using namespace assettest;

namespace {

// Each name here is looked up in both language files, so a new key must be added to the two files
// together. A key found in a file but not listed here goes unchecked.
const char* const kKeys[] = {"needinputname",
                             "inputtips",
                             "modifynamesuccess",
                             "namecannotbenull",
                             "nameformatchars",
                             "propsdescr",
                             "stromdescr",
                             "rocketdescr",
                             "keydescr",
                             "wanddescr",
                             "lockdescr",
                             "bantouchdescr",
                             "uprowdescr",
                             "coinname_600",
                             "coinname_1300",
                             "coinname_2000",
                             "coinname_3400",
                             "coinname_5000",
                             "share",
                             "online",
                             "networkerror",
                             "kickedbyserver",
                             "postscorefail",
                             "getrankfail",
                             "savefailed",
                             "storeclosed",
                             "savefail_full",
                             "savefail_readonly",
                             "savefail_denied",
                             "savefail_other",
                             "coinpackname",
                             "coinpackname_daily"};

// Looking at single bytes is enough because UTF-8 continuation bytes stay within 80..BF and cannot
// pass for a lead byte. For example, U+91D1 is E9 87 91 and matches on its first byte. Chinese
// punctuation such as U+3002 (E3 80 82) or U+FF0C (EF BC 8C) does not count. The loop variable
// must be unsigned: as a signed char, these bytes would be negative and match nothing.
bool hasCjk(const std::string& s) {
    // Any three-byte UTF-8 sequence in the CJK block U+4E00..U+9FFF starts with E4..E9.
    for (unsigned char c : s)
        if (c >= 0xe4 && c <= 0xe9) return true;
    return false;
}

// The parameter is the language code, which becomes part of the file name: "en" reads
// string_en.txt.
class StringFileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(StringFileTest, EveryKeyHasNaturalText) {
    const std::string lang = GetParam();
    bool ok = false;
    std::string text = readFile(resourcesDir() + "/string_" + lang + ".txt", &ok);
    ASSERT_TRUE(ok);
    Json::Value root;
    std::string errs;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    ASSERT_TRUE(r->parse(text.data(), text.data() + text.size(), &root, &errs)) << errs;
    // isMember needs an object, so a file whose top level is an array or a plain value stops here.
    ASSERT_TRUE(root.isObject());
    for (const char* k : kKeys) {
        // This has to come before root[k], which on a non-const value inserts a null member for a
        // missing key.
        ASSERT_TRUE(root.isMember(k)) << k;
        ASSERT_TRUE(root[k].isString()) << k;
        std::string v = root[k].asString();
        EXPECT_FALSE(v.empty()) << k;
        // Every Chinese text carries Chinese words; no English text does.
        EXPECT_EQ(hasCjk(v), lang == "zh") << k << ": " << v;
    }
}

TEST_P(StringFileTest, ShareIsAFormatWithExactlyOneInteger) {
    bool ok = false;
    std::string text = readFile(resourcesDir() + "/string_" + std::string(GetParam()) + ".txt", &ok);
    ASSERT_TRUE(ok);
    Json::Value root;
    std::string errs;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    ASSERT_TRUE(r->parse(text.data(), text.data() + text.size(), &root, &errs)) << errs;
    // If the key is missing this gives an empty string, which then fails the count of conversions
    // below.
    std::string share = root["share"].asString();
    // The game passes it to a printf-style formatter: any other conversion would read garbage.
    int conversions = 0, ints = 0;
    for (size_t i = 0; i < share.size(); ++i) {
        if (share[i] != '%') continue;
        // A lone '%' at the very end has no letter after it, so stop before share[i + 1] is read.
        ASSERT_LT(i + 1, share.size());
        ++conversions;
        if (share[i + 1] == 'd') ++ints;
        // Step over the character after '%', so that "%%" counts as one conversion and not two. It
        // still counts, so "%d%%" gives two conversions and fails, while "%5d" gives one
        // conversion but no integer.
        ++i;
    }
    EXPECT_EQ(conversions, 1) << share;
    EXPECT_EQ(ints, 1) << share;
    char out[512];
    // Output is cut at 511 characters, so the number has to appear within them.
    std::snprintf(out, sizeof out, share.c_str(), 123456);
    EXPECT_NE(std::string(out).find("123456"), std::string::npos);
}

TEST_P(StringFileTest, PackNamesAreFormatsWithOneCoinSlot) {
    bool ok = false;
    std::string text = readFile(resourcesDir() + "/string_" + std::string(GetParam()) + ".txt", &ok);
    ASSERT_TRUE(ok);
    Json::Value root;
    std::string errs;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    ASSERT_TRUE(r->parse(text.data(), text.data() + text.size(), &root, &errs)) << errs;
    for (const char* k : {"coinpackname", "coinpackname_daily"}) {
        const std::string v = root[k].asString();
        // The shop fills the one "%s" with the coins and reads no other conversion.
        size_t at = v.find("%s");
        // Stop when there is no slot: npos + 2 would wrap round to 1 in the next search.
        ASSERT_NE(at, std::string::npos) << k << ": " << v;
        // This search rules out a '%' after the slot and the next one rules out a '%' before it.
        // In "%s金币" the slot is at 0, so the search starts at 2 and finds nothing.
        EXPECT_EQ(v.find('%', at + 2), std::string::npos) << k << ": " << v;
        EXPECT_EQ(v.find('%'), at) << k << ": " << v;
    }
    // The daily pack says on a second line that it is sold once a day.
    EXPECT_NE(root["coinpackname_daily"].asString().find('\n'), std::string::npos);
    // Only the Chinese wording is fixed exactly; the English names need just the slot and the line
    // break.
    if (std::string(GetParam()) == "zh") {
        EXPECT_EQ(root["coinpackname"].asString(), "%s金币");
        EXPECT_EQ(root["coinpackname_daily"].asString(), "%s金币\n(每日限购)");
    }
}

// Every test above runs once per language, with the code as its name suffix. Suffixes must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Languages, StringFileTest, ::testing::Values("en", "zh"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
