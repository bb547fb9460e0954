#pragma once
// The debug log: printf-style lines on stderr, switched off with setEnabled(false).

namespace bamboo {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setLogEnabled(bool enabled);
bool isLogEnabled();

// Logs a line only the first time `key` is seen, for faults that would repeat every frame
// (a missing frame, a missing font).
void logOnce(const char* key, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace bamboo

#define BBLOG(...) ::bamboo::log(__VA_ARGS__)
