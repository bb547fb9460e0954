#pragma once
// A bitmap font in the BMFont text format: line metrics, page images and one rectangle per
// character, plus kerning pairs. Parsing is strict: a file with missing or out-of-range fields is
// refused as a whole, with a message naming the line, so a label never draws garbage.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace bamboo {

struct BMFontChar {
    int x = 0, y = 0, width = 0, height = 0;  // rectangle on the page, pixels from its top-left
    int xoffset = 0, yoffset = 0;             // from the pen position and the line top
    int xadvance = 0;
    int page = 0;
};

class BMFontConfiguration {
public:
    // Limits that keep a broken or hostile file from allocating or drawing without bound.
    static constexpr int MAX_PAGES = 16;
    static constexpr int MAX_CHARS = 65536;
    static constexpr int MAX_KERNINGS = 1 << 20;
    static constexpr int MAX_DIMENSION = 16384;

    // Parses .fnt text; false with a one-line reason in *error (when given) on malformed input.
    bool parse(const std::string& text, std::string* error = nullptr);

    // The configuration of a .fnt file, parsed once and shared; null (logged once) when the file
    // is missing or malformed. Page paths are resolved next to the .fnt file.
    static std::shared_ptr<const BMFontConfiguration> getOrLoad(const std::string& fntFile);
    static void purgeCache();

    int lineHeight() const { return m_lineHeight; }
    int base() const { return m_base; }
    int scaleW() const { return m_scaleW; }
    int scaleH() const { return m_scaleH; }
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    // Page file names as written in the file (relative to the .fnt file's directory).
    const std::vector<std::string>& pages() const { return m_pages; }
    // Page files as full paths (set by getOrLoad).
    const std::vector<std::string>& pagePaths() const { return m_pagePaths; }
    const std::string& fontFile() const { return m_fontFile; }

    // Null when the font has no such character.
    const BMFontChar* getChar(char32_t id) const;
    size_t charCount() const { return m_chars.size(); }
    // Extra advance between first and second (0 when the pair has none).
    int kerning(char32_t first, char32_t second) const;

private:
    int m_lineHeight = 0, m_base = 0, m_scaleW = 0, m_scaleH = 0;
    std::vector<std::string> m_pages;
    std::vector<std::string> m_pagePaths;
    std::string m_fontFile;
    std::unordered_map<char32_t, BMFontChar> m_chars;
    std::unordered_map<uint64_t, int> m_kernings;
};

}  // namespace bamboo
