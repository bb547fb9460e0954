/*
 * Converts between UTF-8 bytes and code points, and breaks code points into lines for a text box.
 * breakLines() splits at newlines and hands each paragraph to wrapParagraph(), which cuts it into
 * segments with canBreakBetween() and packs them greedily by the caller's measure function.
 * breakLinesBalanced() repeats that whole pass at narrower widths. The offset functions then place
 * lines from their measured sizes. No state is kept between calls.
 */
#include "bamboo/core/TextLayout.h"

namespace bamboo {
namespace TextLayout {

std::u32string decodeUtf8(const std::string& utf8) {
    std::u32string out;
    // Each pass of the loop consumes at least one byte and adds one code point, so the byte count
    // is an upper bound.
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte, which is what rules out overlong
        // forms, surrogates and values above U+10FFFF (the Unicode table of well-formed bytes).
        int need;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // E2 82 AC, for example: cp starts as 0x02, becomes 0x82 after the second byte and
            // 0x20AC after the third.
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            // Stray continuation bytes, C0, C1 and F5 to FF land here, one replacement per byte.
            out.push_back(REPLACEMENT);
            ++i;
            continue;
        }
        int k = 1;
        for (; k <= need; ++k) {
            if (i + k >= n) break;
            unsigned char c = s[i + k];
            unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
            if (c < l || c > h) break;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (k <= need) {
            // The lead byte and the good continuation bytes so far form one ill-formed subpart.
            out.push_back(REPLACEMENT);
            // k is at least 1, so the loop moves on. The offending byte is not skipped: E2 82 41
            // gives one replacement, then 'A'.
            i += k;
        } else {
            out.push_back(cp);
            i += need + 1;
        }
    }
    return out;
}

std::string encodeUtf8(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Replaced before the length is chosen, so a bad value is written as the three bytes of
        // REPLACEMENT.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = REPLACEMENT;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Decodes the whole string into a temporary, so the count agrees with decodeUtf8() on ill-formed
// input too.
size_t utf8Length(const std::string& utf8) { return decodeUtf8(utf8).size(); }

bool isWideChar(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x2FFFD) ||
           (c >= 0x30000 && c <= 0x3FFFD);
}

// '\n' is absent because breakLines() has already split there. 0x3000 also passes isWideChar(), so
// callers must test for a space first.
bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == 0x3000; }

namespace {

// Closing punctuation must not start a line, opening brackets must not end one.
bool noBreakBefore(char32_t c) {
    switch (c) {
        case U',':
        case U'.':
        case U'!':
        case U'?':
        case U':':
        case U';':
        case U')':
        case U']':
        case U'}':
        case 0x3001:
        case 0x3002:
        case 0xFF0C:
        case 0xFF0E:
        case 0xFF01:
        case 0xFF1F:
        case 0xFF1A:
        case 0xFF1B:
        case 0xFF09:
        case 0x300D:
        case 0x300F:
        case 0x300B:
        case 0x3009:
        case 0x201D:
        case 0x2019:
        case 0xFF3D:
        case 0x2026:
        case 0x30FC: return true;
        default: return false;
    }
}

// Holds the opening quotes 0x201C and 0x2018; their closing partners are in noBreakBefore().
bool noBreakAfter(char32_t c) {
    switch (c) {
        case U'(':
        case U'[':
        case U'{':
        case 0xFF08:
        case 0x300C:
        case 0x300E:
        case 0x300A:
        case 0x3008:
        case 0x201C:
        case 0x2018:
        case 0xFF3B: return true;
        default: return false;
    }
}

// Whether a line may end between a and b.
bool canBreakBetween(char32_t a, char32_t b) {
    // The order of the tests matters: a space settles the question before punctuation or width is
    // looked at. Between two narrow non-space characters there is no break, so the punctuation
    // rules only have an effect beside a wide one.
    if (isSpace(b)) return false;  // spaces stay with what precedes them and vanish at a wrap
    if (isSpace(a)) return true;
    if (noBreakBefore(b) || noBreakAfter(a)) return false;
    return isWideChar(a) || isWideChar(b);
}

std::u32string trimRight(const std::u32string& s) {
    size_t end = s.size();
    while (end > 0 && isSpace(s[end - 1])) --end;
    return s.substr(0, end);
}

void wrapParagraph(const std::u32string& para, float maxWidth, const MeasureFn& measure,
                   std::vector<std::u32string>& lines) {
    // An empty paragraph still yields a line, which keeps blank lines in the text. Without a width
    // limit trailing spaces are left on.
    if (maxWidth <= 0 || para.empty()) {
        lines.push_back(para);
        return;
    }
    // Segments keep their trailing spaces: "big red box" becomes "big ", "red ", "box", and
    // joining them gives the paragraph back.
    std::vector<std::u32string> segments;
    size_t segStart = 0;
    for (size_t i = 1; i < para.size(); ++i) {
        if (canBreakBetween(para[i - 1], para[i])) {
            segments.push_back(para.substr(segStart, i - segStart));
            segStart = i;
        }
    }
    segments.push_back(para.substr(segStart));

    std::u32string line;
    for (const std::u32string& seg : segments) {
        std::u32string candidate = line + seg;
        // Measured without trailing spaces, so a space that would hang over the edge does not push
        // its word to the next line.
        if (measure(trimRight(candidate)) <= maxWidth) {
            line = std::move(candidate);
            continue;
        }
        if (!line.empty()) {
            lines.push_back(trimRight(line));
            line.clear();
        }
        if (measure(trimRight(seg)) <= maxWidth) {
            line = seg;
            continue;
        }
        // A word wider than the whole line is cut wherever it overflows.
        for (char32_t c : seg) {
            std::u32string next = line + c;
            // An empty line takes the character whatever its width, which guarantees progress.
            // With characters 10 wide and maxWidth 35, "abcdefgh" gives "abc" and "def"; "gh"
            // stays in line and the next segment may join it.
            if (line.empty() || isSpace(c) || measure(next) <= maxWidth) {
                line = std::move(next);
            } else {
                lines.push_back(trimRight(line));
                line.assign(1, c);
            }
        }
    }
    lines.push_back(trimRight(line));
}

}  // namespace

