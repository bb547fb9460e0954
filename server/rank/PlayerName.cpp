/*
 * Decodes UTF-8 one code point at a time and judges text by the result; both public checks run the
 * same decoder, one ignoring the code points, the other looking for control characters among them.
 */
#include "server/rank/PlayerName.h"

#include <cstdint>

namespace mossbell::server {

namespace {

// Decodes the code points of well-formed UTF-8, calling `f` on each; false on a bad sequence.
template <typename F>
bool forEachCodePoint(const std::string& text, F f) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        uint32_t c = *p;
        int extra;
        uint32_t min;
        if (c < 0x80) {
            extra = 0;
            min = 0;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            c &= 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            c &= 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            c &= 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // Refuses a sequence cut off by the end of the text before its continuation bytes are
        // read: with extra 2 and two bytes left, 2 <= 2 returns false.
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        // min catches overlong forms: C0 80 decodes to 0, below 0x80.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        f(c);
        p += extra + 1;
    }
    return true;
}

}  // namespace

bool isValidUtf8(const std::string& text) {
    return forEachCodePoint(text, [](uint32_t) {});
}

std::string checkPlayerName(const std::string& name) {
    if (name.empty()) return "playerName is empty";
    if (name.size() > MAX_PLAYER_NAME_BYTES) return "playerName is longer than 64 bytes";
    bool control = false;
    // A control character sets a flag and decoding goes on, so bad UTF-8 later in the name is the
    // fault reported.
    if (!forEachCodePoint(name, [&](uint32_t c) { control |= c < 0x20 || (c >= 0x7F && c <= 0x9F); }))
        return "playerName is not valid UTF-8";
    if (control) return "playerName holds control characters";
    return {};
}

}  // namespace mossbell::server
