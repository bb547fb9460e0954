#pragma once
// Logging to standard error, one whole line per write so that lines from several threads
// never interleave.
#include <string>

namespace mossbell::server {

// "2026-12-24T18:30:00.123Z" for now.
std::string logTimestamp();
// Writes timestamp, a space, `line` and a newline in one write.
void logLine(const std::string& line);
// printf-style convenience over logLine.
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// `text` with control characters and non-ASCII bytes escaped and cut to `max` bytes, for
// putting client-controlled text (paths, names) into a log line.
std::string logSafe(const std::string& text, size_t max = 200);

}  // namespace mossbell::server
