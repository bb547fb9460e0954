#pragma once
// What every headless run reports of the screens and the player, whichever screen runs: the
// coins, the classic prop stock, the depth of the scene stack and the overlays on screen.
#include <json/json.h>

class CScreenSummary {
public:
    // Adds "coins", "props" ([storm, rocket, key, wand]), "scene_depth", "overlays" and "texts"
    // (CTextSummary).
    static void addMembers(Json::Value& summary);

    CScreenSummary() = delete;
};
