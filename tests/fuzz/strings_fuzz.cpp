// Arbitrary bytes as a string table: loading never crashes, and every text it holds can be
// looked up and formatted.
#include <json/json.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "App/CJSONParser.h"
#include "bamboo/base/Log.h"
#include "fuzz_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bamboo::setLogEnabled(false);
    const std::string path = fuzz::scratchDir() + "string_fuzz.txt";
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;

    CJSONParser::purgeSharedJSONParser();
    CJSONParser* table = CJSONParser::sharedJSONParser();
    const bool loaded = table->loadFile(path);
    if (!loaded && table->getCount() != 0) __builtin_trap();  // a refused file leaves nothing behind

    // The keys as the file has them, to look each one up.
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr) || !root.isObject())
            return 0;
    } catch (const std::exception&) {
        return 0;
    }
    int n = 0;
    for (const std::string& key : root.getMemberNames()) {
        if (++n > 16) break;
        const std::string s = table->getStrRes(key);
        const std::string f = table->formatStrRes(key, -2147483647 - 1);
        if (s.empty() && !f.empty()) __builtin_trap();
    }
    CJSONParser::purgeSharedJSONParser();
    return 0;
}