// Returns at least one line: "" gives one empty line, and "a\n" gives "a" and an empty one.
std::vector<std::u32string> breakLines(const std::u32string& text, float maxWidth, const MeasureFn& measure) {
    std::vector<std::u32string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text.find(U'\n', start);
        std::u32string para =
            text.substr(start, nl == std::u32string::npos ? std::u32string::npos : nl - start);
        if (!para.empty() && para.back() == U'\r') para.pop_back();  // "\r\n" files
        wrapParagraph(para, maxWidth, measure, lines);
        if (nl == std::u32string::npos) break;
        start = nl + 1;
    }
    return lines;
}

std::vector<std::u32string> breakLinesBalanced(const std::u32string& text, float maxWidth,
                                               const MeasureFn& measure) {
    std::vector<std::u32string> lines = breakLines(text, maxWidth, measure);
    if (maxWidth <= 0 || lines.size() < 2) return lines;
    // Fewer lines never come with less width, so the narrowest width is found by halving.
    float lo = 0, hi = maxWidth;
    // hi is at all times a width known to give no more lines than maxWidth did. mid stays above
    // 0.5, so it never reaches 0, which would mean no limit. Each step wraps the whole text again:
    // a maxWidth of 200 takes 8 steps.
    while (hi - lo > 1) {
        const float mid = (lo + hi) / 2;
        if (breakLines(text, mid, measure).size() <= lines.size())
            hi = mid;
        else
            lo = mid;
    }
    return breakLines(text, hi, measure);
}

// A line wider than its box gets a negative offset: 120 in a box of 100 gives -10 centred and -20
// at the right.
float lineOffsetX(float lineWidth, float boxWidth, TextHAlignment align) {
    switch (align) {
        case TextHAlignment::CENTER: return (boxWidth - lineWidth) / 2;
        case TextHAlignment::RIGHT: return boxWidth - lineWidth;
        default: return 0;
    }
}

// Measured downwards from the top: a block of 80 in a box of 100 starts at 10 centred and at 20
// for BOTTOM.
float blockOffsetY(float blockHeight, float boxHeight, TextVAlignment align) {
    switch (align) {
        case TextVAlignment::CENTER: return (boxHeight - blockHeight) / 2;
        case TextVAlignment::BOTTOM: return boxHeight - blockHeight;
        default: return 0;
    }
}

}  // namespace TextLayout
}  // namespace bamboo
