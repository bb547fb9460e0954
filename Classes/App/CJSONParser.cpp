#include "App/CJSONParser.h"

#include <json/json.h>

#include <exception>
#include <memory>

#include "App/CConstants.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/Log.h"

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

void CJSONParser::purgeSharedJSONParser() {
    delete m_pSharedCJSONParser;
    m_pSharedCJSONParser = nullptr;
}

CJSONParser::~CJSONParser() = default;

void CJSONParser::load() {
    int lang = CConstants::CUR_LANG == 0 ? 0 : 1;
    loadFile(std::string(STR_RES_BASENAME) + CConstants::LC[lang] + STR_RES_SUFFIX);
}

bool CJSONParser::loadFile(const std::string& file) {
    m_strings.clear();
    bamboo::FileUtils* fu = bamboo::FileUtils::getInstance();
    std::string path = fu->fullPathForFilename(file);
    std::string text = fu->getStringFromFile(path);
    if (text.empty()) {
        BBLOG("string table '%s' is missing or empty", file.c_str());
        return false;
    }
    Json::Value root;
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
    if (!root.isObject()) {
        BBLOG("string table '%s' is not a JSON object", file.c_str());
        return false;
    }
    for (const std::string& key : root.getMemberNames()) {
        const Json::Value& v = root[key];
        // A member that is not a text is treated as absent.
        if (v.isString()) m_strings[key] = v.asString();
    }
    return true;
}

std::string CJSONParser::getStrRes(const std::string& key) const {
    auto it = m_strings.find(key);
    return it == m_strings.end() ? std::string() : it->second;
}
