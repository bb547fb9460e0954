#pragma once
// The player's versus id: "mossbell_" and a random 64-bit number from the operating system,
// so that no two installs meet under the same id.
#include <string>

class CGameData;

class CPlayerId {
public:
    static const char* const PREFIX;
    // Ids are compared over this many characters; a new one is always shorter.
    static constexpr int MAX_LENGTH = 64;

    // A new id.
    static std::string generate();
    // Draws a new id and stores it as the player id of `data`; returns the stored id.
    static const char* assignTo(CGameData* data);
};
