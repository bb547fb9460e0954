#include "server/rank/PlayerName.h"

#include <cstdint>
#include <initializer_list>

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

struct Range {
    uint32_t lo, hi;
};

bool within(uint32_t c, std::initializer_list<Range> ranges) {
    for (const Range& r : ranges)
        if (c >= r.lo && c <= r.hi) return true;
    return false;
}

// Marks that change the direction of the text around them: in a list they would turn other
// players' rows around.
bool isBidiControl(uint32_t c) {
    return within(c, {{0x061C, 0x061C}, {0x200E, 0x200F}, {0x202A, 0x202E}, {0x2066, 0x2069}});
}

// Unicode's format characters (Cf) that have no business in a name: invisible, and able to
// make two names that look alike differ. The joiners and the emoji tag characters are left
// out: emoji sequences are built of them.
bool isStrayFormat(uint32_t c) {
    return within(c, {{0x00AD, 0x00AD},
                      {0x0600, 0x0605},
                      {0x06DD, 0x06DD},
                      {0x070F, 0x070F},
                      {0x0890, 0x0891},
                      {0x08E2, 0x08E2},
                      {0x180E, 0x180E},
                      {0x200B, 0x200B},
                      {0x2060, 0x2064},
                      {0x206A, 0x206F},
                      {0xFEFF, 0xFEFF},
                      {0xFFF9, 0xFFFB},
                      {0x110BD, 0x110BD},
                      {0x110CD, 0x110CD},
                      {0x13430, 0x1343F},
                      {0x1BCA0, 0x1BCA3},
                      {0x1D173, 0x1D17A},
                      {0xE0001, 0xE0001}});
}

// Spaces and the characters that draw nothing by themselves.
bool isBlank(uint32_t c) {
    return within(c, {{0x0020, 0x0020},
                      {0x00A0, 0x00A0},
                      {0x034F, 0x034F},
                      {0x115F, 0x1160},
                      {0x1680, 0x1680},
                      {0x2000, 0x200A},
                      {0x200C, 0x200D},
                      {0x2028, 0x2029},
                      {0x202F, 0x202F},
                      {0x205F, 0x205F},
                      {0x2800, 0x2800},
                      {0x3000, 0x3000},
                      {0x3164, 0x3164},
                      {0xFE00, 0xFE0F},
                      {0xFFA0, 0xFFA0},
                      {0xE0020, 0xE007F},
                      {0xE0100, 0xE01EF}});
}

}  // namespace

bool isValidUtf8(const std::string& text) {
    return forEachCodePoint(text, [](uint32_t) {});
}

std::string checkPlayerName(const std::string& name) {
    if (name.empty()) return "playerName is empty";
    if (name.size() > MAX_PLAYER_NAME_BYTES) return "playerName is longer than 64 bytes";
    bool control = false, bidi = false, format = false, visible = false;
    bool wellFormed = forEachCodePoint(name, [&](uint32_t c) {
        control |= c < 0x20 || (c >= 0x7F && c <= 0x9F);
        bidi |= isBidiControl(c);
        format |= isStrayFormat(c);
        visible |= !isBlank(c) && !isBidiControl(c) && !isStrayFormat(c);
    });
    if (!wellFormed) return "playerName is not valid UTF-8";
    if (control) return "playerName holds control characters";
    if (bidi) return "playerName holds text-direction controls";
    if (format) return "playerName holds invisible format characters";
    if (!visible) return "playerName has no visible character";
    return {};
}

}  // namespace mossbell::server
