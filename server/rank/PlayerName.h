#pragma once
// What a player name may be: 1 to 64 bytes of valid UTF-8 without control characters,
// text-direction controls or stray invisible format characters, with at least one character
// that can be seen.
#include <string>

namespace mossbell::server {

constexpr size_t MAX_PLAYER_NAME_BYTES = 64;

// Empty when `name` is acceptable, else why not (for the error body).
std::string checkPlayerName(const std::string& name);
// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool isValidUtf8(const std::string& text);

}  // namespace mossbell::server
