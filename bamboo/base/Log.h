#pragma once
// The debug log: printf-style lines on stderr, switched off with setEnabled(false).
#include <cstddef>
#include <string>

namespace bamboo {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setLogEnabled(bool enabled);
bool isLogEnabled();

// Logs a line only the first time `key` is seen, for faults that would repeat every frame
// (a missing frame, a missing font).
void logOnce(const char* key, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Outside text made safe to quote in a log line: control bytes, backslashes and bytes that are
// not UTF-8 come out as escapes (\n, \xNN), and text past `maxBytes` is cut with "...".
std::string quoteForLog(const std::string& text, size_t maxBytes = 120);

}  // namespace bamboo

#define BBLOG(...) ::bamboo::log(__VA_ARGS__)
