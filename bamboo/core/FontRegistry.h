#pragma once
// Maps the font names labels ask for ("DroidSans", "Arial", or a font file name) to font files.
// The map comes from fonts/fonts.txt in the resources (lines "<name>\t<file relative to the
// resources>") plus registerFont(). An unknown name falls back to the DroidSans entry, then to a
// system font; each fallback is logged once per name.
#include <map>
#include <string>
#include <vector>

namespace bamboo {

class FontRegistry {
public:
    static FontRegistry* getInstance();

    // Full path of the file for a font name; empty when no font at all can be found.
    std::string resolve(const std::string& fontName);
    // Adds or replaces a mapping; path is absolute or resolved through the search paths.
    void registerFont(const std::string& name, const std::string& path);
    // Parses fonts.txt text into name -> file pairs; malformed lines are skipped and counted.
    static std::map<std::string, std::string> parseFontList(const std::string& text, int* badLines = nullptr);
    // System font files tried when nothing else matches, in order.
    static const std::vector<std::string>& systemFallbacks();
    // Forgets the mappings and the loaded list (tests, or after the search paths changed).
    void reset();
    // Reads fonts/fonts.txt through the search paths unless it was read already; false (and
    // logged once) when the resources hold no such list. Otherwise the first label reads it.
    bool loadListIfNeeded();

private:
    std::string lookup(const std::string& name) const;

    std::map<std::string, std::string> m_fonts;  // name -> file as given
    bool m_listLoaded = false;
};

}  // namespace bamboo
