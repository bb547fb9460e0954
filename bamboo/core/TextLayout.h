#pragma once
// Text handling shared by the TTF and bitmap-font labels: UTF-8 decoding, line breaking at a
// width and the placement of lines inside a text box. Widths are in whatever unit the caller's
// measure function uses.
#include <functional>
#include <string>
#include <vector>

namespace bamboo {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

namespace TextLayout {

// U+FFFD, put in place of every ill-formed UTF-8 sequence.
constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes UTF-8; each maximal ill-formed subpart (bad lead byte, truncated sequence, overlong
// form, surrogate, value above U+10FFFF) becomes one REPLACEMENT.
std::u32string decodeUtf8(const std::string& utf8);
// Encodes code points; invalid ones (surrogates, above U+10FFFF) become REPLACEMENT.
std::string encodeUtf8(const std::u32string& text);
// Number of code points after decoding (a replacement counts as one).
size_t utf8Length(const std::string& utf8);

// Ideographs, kana, Hangul and full-width forms: a line may break before or after them.
bool isWideChar(char32_t c);
bool isSpace(char32_t c);

// Width of a piece of text.
using MeasureFn = std::function<float(const std::u32string&)>;

// Splits text into lines: always at '\n'; when maxWidth > 0 also greedily at spaces and around
// wide characters so that each line fits, and inside a word that is wider than a whole line.
// Spaces at a wrap point are dropped; every line holds at least one character, so a width
// smaller than any character still terminates.
std::vector<std::u32string> breakLines(const std::u32string& text, float maxWidth, const MeasureFn& measure);
// breakLines() at the narrowest width (to within a pixel) that gives no more lines than at
// maxWidth: the lines even out instead of the last holding one word.
std::vector<std::u32string> breakLinesBalanced(const std::u32string& text, float maxWidth,
                                               const MeasureFn& measure);

// Left edge of a line of lineWidth inside a box of boxWidth.
float lineOffsetX(float lineWidth, float boxWidth, TextHAlignment align);
// Distance from the box top to the top of a block of blockHeight inside a box of boxHeight;
// negative when the block is taller (it is then clipped as the alignment says).
float blockOffsetY(float blockHeight, float boxHeight, TextVAlignment align);

}  // namespace TextLayout
}  // namespace bamboo
