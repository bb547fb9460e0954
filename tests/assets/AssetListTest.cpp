// Every asset name the game uses exists where the game looks for it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "AssetFiles.h"

using namespace assettest;

namespace {

const char* const kLanguages[] = {"en", "zh"};

// The static map lives as long as the process, so the tests share it and each sheet is parsed
// once.
std::map<std::string, Plist>& sheets() {
    static std::map<std::string, Plist> cache;
    return cache;
}

// Returns null for a sheet that could not be read. The failure is cached as format -1, so it isn't
// tried again. Returned pointers stay valid, because adding to a std::map doesn't move its
// entries.
const Plist* sheet(const std::string& name) {
    auto it = sheets().find(name);
    if (it == sheets().end()) {
        Plist p;
        std::string error;
        if (!readPlist(resourcesDir() + "/" + name + ".plist", p, error)) p.format = -1;
        it = sheets().emplace(name, p).first;
    }
    return it->second.format < 0 ? nullptr : &it->second;
}

// The sheets a "one of:" entry allows, with <lc> replaced by the language.
std::vector<std::string> allowedSheets(const std::string& where, const std::string& lc) {
    std::vector<std::string> out;
    // Skips everything up to the colon. With no colon, npos + 1 wraps to 0 and the whole string is
    // used. "one of: a b_<lc>" with "zh" gives a and b_zh.
    std::istringstream in(where.substr(where.find(':') + 1));
    std::string s;
    while (in >> s) {
        auto p = s.find("<lc>");
        if (p != std::string::npos) s.replace(p, 4, lc);
        out.push_back(s);
    }
    return out;
}

// One sheet with the frame is enough; a sheet that can't be loaded simply doesn't have it.
bool definedIn(const std::vector<std::string>& names, const std::string& frame) {
    for (const auto& n : names) {
        const Plist* p = sheet(n);
        if (p && p->frames.count(frame)) return true;
    }
    return false;
}

class AssetListTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AssetListTest, EveryNameExistsWhereItsLineSays) {
    std::vector<AssetLine> lines;
    if (!readAssetList(GetParam(), lines)) {
        // Compared as std::string so that the text of the paths counts, not the pointers. Only the
        // shared list may be absent; the repo's copy has to load.
        if (std::string(GetParam()) == ASSETS_TSV_SHARED)
            GTEST_SKIP() << "no shared asset list beside the repo";
        FAIL() << "cannot read " << GetParam();
    }
    for (const auto& l : lines) {
        if (l.kind == "frame") {
            // The game loads one language's sheets, so a frame must be found in either language.
            for (const char* lc : kLanguages)
                EXPECT_TRUE(definedIn(allowedSheets(l.where, lc), l.name))
                    << l.name << " missing for language " << lc;
        } else if (l.kind == "anim") {
            // Here `where` is one plain sheet name, with no choice of sheets and no language
            // placeholder. The ASSERT below stops the test before a null sheet is used, while the
            // EXPECTs let one run report many missing names.
            const Plist* p = sheet(l.where);
            ASSERT_NE(p, nullptr) << "sheet " << l.where << " missing";
            EXPECT_TRUE(p->frames.count(l.name)) << l.name << " missing from " << l.where;
        } else if (l.kind == "font" || l.kind == "sound" || l.kind == "strings") {
            bool ok = false;
            std::string bytes = readFile(resourcesDir() + "/" + l.name, &ok);
            EXPECT_TRUE(ok && !bytes.empty()) << l.name << " missing or empty";
        } else {
            ADD_FAILURE() << "unknown kind " << l.kind << " for " << l.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, AssetListTest, ::testing::Values(ASSETS_TSV_COPY, ASSETS_TSV_SHARED),
                         [](const auto& info) {
                             // The suffix goes by position, so the copy must stay first in the
                             // Values list.
                             return info.index == 0 ? std::string("RepoCopy") : std::string("Shared");
                         });

// Compares the files byte for byte, comments and line endings included. The copy is checked before
// the skip, so its absence fails even without a shared list.
TEST(AssetListCopy, MatchesTheSharedList) {
    bool shared = false, copy = false;
    std::string s = readFile(ASSETS_TSV_SHARED, &shared);
    std::string c = readFile(ASSETS_TSV_COPY, &copy);
    ASSERT_TRUE(copy);
    if (!shared) GTEST_SKIP() << "no shared asset list beside the repo";
    EXPECT_EQ(s, c) << "tools/assetgen/assets.tsv is out of date";
}

}  // namespace
