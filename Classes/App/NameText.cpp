/*
 * Finds format characters in a string by decoding its UTF-8 one sequence at a time and testing
 * each code point against a fixed table of ranges, stopping at the first hit or at the first bytes
 * that do not decode.
 */
#include "App/NameText.h"

namespace name_text {

bool isFormatCharacter(char32_t cp) {
    struct Range {
        char32_t first, last;
    };
    // Category Cf of Unicode 15, with U+2028 and U+2029 (which break a line as a control does).
    static const Range kRanges[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const Range& r : kRanges)
        if (cp >= r.first && cp <= r.last) return true;
    return false;
}

bool hasFormatCharacters(const std::string& utf8) {
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
        // A stray continuation byte or a sequence cut off by the end of the string stops the scan
        // here, so the loop below never indexes past the text.
        if (length == 0 || i + length > utf8.size()) return false;
        // The mask keeps the lead byte's payload bits: E2 80 8B has length 3, so 0xE2 & 0x0F gives
        // 2, and two six-bit steps make U+200B.
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (isFormatCharacter(cp)) return true;
        i += length;
    }
    return false;
}

}  // namespace name_text
