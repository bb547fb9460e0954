/*
 * Turns the rank service's text into plain values, testing a member's type before reading it,
 * because jsoncpp throws when a value is read as a type it cannot become. A post answer's root,
 * once filled by parse, can go to postAnswerInRange and rankOf. A list answer goes to rankList,
 * which hands back the array, and entryAt then reads one row of it at a time. Nothing is kept
 * between calls: results leave through the pointers, and the returned bool tells whether they
 * count.
 */
#include "Rank/CRankResponse.h"

#include <limits>
#include <memory>

bool CRankResponse::parse(const std::string& text, Json::Value* root) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(text.data(), text.data() + text.size(), root, &errors);
    } catch (const Json::Exception&) {
        return false;  // nested past the reader's limit
    }
}

bool CRankResponse::rankOf(const Json::Value& root, int* rank) {
    if (!root.isObject() || !root.isMember("rank") || !root["rank"].isInt()) return false;
    // Ranks count from 1; anything below is no rank at all.
    if (root["rank"].asInt() < 1) return false;
    *rank = root["rank"].asInt();
    return true;
}

bool CRankResponse::postAnswerInRange(const Json::Value& root) {
    if (!root.isObject()) return false;
    int rank = 0;
    return !root.isMember("rank") || rankOf(root, &rank);
}

bool CRankResponse::rankList(const std::string& text, Json::Value* entries) {
    Json::Value root;
    if (!parse(text, &root) || !root.isObject()) return false;
    const Json::Value& code = root["responseCode"];
    if (!code.isString() || code.asString() != "00") return false;
    const Json::Value& list = root["socreRank"];
    *entries = list.isArray() ? list : Json::Value(Json::arrayValue);
    return true;
}

bool CRankResponse::entryAt(const Json::Value& entries, int i, std::string* name, int* score, bool* replay) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!entries.isArray() || i < 0 || static_cast<Json::ArrayIndex>(i) >= entries.size()) return false;
    const Json::Value& e = entries[static_cast<Json::ArrayIndex>(i)];
    if (!e.isObject() || !e["username"].isString()) return false;
    *name = e["username"].asString();
    if (replay) *replay = e["replay"].isBool() && e["replay"].asBool();
    const Json::Value& s = e["socre"];
    *score = 0;
    if (s.isInt()) {
        *score = s.asInt();
    } else if (s.isNumeric()) {
        // A fraction is cut toward zero, 12.7 to 12; 3000000000 fits no int, so the 0 set above
        // stays.
        const double d = s.asDouble();
        if (d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
            *score = static_cast<int>(d);
    }
    // No game scores below 0: such an entry is refused like one without a name.
    return *score >= 0;
}
