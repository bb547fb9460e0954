// UTF-8 decoding, line breaking and line placement shared by both label kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bamboo/core/TextLayout.h"

using namespace bamboo;
using TextLayout::REPLACEMENT;

namespace {

// Checks the TextLayout functions against tables of hand-worked cases. The UTF-8 suites fix how
// many replacement characters malformed bytes give and that a second round trip changes nothing.
// The two wrapping suites share WrapCase and measure with cells, so no font is involved and the
// expected breaks depend on the text alone. The alignment test then covers where a line or block
// of known size starts inside its box.
constexpr char32_t R = REPLACEMENT;

struct DecodeCase {
    // Becomes the test's suffix, so it has to be unique within its table and use only letters,
    // digits and underscores.
    const char* name;
    // Built from a C literal, which ends at the first zero byte, so a case with an embedded NUL
    // would need an explicit length.
    std::string bytes;
    std::u32string expected;
};

class Utf8Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, DecodesOrReplaces) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(TextLayout::decodeUtf8(c.bytes), c.expected);
    // What comes out is always valid, so it survives another round unchanged.
    std::string reencoded = TextLayout::encodeUtf8(TextLayout::decodeUtf8(c.bytes));
    // Each R is written out as a valid sequence of its own, so the number of replacements must not
    // grow or shrink on the second pass.
    EXPECT_EQ(TextLayout::decodeUtf8(reencoded), c.expected);
}

