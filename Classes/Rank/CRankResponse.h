#pragma once
// Reading the rank service's answers, apart from the screens so that every kind of outside
// text can be tried on it: nothing here throws or trusts a member's type.
#include <json/json.h>

#include <string>

class CRankResponse {
public:
    // Parses `text` as JSON (the engine's reader, which takes comments); false when it is not.
    static bool parse(const std::string& text, Json::Value* root);
    // The post answer's "rank" when the root is an object holding an int of at least 1 there.
    static bool rankOf(const Json::Value& root, int* rank);
    // False for a post answer that is no object or whose "rank" is there but not a rank (not an
    // int, or below 1): the post is then taken as failed. An object without "rank" passes.
    static bool postAnswerInRange(const Json::Value& root);
    // The entries of a list answer whose "responseCode" is the string "00"; false for anything
    // else. A missing or non-array "socreRank" gives no entries.
    static bool rankList(const std::string& text, Json::Value* entries);
    // Entry i as a row: false when it is missing, not an object, has no string "username" or a
    // negative "socre". A "socre" that is not a number within int range reads as 0.
    // `replay`, when given, tells whether the entry says its score has a replay ("replay": true).
    static bool entryAt(const Json::Value& entries, int i, std::string* name, int* score,
                        bool* replay = nullptr);

    CRankResponse() = delete;
};
