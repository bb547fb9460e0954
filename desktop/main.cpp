// The desktop executable: plays Mossbell in a window, or runs it headless as a test harness.
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "CommandLine.h"
#include "Harness.h"

#ifndef MOSSBELL_VERSION
#define MOSSBELL_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Pictures are decoded a megabyte and more at a time, on several threads. By default glibc
    // raises its mmap threshold to the largest block freed so far, so after the first sheet such
    // blocks come from the heap and the decoder threads' arenas, which keep the memory long after
    // it is freed. A fixed threshold keeps every block of 1 MiB and up in its own mapping, handed
    // back to the system on free.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    CommandLine options;
    std::string error;
    if (!options.parse(argc, argv, &error)) {
        std::fprintf(stderr, "mossbell: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(CommandLine::usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("mossbell %s\n", MOSSBELL_VERSION);
        return 0;
    }
    Harness harness(options);
    return harness.run();
}
