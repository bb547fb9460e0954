/*
 * Writes formatted lines to stderr, with one mutex guarding both the output and the keys logOnce()
 * has seen.
 */
#include "bamboo/core/Log.h"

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
    // Longer messages are cut to 4095 characters.
    char buf[4096];
    vsnprintf(buf, sizeof buf, format, ap);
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
        // The lock must end with this block: vlog() takes the same mutex, and locking it twice
        // would deadlock.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!seen.insert(key).second) return;
    }
    // The key is already recorded, so a line suppressed here stays suppressed after logging is
    // switched on again.
    if (!g_enabled) return;
    va_list ap;
    va_start(ap, format);
    vlog(format, ap);
    va_end(ap);
}

}  // namespace bamboo
