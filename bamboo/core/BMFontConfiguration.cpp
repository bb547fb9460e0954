/*
 * Reads text bitmap font descriptions into glyph, kerning and page tables and shares the results
 * through a process-wide cache. getOrLoad() resolves the path, reads the file and calls parse(),
 * which splits each line with tokenize() and pulls range-checked integers out through Fields. A
 * failure at any of these steps leaves no configuration, only a cached null. The 'common' line has
 * to come before pages and chars, since it supplies the limits they are checked against. The cache
 * is reached only under its mutex.
 */
#include "bamboo/core/BMFontConfiguration.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "bamboo/base/Log.h"
#include "bamboo/core/FileUtils.h"

namespace bamboo {

namespace {

// A repeated key keeps its last value, because tokenize() assigns into the map.
struct Line {
    std::string tag;
    std::map<std::string, std::string> values;
};

// Splits one line into its tag and key=value pairs; values may be quoted and hold spaces.
bool tokenize(const std::string& line, Line& out, std::string& err) {
    // The tag is appended to, so out must arrive empty. The line page id=0 file="a b.png" yields
    // tag page, id 0 and file a b.png.
    size_t i = 0, n = line.size();
    auto skipSpace = [&] {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    };
    skipSpace();
    while (i < n && line[i] != ' ' && line[i] != '\t') out.tag += line[i++];
    while (true) {
        skipSpace();
        if (i >= n) return true;
        std::string key;
        while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t') key += line[i++];
        // Blanks end a key, so "x =5" fails here just as a bare word does.
        if (i >= n || line[i] != '=') {
            err = "'" + key + "' has no value";
            return false;
        }
        ++i;
        std::string value;
        if (i < n && line[i] == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                err = "unterminated quote after '" + key + "='";
                return false;
            }
            value = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < n && line[i] != ' ' && line[i] != '\t') value += line[i++];
        }
        out.values[key] = value;
    }
}

