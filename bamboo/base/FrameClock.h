#pragma once
// The engine's frame count and stepped time, for a device that stamps what it records (the
// headless audio recorder) without reaching up into the engine: the engine sets the clock, the
// device reads it. With no clock set, every stamp is zero.
#include <cstdint>

namespace bamboo {

struct FrameStamp {
    uint64_t frame = 0;  // frames stepped
    double time = 0;     // seconds of frames stepped (sum of dt)
};

using FrameClock = FrameStamp (*)();

// Null unsets it. Safe to call from any thread.
void setFrameClock(FrameClock clock);
FrameStamp currentFrameStamp();

}  // namespace bamboo
