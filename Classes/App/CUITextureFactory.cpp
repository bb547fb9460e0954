/*
 * Turns sheet names into pairs of description and picture paths and hands them to the sprite frame
 * cache in batches. Language sheets get the current language's code appended, common ones keep
 * their name. prefetch() and load() build their paths from the same list, so what was started
 * early is what load() asks for later, provided the language has not changed in between. After a
 * batch, sheets that few screens need have their texture marked as kept only while shown.
 */
#include "App/CUITextureFactory.h"

#include <utility>

#include "App/CConstants.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/TextureCache.h"

namespace {

// A null array gives an empty list and null entries are skipped, so the result can be shorter than
// count.
std::vector<std::string> multilingualNames(const char* const* bases, int count) {
    std::vector<std::string> names;
    if (count > 0 && !bases) return names;
    int lang = CConstants::CUR_LANG;
    // An out-of-range language would index past the two codes; English is the fallback everywhere.
    if (lang < 0 || lang > 1) lang = 1;
    for (int i = 0; i < count; ++i)
        if (bases[i]) names.push_back(std::string(bases[i]) + CConstants::LC[lang]);
    return names;
}

std::vector<std::string> commonNames(const char* const* bases, int count) {
    std::vector<std::string> names;
    if (count > 0 && !bases) return names;
    for (int i = 0; i < count; ++i)
        if (bases[i]) names.emplace_back(bases[i]);
    return names;
}

// Sheets that only a screen or two shows (the loading screen; the help and about texts): their
// pictures are kept while a screen draws them and read again when one does.
bool shownOnlyOnSomeScreens(const std::string& name) {
    // rfind() with position 0 tests only the start of the name: "lang2_" plus a code matches,
    // while "lang_" plus a code does not.
    return name == "loading" || name.rfind("lang2_", 0) == 0;
}

std::vector<std::string> loadNames() {
    static const char* const multilingual[] = {"lang_", "lang2_"};
    static const char* const common[] = {"common", "common2", "common3"};
    std::vector<std::string> names = multilingualNames(multilingual, 2);
    // The loop keeps the temporary vector alive until it ends, so its strings can be moved out
    // instead of copied.
    for (std::string& name : commonNames(common, 3)) names.push_back(std::move(name));
    return names;
}

// Gives one pair per name in the same order, the .plist path first and the .png path second;
// loadSheets() relies on both.
std::vector<std::pair<std::string, std::string>> sheetFiles(const std::vector<std::string>& names) {
    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    std::vector<std::pair<std::string, std::string>> sheets;
    sheets.reserve(names.size());
    for (const std::string& name : names)
        sheets.emplace_back(files->fullPathForFilename(name + ".plist"),
                            files->fullPathForFilename(name + ".png"));
    return sheets;
}

}  // namespace

void CUITextureFactory::loadMultilingualImg(const char* const* bases, int count) {
    loadSheets(multilingualNames(bases, count));
}

void CUITextureFactory::loadCommonImg(const char* const* bases, int count) {
    loadSheets(commonNames(bases, count));
}

void CUITextureFactory::loadLoading() {
    // With no bases the name list is empty and loadSheets() returns at once, so only the common
    // sheet is loaded here.
    loadMultilingualImg(nullptr, 0);
    static const char* const common[] = {"loading"};
    loadCommonImg(common, 1);
}

void CUITextureFactory::load() {
    // One batch for all five, so every picture decodes at the same time.
    loadSheets(loadNames());
}

// Only useful ahead of load(), which still has to run to check the results and mark the textures.
void CUITextureFactory::prefetch() {
    bamboo::SpriteFrameCache::getInstance()->prefetchSheets(sheetFiles(loadNames()));
}

void CUITextureFactory::loadSheets(const std::vector<std::string>& names) {
    if (names.empty()) return;
    const std::vector<std::pair<std::string, std::string>> sheets = sheetFiles(names);
    // The results are read by the same index as names and sheets, so the three must stay parallel.
    const std::vector<bool> ok = bamboo::SpriteFrameCache::getInstance()->addSpriteFramesWithFiles(sheets);
    for (size_t i = 0; i < names.size(); ++i) {
        if (!ok[i]) {
            BBLOG("CUITextureFactory: sheet '%s' could not be loaded (%s)", names[i].c_str(),
                  sheets[i].first.c_str());
            // One failed sheet is logged and passed over; the others in the batch still get their
            // marking.
            continue;
        }
        if (shownOnlyOnSomeScreens(names[i])) {
            bamboo::TextureCache* textures = bamboo::TextureCache::getInstance();
            // The texture is looked up by the full picture path, the second of the pair, and only
            // after the sheet was reported as loaded.
            textures->setKeptWhileShown(textures->getTextureForKey(sheets[i].second), true);
        }
    }
}
