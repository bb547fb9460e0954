// The rank service's answers as the rank screen reads them: a post answer's rank and a list
// answer's rows. Any bytes must parse or be refused without a crash or a throw.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Rank/CRankResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value root;
    int rank = 0;
    if (CRankResponse::parse(text, &root)) CRankResponse::rankOf(root, &rank);
    Json::Value entries;
    if (CRankResponse::rankList(text, &entries)) {
        std::string name;
        int score = 0;
        // As many rows as the screen could ever make, and one past.
        for (int i = 0; i <= 200; ++i) CRankResponse::entryAt(entries, i, &name, &score);
    }
    return 0;
}
