#pragma once
// A private scratch directory for a fuzz target's files, made once per process.
#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace fuzz {

inline const std::string& scratchDir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/mossbell-fuzz-XXXXXX";
        if (!::mkdtemp(tmpl)) std::abort();
        return std::string(tmpl) + "/";
    }();
    return dir;
}

}  // namespace fuzz
