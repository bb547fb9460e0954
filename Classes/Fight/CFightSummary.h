#pragma once
// What a headless run reports of versus mode while the versus lobby or a versus game is on
// screen: the model's state, the rival, both scores, the clock and the versus prop stock.
#include <json/json.h>

class CFightSummary {
public:
    // Adds "versus": {"state", "rival" (name or null), "self_points", "rival_points",
    // "time_left" (seconds, null outside a game), "props" ([wand, lock, ban-touch, up-row])};
    // nothing while versus is not open.
    static void addMembers(Json::Value& summary);

    CFightSummary() = delete;
};
