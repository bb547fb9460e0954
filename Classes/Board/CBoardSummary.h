#pragma once
// What a headless run reports about the game in progress: score, level, the board as text,
// coins and whether the game has ended. Tests read the same members.
#include <json/json.h>

#include <string>
#include <vector>

class CGameLayer;

class CBoardSummary {
public:
    // Nine strings of seven characters, row 0 first: '.' for an empty cell, else the animal's
    // initial (p m c b r e g), upper case when the piece is locked.
    static std::vector<std::string> boardRows(const CGameLayer* layer);
    // Adds score, level, pieces, board, coins and game_over for the current game layer; adds
    // nothing when no game is running.
    static void addMembers(Json::Value& summary);

    CBoardSummary() = delete;
};
