#include "bamboo/base/FrameClock.h"

#include <atomic>

namespace bamboo {

namespace {
// Devices may record from their own threads.
std::atomic<FrameClock> g_clock{nullptr};
}  // namespace

void setFrameClock(FrameClock clock) { g_clock.store(clock); }

FrameStamp currentFrameStamp() {
    const FrameClock clock = g_clock.load();
    return clock ? clock() : FrameStamp{};
}

}  // namespace bamboo