// A sequence cut short but valid so far gives one R: E4 B8 at the end is one. Where the second
// byte can't follow the lead, each byte gives its own: E0 80 AF is three, and F4 90 80 80 is four
// because F4 allows at most 8F next. "truncated_before_ascii" splits its literal because A is a
// hex digit and would be read into the \xB8 escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    ::testing::Values(DecodeCase{"ascii", "abc", U"abc"}, DecodeCase{"two_byte", "\xC3\xA9", U"\u00E9"},
                      DecodeCase{"three_byte", "\xE4\xB8\xAD\xE6\x96\x87", U"\u4E2D\u6587"},
                      DecodeCase{"four_byte", "\xF0\x9F\x98\x80", U"\U0001F600"},
                      DecodeCase{"highest", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
                      DecodeCase{"stray_continuation", "a\x80z", {U'a', R, U'z'}},
                      DecodeCase{"bad_lead", "\xFF\xFE", {R, R}},
                      DecodeCase{"lead_above_f4", "\xF5\x80\x80\x80", {R, R, R, R}},
                      DecodeCase{"truncated_at_end", "ok\xE4\xB8", {U'o', U'k', R}},
                      DecodeCase{"truncated_before_ascii",
                                 "\xE4\xB8"
                                 "A",
                                 {R, U'A'}},
                      DecodeCase{"truncated_two_byte", "\xC3", {R}},
                      DecodeCase{"overlong_two_byte", "\xC0\xAF", {R, R}},
                      DecodeCase{"overlong_three_byte", "\xE0\x80\xAF", {R, R, R}},
                      DecodeCase{"surrogate", "\xED\xA0\x80", {R, R, R}},
                      DecodeCase{"above_max", "\xF4\x90\x80\x80", {R, R, R, R}},
                      DecodeCase{"empty", "", U""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Encode, ReplacesCodePointsThatHaveNoEncoding) {
    EXPECT_EQ(TextLayout::encodeUtf8(std::u32string{0xD800}), "\xEF\xBF\xBD");
    EXPECT_EQ(TextLayout::encodeUtf8(std::u32string{0x110000}), "\xEF\xBF\xBD");
    EXPECT_EQ(TextLayout::encodeUtf8(U"a\u00E9\u4E2D\U0001F600"), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // Counts code points, not bytes: 3 + 3 + 1 + 1 bytes make 4. The literal is split so that "ab"
    // isn't taken as more hex digits of \x87.
    EXPECT_EQ(TextLayout::utf8Length("\xE4\xB8\xAD\xE6\x96\x87"
                                     "ab"),
              4u);
}

// Narrow characters are 1 wide, CJK ones 2, so the expected lines can be worked out by hand.
float cells(const std::u32string& s) {
    float w = 0;
    // Sums of small whole numbers are exact in a float, so a line that exactly fills its width
    // compares equal and fits.
    for (char32_t c : s) w += TextLayout::isWideChar(c) ? 2 : 1;
    return w;
}

struct WrapCase {
    const char* name;
    std::u32string text;
    // Zero turns wrapping off; newlines in the text still split it.
    float width;
    std::vector<std::u32string> lines;
};

class BreakLines : public ::testing::TestWithParam<WrapCase> {};

TEST_P(BreakLines, SplitsAsExpected) {
    const WrapCase& c = GetParam();
    auto lines = TextLayout::breakLines(c.text, c.width, cells);
    EXPECT_EQ(lines, c.lines);
    // With no width there is no limit to hold the lines to.
    if (c.width > 0)
        for (const auto& l : lines)
            if (l.size() > 1) {
                // A line of one character may exceed the width, since it can't be cut further: at
                // 0.5 each letter of "abc" still gets a line.
                EXPECT_LE(cells(l), c.width) << "line too wide";
            }
}

// In "cjk_comma_stays_with_previous" two characters fill the width of 4, but the comma may not
// open a line, so the second character moves down with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BreakLines,
    ::testing::Values(WrapCase{"no_width_keeps_line", U"hello world", 0, {U"hello world"}},
                      WrapCase{"fits_exactly", U"hello world", 11, {U"hello world"}},
                      WrapCase{"wraps_at_space", U"hello world", 8, {U"hello", U"world"}},
                      WrapCase{"greedy", U"hello world foo", 11, {U"hello world", U"foo"}},
                      WrapCase{"spaces_dropped_at_wrap", U"ab   cd", 3, {U"ab", U"cd"}},
                      WrapCase{"leading_spaces_kept", U"  ab", 10, {U"  ab"}},
                      WrapCase{"long_word_cut", U"abcdefghij", 4, {U"abcd", U"efgh", U"ij"}},
                      WrapCase{
                          "long_word_after_short", U"hi abcdefghij", 4, {U"hi", U"abcd", U"efgh", U"ij"}},
                      WrapCase{"narrower_than_a_char", U"abc", 0.5f, {U"a", U"b", U"c"}},
                      WrapCase{"newlines", U"line1\nline2", 0, {U"line1", U"line2"}},
                      WrapCase{"empty_line_between", U"a\n\nb", 0, {U"a", U"", U"b"}},
                      WrapCase{"trailing_newline", U"ab\n", 0, {U"ab", U""}},
                      WrapCase{"crlf", U"a\r\nb", 0, {U"a", U"b"}},
                      WrapCase{"newline_and_wrap", U"aa bb\ncc", 3, {U"aa", U"bb", U"cc"}},
                      WrapCase{"cjk_between_any_two",
                               U"\u4E00\u4E8C\u4E09\u56DB\u4E94",
                               4,
                               {U"\u4E00\u4E8C", U"\u4E09\u56DB", U"\u4E94"}},
                      WrapCase{"cjk_comma_stays_with_previous",
                               U"\u4E00\u4E8C\uFF0C\u4E09\u56DB",
                               4,
                               {U"\u4E00", U"\u4E8C\uFF0C", U"\u4E09\u56DB"}},
                      WrapCase{"mixed_latin_cjk", U"ab\u4E2D\u6587cd", 4, {U"ab\u4E2D", U"\u6587cd"}},
                      WrapCase{"empty", U"", 5, {U""}}),
    [](const auto& info) { return std::string(info.param.name); });

class BalancedLines : public ::testing::TestWithParam<WrapCase> {};

TEST_P(BalancedLines, EvenOutWithoutAddingLines) {
    const WrapCase& c = GetParam();
    auto lines = TextLayout::breakLinesBalanced(c.text, c.width, cells);
    EXPECT_EQ(lines, c.lines);
    // Also catches a table entry that itself asks for more lines than greedy breaking needs.
    EXPECT_LE(lines.size(), TextLayout::breakLines(c.text, c.width, cells).size());
}

// "lone_last_word" is 29 cells, so 24 needs two lines. Greedy gives 22 and 6; the expected break
// gives 12 and 16, narrower at its widest than the 17 and 11 of breaking one word later.
INSTANTIATE_TEST_SUITE_P(
    Cases, BalancedLines,
    ::testing::Values(
        // Greedy leaves "first." alone on the last line.
        WrapCase{
            "lone_last_word", U"Please enter your name first.", 24, {U"Please enter", U"your name first."}},
        WrapCase{"one_line_stays", U"hello world", 20, {U"hello world"}},
        WrapCase{"no_width", U"hello world", 0, {U"hello world"}},
        WrapCase{"last_line_takes_its_share", U"aa bb cc dd ee ff", 14, {U"aa bb cc", U"dd ee ff"}},
        WrapCase{
            "paragraphs_each_keep_theirs", U"ab cd\nefgh ij kl mn", 10, {U"ab cd", U"efgh ij", U"kl mn"}},
        WrapCase{"long_word_still_cut", U"abcdefghij", 4, {U"abcd", U"efgh", U"ij"}},
        WrapCase{"cjk_evened",
                 U"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D",
                 10,
                 {U"\u4E00\u4E8C\u4E09", U"\u56DB\u4E94\u516D"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OffsetCase {
    // One pair of lengths serves both axes: widths for x, heights for y.
    float inner, box;
    TextHAlignment h;
    TextVAlignment v;
    // Measured from the box's left and top edges, so BOTTOM gives the larger y.
    float x, y;
};

TEST(Alignment, OffsetsOfLinesAndBlocks) {
    const OffsetCase cases[] = {
        {10, 30, TextHAlignment::LEFT, TextVAlignment::TOP, 0, 0},
        {10, 30, TextHAlignment::CENTER, TextVAlignment::CENTER, 10, 10},
        {10, 30, TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 20, 20},
        // Wider or taller than the box: centred text overflows both sides equally.
        {60, 40, TextHAlignment::CENTER, TextVAlignment::CENTER, -10, -10},
        {60, 40, TextHAlignment::RIGHT, TextVAlignment::BOTTOM, -20, -20},
    };
    for (const auto& c : cases) {
        // Nothing is clamped at zero: RIGHT with 60 in 40 gives 40 - 60 = -20, keeping the right
        // edges flush while the text runs out on the left.
        EXPECT_FLOAT_EQ(TextLayout::lineOffsetX(c.inner, c.box, c.h), c.x) << c.inner << " in " << c.box;
        EXPECT_FLOAT_EQ(TextLayout::blockOffsetY(c.inner, c.box, c.v), c.y) << c.inner << " in " << c.box;
    }
}

}  // namespace
