#pragma once
// Maps the font names labels ask for ("DroidSans", "Arial", or a font file name) to font files.
// The map comes from fonts/fonts.txt in the resources plus registerFont(). A line of the list is
// "<name>\t<file>[\t<file>...]", files relative to the resources: the face, then the faces that
// set the characters it lacks. A name may carry a language, "<name>:<code>", which wins over the
// plain name while that language is set. An unknown name falls back to the DroidSans entry, then
// to a system font; each fallback is logged once per name.
#include <map>
#include <string>
#include <vector>

namespace bamboo {

class FontRegistry {
public:
    static FontRegistry* getInstance();

    // Full path of the file for a font name; empty when no font at all can be found.
    std::string resolve(const std::string& fontName);
    // Full paths of the name's face and its fallback faces, those that exist, in order; empty
    // when no font at all can be found.
    std::vector<std::string> resolveFaces(const std::string& fontName);
    // Adds or replaces a mapping; paths are absolute or resolved through the search paths.
    void registerFont(const std::string& name, const std::string& path);
    void registerFont(const std::string& name, const std::vector<std::string>& faces);
    // The language whose "<name>:<code>" entries win (the game's: "en", "zh"); empty for none.
    void setLanguage(const std::string& code) { m_language = code; }
    // Parses fonts.txt text into name -> files; malformed lines are skipped and counted.
    static std::map<std::string, std::vector<std::string>> parseFontList(const std::string& text,
                                                                         int* badLines = nullptr);
    // System font files tried when nothing else matches, in order.
    static const std::vector<std::string>& systemFallbacks();
    // Forgets the mappings and the loaded list (tests, or after the search paths changed).
    void reset();
    // Reads fonts/fonts.txt through the search paths unless it was read already; false (and
    // logged once) when the resources hold no such list. Otherwise the first label reads it.
    bool loadListIfNeeded();

private:
    std::vector<std::string> lookup(const std::string& name) const;

    std::map<std::string, std::vector<std::string>> m_fonts;  // name -> files as given
    std::string m_language;
    bool m_listLoaded = false;
};

}  // namespace bamboo
