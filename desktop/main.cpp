// The desktop executable: plays Mossbell in a window, or runs it headless as a test harness.
#include <cstdio>

#include "CommandLine.h"
#include "Harness.h"

#ifndef MOSSBELL_VERSION
#define MOSSBELL_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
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
