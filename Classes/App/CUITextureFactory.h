#pragma once
// Loads the sprite sheets into the sprite-frame cache, so that every screen creates its sprites
// by frame name. Some sheets carry words and exist once per language ("lang_en", "lang_zh");
// the rest are common to all languages.
#include <string>
#include <vector>

class CUITextureFactory {
public:
    // Loads, for each of the `count` bases in order, the sheet named base + the current language
    // code (CConstants::LC[CConstants::CUR_LANG]): "lang_" gives lang_en.plist over lang_en.png.
    static void loadMultilingualImg(const char* const* bases, int count);
    // Loads, for each of the `count` bases in order, the sheet named by the base alone.
    static void loadCommonImg(const char* const* bases, int count);
    // The loading screen's own sheet, needed before the loading screen is built.
    static void loadLoading();
    // Every other sheet the screens use: the two language sheets, then the three common ones.
    static void load();
    // Starts decoding load()'s pictures in the background, so that load() mostly finds them done.
    static void prefetch();

    CUITextureFactory() = delete;

private:
    // Adds, in order, the frames of name.plist over name.png (both through the search paths) for
    // each name, the pictures decoded together; the cache keeps a sheet it already holds. One
    // that cannot be read is logged and skipped.
    static void loadSheets(const std::vector<std::string>& names);
};
