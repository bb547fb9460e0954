#include "Rank/CRankPost.h"

#include <json/json.h>

#include "Data/CGameData.h"
#include "Replay/CReplayStore.h"

namespace {
const char* const GAME_NAME = "mossbell";
}  // namespace

CRankPost::Post CRankPost::best() {
    Post post;
    post.replay = CReplayStore::bestReplay();
    const int replayed = post.replay.empty() ? -1 : CReplayStore::bestScore();
    if (replayed >= 0) {
        // Only a score the service can play again will be ranked; a higher one kept from before
        // games were recorded has no game to show for it.
        post.score = replayed;
    } else {
        post.replay.clear();
        post.score = CGameData::sharedGameData()->getTopHighScore();
    }
    return post;
}

std::string CRankPost::body(const std::string& playerName, int score, const std::string& replay,
                            const std::string& playerKey) {
    Json::Value root(Json::objectValue);
    root["gameName"] = GAME_NAME;
    root["playerName"] = playerName;
    root["socre"] = score;
    // The key binds a name only with a game the service can play again; a post without one
    // (a high score from before games were recorded) goes as it always did.
    if (!replay.empty()) {
        root["replay"] = base64(replay);
        if (!playerKey.empty()) root["playerKey"] = playerKey;
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    // Non-ASCII names stay UTF-8 rather than \u escapes; both are valid JSON.
    writer["emitUTF8"] = true;
    return Json::writeString(writer, root);
}

std::string CRankPost::base64(const std::string& bytes) {
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += ALPHABET[v >> 18 & 63];
        out += ALPHABET[v >> 12 & 63];
        out += ALPHABET[v >> 6 & 63];
        out += ALPHABET[v & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
        out += ALPHABET[v >> 18 & 63];
        out += ALPHABET[v >> 12 & 63];
        out += two ? ALPHABET[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}