class Fields {
public:
    // Keeps references to both arguments, so the line and the error string must outlive it.
    Fields(const Line& l, std::string& err) : m_line(l), m_err(err) {}
    // Reads a required integer within [lo, hi]; on failure records why and returns false.
    bool get(const char* key, long lo, long hi, int& out) {
        auto it = m_line.values.find(key);
        if (it == m_line.values.end()) {
            m_err = std::string("missing '") + key + "'";
            return false;
        }
        return parse(key, it->second, lo, hi, out);
    }
    // A missing key counts as success and leaves out as the caller set it; a key that is present
    // must still be valid.
    bool getOptional(const char* key, long lo, long hi, int& out) {
        auto it = m_line.values.find(key);
        return it == m_line.values.end() || parse(key, it->second, lo, hi, out);
    }

private:
    bool parse(const char* key, const std::string& text, long lo, long hi, int& out) {
        errno = 0;
        char* end = nullptr;
        long v = std::strtol(text.c_str(), &end, 10);
        // Empty text needs its own test: strtol stops at once on the terminator, which would look
        // like a complete number. Trailing characters, as in 12px, are refused through end.
        if (text.empty() || *end != '\0' || errno == ERANGE) {
            m_err = std::string("'") + key + "' is not a number: '" + text + "'";
            return false;
        }
        if (v < lo || v > hi) {
            m_err = std::string("'") + key + "' out of range: " + text;
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }
    const Line& m_line;
    std::string& m_err;
};

// Page names come from a file we did not write: they must stay inside the font's directory.
bool isSafeRelativePath(const std::string& p) {
    if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos || p.find('\0') != std::string::npos)
        return false;
    // Checks each part between slashes, so img/../a.png is refused while a..b.png passes.
    size_t start = 0;
    while (start <= p.size()) {
        size_t slash = p.find('/', start);
        std::string part = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

// The first character takes the high 32 bits, so the pair (65, 86) has a different key from (86,
// 65).
uint64_t pairKey(char32_t a, char32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }

}  // namespace

// Replaces all earlier contents, and on failure leaves the object empty rather than half-filled.
// error may be null.
bool BMFontConfiguration::parse(const std::string& text, std::string* error) {
    *this = BMFontConfiguration();
    std::string err;
    int lineNo = 0;
    bool haveCommon = false;
    // -1 means no count was announced, which skips the matching truncation check at the end.
    int declaredPages = 0, declaredChars = -1, declaredKernings = -1, kerningLines = 0;
    std::vector<bool> pageSeen;
    size_t pos = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        *this = BMFontConfiguration();
        return false;
    };
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string raw = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // Made afresh for each line, as tokenize() relies on an empty tag.
        Line line;
        if (!tokenize(raw, line, err)) return fail(err);
        if (line.tag.empty()) continue;
        Fields f(line, err);
        if (line.tag == "common") {
            if (haveCommon) return fail("second 'common' line");
            if (!f.get("lineHeight", 1, MAX_DIMENSION, m_lineHeight) ||
                !f.get("base", 0, MAX_DIMENSION, m_base) || !f.get("scaleW", 1, MAX_DIMENSION, m_scaleW) ||
                !f.get("scaleH", 1, MAX_DIMENSION, m_scaleH) || !f.get("pages", 1, MAX_PAGES, declaredPages))
                return fail(err);
            haveCommon = true;
            // The count has already passed the MAX_PAGES check, so the file cannot ask for an
            // arbitrarily large table.
            m_pages.assign(declaredPages, std::string());
            pageSeen.assign(declaredPages, false);
        } else if (line.tag == "page") {
            if (!haveCommon) return fail("'page' before 'common'");
            int id = 0;
            // This range is what keeps the m_pages and pageSeen indexing below in bounds.
            if (!f.get("id", 0, declaredPages - 1, id)) return fail(err);
            auto it = line.values.find("file");
            if (it == line.values.end() || it->second.empty()) return fail("page without a file");
            if (!isSafeRelativePath(it->second))
                return fail("page file '" + it->second + "' leaves the font directory");
            m_pages[id] = it->second;
            pageSeen[id] = true;
        } else if (line.tag == "chars") {
            if (!f.get("count", 0, MAX_CHARS, declaredChars)) return fail(err);
        } else if (line.tag == "char") {
            if (!haveCommon) return fail("'char' before 'common'");
            int id = 0;
            BMFontChar c;
            if (!f.get("id", 0, 0x10FFFF, id) || !f.get("x", 0, m_scaleW, c.x) ||
                !f.get("y", 0, m_scaleH, c.y) || !f.get("width", 0, m_scaleW, c.width) ||
                !f.get("height", 0, m_scaleH, c.height) ||
                !f.get("xoffset", -MAX_DIMENSION, MAX_DIMENSION, c.xoffset) ||
                !f.get("yoffset", -MAX_DIMENSION, MAX_DIMENSION, c.yoffset) ||
                !f.get("xadvance", -MAX_DIMENSION, MAX_DIMENSION, c.xadvance) ||
                !f.getOptional("page", 0, declaredPages - 1, c.page))
                return fail(err);
            // Each value may pass alone while the sum does not: on a page 256 wide, x = 250 and
            // width = 10 end at 260.
            if (c.x + c.width > m_scaleW || c.y + c.height > m_scaleH)
                return fail("char " + std::to_string(id) + " lies outside the page");
            if (m_chars.size() >= static_cast<size_t>(MAX_CHARS)) return fail("too many chars");
            // A repeated id overwrites the earlier glyph and so counts once towards the announced
            // total.
            m_chars[static_cast<char32_t>(id)] = c;
        } else if (line.tag == "kernings") {
            if (!f.get("count", 0, MAX_KERNINGS, declaredKernings)) return fail(err);
        } else if (line.tag == "kerning") {
            int first = 0, second = 0, amount = 0;
            if (!f.get("first", 0, 0x10FFFF, first) || !f.get("second", 0, 0x10FFFF, second) ||
                !f.get("amount", -MAX_DIMENSION, MAX_DIMENSION, amount))
                return fail(err);
            // Counts lines, not stored pairs: zero amounts are dropped below and repeated pairs
            // merge, yet both belong to the announced count.
            if (++kerningLines > MAX_KERNINGS) return fail("too many kernings");
            if (amount) m_kernings[pairKey(first, second)] = amount;
        }
        // "info" and unknown tags carry nothing the labels need.
    }
    ++lineNo;
    if (!haveCommon) return fail("no 'common' line");
    for (int i = 0; i < declaredPages; ++i)
        if (!pageSeen[i]) return fail("page " + std::to_string(i) + " is not declared");
    // Fewer entries than announced means the file was cut short.
    if (declaredChars >= 0 && m_chars.size() < static_cast<size_t>(declaredChars))
        return fail("truncated: " + std::to_string(m_chars.size()) + " of " + std::to_string(declaredChars) +
                    " chars");
    if (declaredKernings >= 0 && kerningLines < declaredKernings)
        return fail("truncated: " + std::to_string(kerningLines) + " of " + std::to_string(declaredKernings) +
                    " kernings");
    return true;
}

