#pragma once
// The player key: 256 random bits drawn once per install from the operating system and kept
// beside the player data (file "pk", readable by the player alone). It proves to the rank
// service that later posts of a name come from the same install. Never log it.
#include <string>

class CPlayerKey {
public:
    static constexpr size_t KEY_BYTES = 32;
    static const char* const FILE_NAME;

    // The key as 64 lower-case hex digits: read from the file, or drawn and written on first
    // use. Empty (logged) when no key can be drawn or kept; the next call tries again.
    static std::string hexKey();
    // Forgets the key read so far, so the next call reads the file again. For tests.
    static void purge();

    CPlayerKey() = delete;
};
