/*
 * Holds one language's texts in a map and answers lookups from it. The first sharedJSONParser()
 * call picks the file by CConstants::CUR_LANG and parses it, so the language must be set before
 * that call; a later change is not noticed until load() runs again or the singleton is purged.
 * Load failures are logged rather than passed on by load(), and lookups then give empty strings.
 */
#include "App/CJSONParser.h"

#include <json/json.h>

#include <exception>
#include <memory>

#include "App/CConstants.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/FileUtils.h"

CJSONParser* CJSONParser::m_pSharedCJSONParser = nullptr;
const char* const CJSONParser::STR_RES_BASENAME = "string_";
const char* const CJSONParser::STR_RES_SUFFIX = ".txt";

CJSONParser* CJSONParser::sharedJSONParser() {
    if (!m_pSharedCJSONParser) {
        m_pSharedCJSONParser = new CJSONParser();
        m_pSharedCJSONParser->load();
    }
    return m_pSharedCJSONParser;
}

// Pointers handed out earlier dangle after this, so fetch the singleton again. Calling it with no
// instance is harmless.
void CJSONParser::purgeSharedJSONParser() {
    delete m_pSharedCJSONParser;
    m_pSharedCJSONParser = nullptr;
}

CJSONParser::~CJSONParser() = default;

void CJSONParser::load() {
    // Every value but 0 reads entry 1, so an out-of-range language such as 5 still indexes within
    // the two codes used.
    int lang = CConstants::CUR_LANG == 0 ? 0 : 1;
    loadFile(std::string(STR_RES_BASENAME) + CConstants::LC[lang] + STR_RES_SUFFIX);
}

bool CJSONParser::loadFile(const std::string& file) {
    // Cleared before anything can fail, so a failed load never leaves the previous file's texts
    // behind.
    m_strings.clear();
    bamboo::FileUtils* fu = bamboo::FileUtils::getInstance();
    std::string path = fu->fullPathForFilename(file);
    std::string text = fu->getStringFromFile(path);
    if (text.empty()) {
        BBLOG("string table '%s' is missing or empty", file.c_str());
        return false;
    }
    Json::Value root;
    // Ordinary syntax errors come back as false with a message, but jsoncpp can also throw, for
    // example on nesting that is too deep; both end in the same way.
    try {
        Json::CharReaderBuilder builder;
        builder["allowComments"] = true;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
            BBLOG("string table '%s' does not parse: %s", file.c_str(), errors.c_str());
            return false;
        }
    } catch (const std::exception& e) {
        BBLOG("string table '%s' does not parse: %s", file.c_str(), e.what());
        return false;
    }
    // A valid file may still hold an array or a bare value, and getMemberNames() below accepts
    // only an object; this loop is outside the try block.
    if (!root.isObject()) {
        BBLOG("string table '%s' is not a JSON object", file.c_str());
        return false;
    }
    for (const std::string& key : root.getMemberNames()) {
        const Json::Value& v = root[key];
        // A member that is not a text is treated as absent; the rest of the file still counts.
        if (v.isString())
            m_strings[key] = v.asString();
        else
            BBLOG("string table '%s': \"%s\" is not a text; it reads as empty", file.c_str(),
                  bamboo::quoteForLog(key).c_str());
    }
    return true;
}

std::string CJSONParser::getStrRes(const std::string& key) const {
    auto it = m_strings.find(key);
    return it == m_strings.end() ? std::string() : it->second;
}

// With value 7, "%d/%d 50%%" becomes "7/%d 50%": the second "%d" finds filled already set and is
// copied as written.
std::string CJSONParser::formatStrRes(const std::string& key, int value) const {
    const std::string text = getStrRes(key);
    std::string out;
    // The longest int, "-2147483648", takes 11 characters, so one fill fits without growing the
    // string.
    out.reserve(text.size() + 12);
    bool filled = false;
    // The text comes from a file, so it is never handed to printf: only the first "%d" is
    // filled, "%%" is a percent sign, and any other '%' stays as written.
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' at the very end has no partner to look at and falls through to the plain copy.
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == 'd' && !filled) {
                out += std::to_string(value);
                filled = true;
                ++i;
                continue;
            }
            // Both characters are consumed together, so "%%d" gives a literal "%d" and does not
            // use up the fill.
            if (text[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
