#pragma once
// Wall-clock time since this process began, for start-up measurements.

class ProcessClock {
public:
    // Milliseconds since the kernel started the process (exec included, so dynamic linking and
    // static constructors count). The kernel keeps the start in clock ticks, so the figure can
    // be up to one tick (10 ms) too high, never too low. Negative when it cannot be read.
    static double millisecondsSinceStart();
};
