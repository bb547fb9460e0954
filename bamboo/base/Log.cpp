/*
 * Formats printf-style messages and writes each to stderr with a newline. log() and logOnce()
 * check the enabled switch and hand their arguments to vlog(), which writes under the mutex that
 * also guards logOnce()'s seen keys. quoteForLog() stands apart: callers run text through it
 * before logging it.
 */
#include "bamboo/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace bamboo {

namespace {
bool g_enabled = true;
std::mutex g_mutex;

void vlog(const char* format, va_list ap) {
    // A message over 4095 bytes is cut to fit.
    char buf[4096];
    // The analyser loses va_start across the call (a va_list is an array here).
    vsnprintf(buf, sizeof buf, format, ap);  // NOLINT(clang-analyzer-valist.Uninitialized)
    std::lock_guard<std::mutex> lock(g_mutex);
    fprintf(stderr, "%s\n", buf);
}
}  // namespace

void log(const char* format, ...) {
    if (!g_enabled) return;
    va_list ap;
    va_start(ap, format);
    vlog(format, ap);
    va_end(ap);
}

void setLogEnabled(bool enabled) { g_enabled = enabled; }
bool isLogEnabled() { return g_enabled; }

void logOnce(const char* key, const char* format, ...) {
    static std::set<std::string> seen;
    {
        // Released before vlog(), which takes the same non-recursive mutex and would deadlock. The
        // key is recorded even while logging is off, so enabling it later does not bring that
        // first line back.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!seen.insert(key).second) return;
    }
    if (!g_enabled) return;
    va_list ap;
    va_start(ap, format);
    vlog(format, ap);
    va_end(ap);
}

std::string quoteForLog(const std::string& text, size_t maxBytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    size_t i = 0;
    for (; i < text.size() && i < maxBytes;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Length of a well-formed UTF-8 sequence starting here, 0 when there is none.
        size_t seq = 0;
        if (c >= 0x20 && c < 0x7F) {
            seq = 1;
        } else if (c >= 0xC2 && c <= 0xF4) {
            // The lead byte sets the length: 0xC3 needs 2 bytes, 0xE4 needs 3. If a following byte
            // is absent or not a continuation, only the lead is escaped and scanning resumes at
            // the next byte.
            const size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            seq = need;
            for (size_t k = 1; k < need; ++k)
                if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) seq = 0;
        }
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (seq == 0) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out.append(text, i, seq);
            // A sequence that starts below maxBytes is copied whole, even if it ends past it.
            i += seq;
            continue;
        }
        ++i;
    }
    if (i < text.size()) out += "...";
    return out;
}

}  // namespace bamboo
