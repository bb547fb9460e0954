#include "ProcessClock.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Field 22 of /proc/self/stat: the start time in clock ticks after boot. The command name in
// field 2 may hold spaces and parentheses, so counting starts after its last ')'.
bool startTicks(unsigned long long* ticks) {
    std::ifstream in("/proc/self/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    size_t close = line.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // Fields 3 to 21, then the start time.
    for (int i = 3; i <= 21; ++i)
        if (!(fields >> field)) return false;
    return static_cast<bool>(fields >> *ticks);
}

}  // namespace

double ProcessClock::millisecondsSinceStart() {
    unsigned long long ticks = 0;
    long hz = ::sysconf(_SC_CLK_TCK);
    struct timespec now;
    if (hz <= 0 || !startTicks(&ticks) || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - static_cast<double>(ticks) * 1000.0 / static_cast<double>(hz);
}
