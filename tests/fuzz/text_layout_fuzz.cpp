// Arbitrary bytes through UTF-8 decoding and line breaking, greedy and evened out: no crash,
// valid output, every line within the width unless it holds a single character, and evening
// out never adds a line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bamboo/core/TextLayout.h"

using namespace bamboo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const float width = static_cast<float>(data[0] % 32);
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::u32string text = TextLayout::decodeUtf8(bytes);
    for (char32_t c : text)
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) __builtin_trap();
    if (TextLayout::decodeUtf8(TextLayout::encodeUtf8(text)) != text) __builtin_trap();
    auto measure = [](const std::u32string& s) {
        float w = 0;
        for (char32_t c : s) w += TextLayout::isWideChar(c) ? 2 : 1;
        return w;
    };
    const auto greedy = TextLayout::breakLines(text, width, measure);
    for (const auto& line : greedy)
        if (width > 0 && line.size() > 1 && measure(line) > width) __builtin_trap();
    const auto even = TextLayout::breakLinesBalanced(text, width, measure);
    if (even.size() > greedy.size()) __builtin_trap();
    for (const auto& line : even)
        if (width > 0 && line.size() > 1 && measure(line) > width) __builtin_trap();
    return 0;
}
