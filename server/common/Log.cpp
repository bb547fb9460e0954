/*
 * Builds timestamped log lines and writes them to standard error. logf() formats into a fixed
 * buffer and passes the result to logLine(), while ThrottledLog decides under its mutex whether a
 * line goes out at all. The timestamp prefix and the line buffer are per thread, so logLine()
 * itself needs no lock.
 */
#include "server/common/Log.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace mossbell::server {

namespace {

// The timestamp into `out` (at least 32 bytes); the date and time of day are formatted once a
// second per thread, since every request writes a line.
size_t formatTimestamp(char* out) {
    // No current time matches -1, so a thread's first call formats the prefix.
    thread_local time_t lastSecond = -1;
    thread_local char prefix[32];
    thread_local size_t prefixLength = 0;
    timeval tv{};
    gettimeofday(&tv, nullptr);
    if (tv.tv_sec != lastSecond) {
        tm t{};
        gmtime_r(&tv.tv_sec, &t);
        int n = std::snprintf(prefix, sizeof prefix, "%04d-%02d-%02dT%02d:%02d:%02d.", t.tm_year + 1900,
                              t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        prefixLength = n > 0 ? static_cast<size_t>(n) : 0;
        lastSecond = tv.tv_sec;
    }
    size_t n = 0;
    for (; n < prefixLength; ++n) out[n] = prefix[n];
    int ms = static_cast<int>(tv.tv_usec / 1000);
    // Three digits with leading zeros: 45600 µs is 45 ms and gives "045".
    out[n++] = static_cast<char>('0' + ms / 100);
    out[n++] = static_cast<char>('0' + ms / 10 % 10);
    out[n++] = static_cast<char>('0' + ms % 10);
    out[n++] = 'Z';
    return n;
}

}  // namespace

std::string logTimestamp() {
    char buf[32];
    return std::string(buf, formatTimestamp(buf));
}

void logLine(std::string_view line) {
    // One buffer per thread, kept between lines: no allocation per request.
    thread_local std::string out;
    char stamp[32];
    // The stamp is filled while the arguments are evaluated, before assign() reads it; it has no
    // terminator, so the returned length matters.
    out.assign(stamp, formatTimestamp(stamp));
    out += ' ';
    out += line;
    out += '\n';
    const char* p = out.data();
    size_t left = out.size();
    while (left > 0) {
        // write() may take only part of the line; the loop then sends the rest.
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) return;  // nowhere to log to; never worth failing a request over
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void logf(const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) return;
    // vsnprintf returns the full length even when it cut the text: for 2000 the line keeps the
    // 1023 bytes that fit.
    logLine(std::string_view(buf, std::min(static_cast<size_t>(n), sizeof buf - 1)));
}

void appendLogSafe(std::string& out, std::string_view text, size_t max) {
    const size_t start = out.size();
    static const char HEX[] = "0123456789abcdef";
    for (unsigned char c : text) {
        // Measured on the escaped output of this call, leaving out what `out` held before.
        if (out.size() - start >= max) {
            out += "...";
            break;
        }
        // The backslash is escaped too, so a literal \x0a in the text cannot pass for an escaped
        // newline.
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
}

std::string logSafe(std::string_view text, size_t max) {
    std::string out;
    appendLogSafe(out, text, max);
    return out;
}

void ThrottledLog::line(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto now = std::chrono::steady_clock::now();
    // A default m_last means nothing has been written yet, so the first line passes.
    if (m_last != std::chrono::steady_clock::time_point{} && now - m_last < std::chrono::seconds(1)) {
        ++m_skipped;
        return;
    }
    // The count rides on the next line that passes; without a further call it is not written.
    if (m_skipped)
        logf("%s (and %u more like it in the last second)", text.c_str(), m_skipped);
    else
        logLine(text);
    m_last = now;
    m_skipped = 0;
}

}  // namespace mossbell::server
