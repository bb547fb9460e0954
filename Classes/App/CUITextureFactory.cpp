#include "App/CUITextureFactory.h"

#include <string>

#include "App/CConstants.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Log.h"
#include "bamboo/core/SpriteFrameCache.h"

void CUITextureFactory::loadMultilingualImg(const char* const* bases, int count) {
    if (count > 0 && !bases) return;
    int lang = CConstants::CUR_LANG;
    // An out-of-range language would index past the two codes; English is the fallback everywhere.
    if (lang < 0 || lang > 1) lang = 1;
    for (int i = 0; i < count; ++i) {
        if (!bases[i]) continue;
        loadSheet((std::string(bases[i]) + CConstants::LC[lang]).c_str());
    }
}

void CUITextureFactory::loadCommonImg(const char* const* bases, int count) {
    if (count > 0 && !bases) return;
    for (int i = 0; i < count; ++i)
        if (bases[i]) loadSheet(bases[i]);
}

void CUITextureFactory::loadLoading() {
    loadMultilingualImg(nullptr, 0);
    static const char* const common[] = {"loading"};
    loadCommonImg(common, 1);
}

void CUITextureFactory::load() {
    static const char* const multilingual[] = {"lang_", "lang2_"};
    static const char* const common[] = {"common", "common2", "common3"};
    loadMultilingualImg(multilingual, 2);
    loadCommonImg(common, 3);
}

void CUITextureFactory::loadSheet(const char* name) {
    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    bamboo::SpriteFrameCache* cache = bamboo::SpriteFrameCache::getInstance();
    const std::string plist = files->fullPathForFilename(std::string(name) + ".plist");
    const std::string texture = files->fullPathForFilename(std::string(name) + ".png");
    if (!cache->addSpriteFramesWithFile(plist, texture))
        BBLOG("CUITextureFactory: sheet '%s' could not be loaded (%s)", name, plist.c_str());
}
