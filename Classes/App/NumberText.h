#pragma once
// What the game accepts as a number from outside (the harness's command line and scripts, and
// the environment's settings): plain decimal text only. strtoll and strtod also take leading blanks, a '+',
// hex ("0x10") and hex floats; a value written that way is almost always a mistake, so it is refused instead.
#include <cctype>
#include <string>

namespace number_text {

// One or more decimal digits and nothing else.
inline bool isDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// An optional '-', digits with an optional fraction (".5", "5." and "5.25" included), and an
// optional decimal exponent.
inline bool isDecimal(const std::string& s) {
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    }
    return i == s.size();
}

}  // namespace number_text