// The pointer leads into this configuration, so keep the shared_ptr while using it. Null means the
// font has no such glyph.
const BMFontChar* BMFontConfiguration::getChar(char32_t id) const {
    auto it = m_chars.find(id);
    return it == m_chars.end() ? nullptr : &it->second;
}

// An unknown pair gives 0, which is why parse() need not store zero amounts.
int BMFontConfiguration::kerning(char32_t first, char32_t second) const {
    if (m_kernings.empty()) return 0;
    auto it = m_kernings.find(pairKey(first, second));
    return it == m_kernings.end() ? 0 : it->second;
}

namespace {
std::mutex g_cacheMutex;
// Built on first use; callers must hold g_cacheMutex.
std::map<std::string, std::shared_ptr<const BMFontConfiguration>>& cache() {
    static std::map<std::string, std::shared_ptr<const BMFontConfiguration>> c;
    return c;
}
}  // namespace

std::shared_ptr<const BMFontConfiguration> BMFontConfiguration::getOrLoad(const std::string& fntFile) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(fntFile);
    // Held through the load as well, so two threads asking for the same font read it once.
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = cache().find(full);
    if (it != cache().end()) return it->second;  // failures are cached too: logged once, read once

    std::shared_ptr<BMFontConfiguration> conf;
    std::vector<uint8_t> data;
    if (fntFile.empty() || !FileUtils::getInstance()->getDataFromFile(full, data)) {
        BBLOG("bitmap font '%s' not found", fntFile.c_str());
    } else {
        conf = std::make_shared<BMFontConfiguration>();
        std::string err;
        if (!conf->parse(std::string(data.begin(), data.end()), &err)) {
            // The reason quotes the file's own bytes.
            BBLOG("bitmap font '%s' refused: %s", quoteForLog(fntFile).c_str(), quoteForLog(err).c_str());
            conf.reset();
        } else {
            size_t slash = full.rfind('/');
            // Page names are relative to the font: fonts/a.fnt with page a.png gives fonts/a.png.
            // A path without a slash gives an empty prefix.
            std::string dir = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
            // The paths are filled in after parse(), which resets the whole object and would wipe
            // them.
            conf->m_fontFile = full;
            for (const std::string& p : conf->m_pages) conf->m_pagePaths.push_back(dir + p);
        }
    }
    cache()[full] = conf;
    return conf;
}

// Configurations still held through a shared_ptr live on. Later requests read the files again,
// including those that had failed.
void BMFontConfiguration::purgeCache() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    cache().clear();
}

}  // namespace bamboo
