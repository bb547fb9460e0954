/*
 * Turns a font name into the path of an existing font file. resolve reads the list on demand, then
 * tries the name itself, the default font and finally the system files, and returns an empty
 * string when all fail. Names from the list and from registerFont share one map, where a
 * registered name wins whichever came first. Existence is checked at lookup and not when a name is
 * added, so a mapping whose file is missing falls through to the next choice.
 */
#include "bamboo/core/FontRegistry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "bamboo/base/Log.h"
#include "bamboo/core/FileUtils.h"

namespace bamboo {

namespace {

const char* const kFontList = "fonts/fonts.txt";
const char* const kDefaultFont = "DroidSans";

bool isFile(const std::string& p) {
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Looks at the last four characters in any letter case, so "Sans.TTF" passes. The lambda takes
// unsigned char because tolower is undefined for most negative values.
bool hasFontExtension(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ttf" || ext == ".ttc" || ext == ".otf";
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// An absolute path as it is, otherwise through the search paths; empty when no such file.
std::string existingPath(const std::string& file) {
    // fullPathForFilename returns a name it cannot find unchanged, so the result has to be tested
    // again.
    std::string p = FileUtils::getInstance()->fullPathForFilename(file);
    return isFile(p) ? p : std::string();
}

}  // namespace

FontRegistry* FontRegistry::getInstance() {
    static FontRegistry r;
    return &r;
}

const std::vector<std::string>& FontRegistry::systemFallbacks() {
    static const std::vector<std::string> paths = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    return paths;
}

std::map<std::string, std::string> FontRegistry::parseFontList(const std::string& text, int* badLines) {
    std::map<std::string, std::string> out;
    int bad = 0;
    size_t pos = 0;
    // After the last line pos becomes text.size() + 1, which ends the loop, so that line needs no
    // newline. Trimming also drops the "\r" of CRLF line ends.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        size_t tab = line.find('\t');
        std::string name = tab == std::string::npos ? std::string() : trim(line.substr(0, tab));
        std::string file = tab == std::string::npos ? std::string() : trim(line.substr(tab + 1));
        if (name.empty() || file.empty()) {
            ++bad;
            continue;
        }
        // A name listed twice keeps its last file.
        out[name] = file;
    }
    if (badLines) *badLines = bad;
    return out;
}

bool FontRegistry::loadListIfNeeded() {
    if (m_listLoaded) return true;
    std::string listPath = FileUtils::getInstance()->fullPathForFilename(kFontList);
    if (!isFile(listPath)) {
        // Search paths may not be set yet; try again next time. Once they are, a resources
        // tree without the list is worth one line: every label falls back to a system font.
        const auto& dirs = FileUtils::getInstance()->getSearchPaths();
        if (!dirs.empty())
            logOnce("fonts-list-missing", "fonts: no %s under %s; labels use fallback fonts", kFontList,
                    dirs.front().c_str());
        return false;
    }
    m_listLoaded = true;
    int bad = 0;
    auto entries = parseFontList(FileUtils::getInstance()->getStringFromFile(listPath), &bad);
    if (bad) BBLOG("fonts: %d malformed line(s) in %s", bad, listPath.c_str());
    // Files in the list are relative to the resources directory, the parent of fonts/.
    std::string resDir = listPath.substr(0, listPath.size() - std::string(kFontList).size());
    for (auto& e : entries) {
        if (m_fonts.count(e.first)) continue;  // registerFont() wins over the list
        std::string file = e.second;
        // file[0] can be read because parseFontList drops entries with an empty file. A file not
        // found under resDir stays as given and goes through the search paths in lookup.
        if (file[0] != '/' && isFile(resDir + file)) file = resDir + file;
        m_fonts[e.first] = file;
    }
    return true;
}

void FontRegistry::registerFont(const std::string& name, const std::string& path) { m_fonts[name] = path; }

// Drops registered fonts along with the list's, so registerFont calls have to be repeated; the
// next resolve tries to read the list again.
void FontRegistry::reset() {
    m_fonts.clear();
    m_listLoaded = false;
}

std::string FontRegistry::lookup(const std::string& name) const {
    auto it = m_fonts.find(name);
    if (it != m_fonts.end()) {
        std::string p = existingPath(it->second);
        if (!p.empty()) return p;
    }
    // A name such as "Title.ttf" may be a file itself; without a slash it is also tried under
    // fonts/.
    if (hasFontExtension(name)) {
        std::string p = existingPath(name);
        if (p.empty() && name.find('/') == std::string::npos) p = existingPath("fonts/" + name);
        if (!p.empty()) return p;
    }
    return std::string();
}

std::string FontRegistry::resolve(const std::string& fontName) {
    loadListIfNeeded();
    std::string p = lookup(fontName);
    if (!p.empty()) return p;
    // When the default font is the name asked for, it has just been looked up and is not tried
    // twice.
    if (fontName != kDefaultFont) {
        p = lookup(kDefaultFont);
        if (!p.empty()) {
            logOnce(("font-fallback:" + fontName).c_str(), "font '%s' not found, using %s (%s)",
                    fontName.c_str(), kDefaultFont, p.c_str());
            return p;
        }
    }
    for (const std::string& sys : systemFallbacks()) {
        if (isFile(sys)) {
            logOnce(("font-fallback:" + fontName).c_str(), "font '%s' not found, using %s", fontName.c_str(),
                    sys.c_str());
            return sys;
        }
    }
    logOnce(("font-missing:" + fontName).c_str(), "font '%s' not found and no fallback font exists",
            fontName.c_str());
    return std::string();
}

}  // namespace bamboo
