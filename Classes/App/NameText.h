#pragma once
// What a player's name may hold beyond valid UTF-8: no invisible format characters. Bidirectional
// overrides and isolates (U+202A..U+202E, U+2066..U+2069) would reverse the text shown after the
// name in other players' lists, and zero-width characters make two names look alike.
#include <string>

namespace name_text {

// True when `cp` is a format character (Unicode category Cf) or a line or paragraph separator.
bool isFormatCharacter(char32_t cp);
// True when the UTF-8 text holds such a character (text that does not decode is checked as far
// as it does).
bool hasFormatCharacters(const std::string& utf8);

}  // namespace name_text
