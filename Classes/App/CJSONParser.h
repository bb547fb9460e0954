#pragma once
// The string table: every text the screens show in words, looked up by key, read once
// from "string_<lc>.txt" of the current language.
#include <map>
#include <string>

class CJSONParser {
public:
    // The singleton; the first call creates it and loads the current language's file.
    static CJSONParser* sharedJSONParser();
    // Drops the singleton so the next sharedJSONParser() loads afresh. For tests only.
    static void purgeSharedJSONParser();

    virtual ~CJSONParser();

    // Fills the table from the file of CConstants::CUR_LANG.
    void load();
    // Fills the table from one JSON file (found through the search paths); a missing or
    // broken file leaves the table empty and returns false.
    bool loadFile(const std::string& file);

    // The text stored under `key`, or an empty string when there is none.
    std::string getStrRes(const std::string& key) const;
    // The text under `key` with its first "%d" replaced by `value` in decimal and "%%" read as
    // "%"; every other '%' is kept as written. Empty when the key is absent.
    std::string formatStrRes(const std::string& key, int value) const;
    // Number of texts held.
    int getCount() const { return static_cast<int>(m_strings.size()); }

    static CJSONParser* m_pSharedCJSONParser;
    static const char* const STR_RES_BASENAME;
    static const char* const STR_RES_SUFFIX;

private:
    CJSONParser() = default;
    CJSONParser(const CJSONParser&) = delete;
    CJSONParser& operator=(const CJSONParser&) = delete;

    std::map<std::string, std::string> m_strings;
};
