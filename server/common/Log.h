#pragma once
// Logging to standard error, one whole line per write so that lines from several threads
// never interleave.
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

namespace mossbell::server {

// "2026-12-24T18:30:00.123Z" for now.
std::string logTimestamp();
// Writes timestamp, a space, `line` and a newline in one write.
void logLine(std::string_view line);
// printf-style convenience over logLine.
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// At most one line a second through one instance, then a count of the lines left out: for a
// failure that repeats with every request while something is down.
class ThrottledLog {
public:
    void line(const std::string& text);

private:
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_last;
    unsigned m_skipped = 0;
};

// `text` with control characters and non-ASCII bytes escaped and cut to `max` bytes, for
// putting client-controlled text (paths, names) into a log line.
std::string logSafe(std::string_view text, size_t max = 200);
// logSafe(text, max) appended to `out`, for building a line without a string of its own.
void appendLogSafe(std::string& out, std::string_view text, size_t max = 200);

}  // namespace mossbell::server
