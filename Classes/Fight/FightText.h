#pragma once
// Small text helpers shared by the versus records and the protocol logs.
#include <cstddef>
#include <string>

namespace fight {

// Copies at most `capacity` - 1 bytes of `src` and always terminates. With `keepUtf8` a cut
// never splits a UTF-8 sequence (names); ids are cut at the byte.
inline void copyText(char* dst, size_t capacity, const char* src, bool keepUtf8) {
    if (capacity == 0) return;
    size_t n = 0;
    if (src) {
        while (n + 1 < capacity && src[n] != '\0') ++n;
        if (keepUtf8 && src[n] != '\0') {
            // Back off over continuation bytes so the cut lands before a lead byte.
            size_t cut = n;
            while (cut > 0 && (static_cast<unsigned char>(src[cut]) & 0xC0) == 0x80) --cut;
            n = cut;
        }
        for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    }
    dst[n] = '\0';
}

// Bytes from the wire as a log-safe line: printable ASCII kept, everything else a dot.
inline std::string showAsText(const unsigned char* data, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = data[i];
        out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.');
    }
    return out;
}

}  // namespace fight
