#pragma once
// What the rank screen posts: the best score, together with the replay of the game that made
// it and the player key, so that the service can play the game again before it ranks it.
#include <string>

class CRankPost {
public:
    // The score to post and the encoded replay behind it (empty when none is kept).
    struct Post {
        int score = 0;
        std::string replay;
        // A player who never finished a game has nothing the service could rank.
        bool empty() const { return score <= 0 && replay.empty(); }
    };

    // The best replay's score with its replay; a high score made before games were recorded
    // (no replay at all) goes without one.
    static Post best();
    // The post request's body: {"gameName":"mossbell","playerName":...,"socre":...} plus
    // "replay" (base64) and "playerKey" when there is a replay; compact.
    static std::string body(const std::string& playerName, int score, const std::string& replay,
                            const std::string& playerKey);
    // Standard base64 with padding.
    static std::string base64(const std::string& bytes);

    CRankPost() = delete;
};
