#pragma once
// The JSON object a headless run prints as its last line: what ran, what is on screen, and
// whatever the game's subsystems add for checks.
#include <json/json.h>

#include <string>

struct RunStats {
    long long frames = 0;  // frames stepped to completion
    double elapsed = 0;    // simulated seconds (sum of their dt)
    std::string scene;     // name of the scene running at the last frame
    // Wall-clock cost of the slowest single step (input, logic, drawing), for measurements;
    // nothing in the game reads it.
    double slowestStepMs = 0;
    // Wall-clock milliseconds from the process's start to the first drawn frame of the scene
    // running at the last frame; negative until a frame is drawn.
    double sceneWallMs = -1;
};

class Summary {
public:
    // frames, scene, draw_calls, missing_frames, live_nodes, elapsed, then the game's members.
    // Call while the director is still alive.
    static Json::Value collect(const RunStats& stats);
    // Where the game's subsystems add their members (score, level, coins...).
    static void addGameMembers(Json::Value& summary);
    // Missing sprite frames asked for so far.
    static long long missingFrameCount();
    // The member `key` names, where "versus.state" is the member "state" of "versus"; null
    // when there is none.
    static const Json::Value& member(const Json::Value& summary, const std::string& key);
    // A member as a script writes it: text as it is, numbers and true/false/null as JSON
    // writes them, arrays and objects as compact JSON; a missing member is null.
    static std::string memberText(const Json::Value& summary, const std::string& key);
    // Whether the member holds `value` as a script writes it (a number by its value: 3 is 3.0).
    static bool memberHolds(const Json::Value& summary, const std::string& key, const std::string& value);
    // One line of compact JSON, no trailing newline.
    static std::string toCompactJson(const Json::Value& value);
};
