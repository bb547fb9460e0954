#pragma once
// Watching another player's game from the rank list: the downloaded replay plays on a game
// scene pushed over the list, with the replay controls and the player's name. The game it
// plays runs in the frame it was recorded in, scaled to this screen, and keeps its data apart
// (a scratch directory under the player's), so the player's coins, props, board and posts stay
// as they were; quitting (or Back) returns to the list as it was.
#include <json/json.h>

#include <string>

class CReplayWatch {
public:
    // Starts playing `bytes`, a replay of `name`'s game. False when it cannot be played, with
    // the reason in *error (for the log; the player is told by the caller).
    static bool start(const std::string& bytes, const std::string& name, std::string* error);
    static bool isWatching();
    // Leaves the replay for the screen beneath, as the quit button does.
    static void quit();
    // While watching: "replay", the player's summary with "watching": true and "name".
    static void addSummaryMembers(Json::Value& summary);

    CReplayWatch() = delete;
};
