#pragma once
// Runs a program to its end with its standard output and error captured, for tests that
// drive the real executable.
#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
    int status = -1;  // exit status; -1 when it did not exit normally (a crash)
    std::string out;
    std::string err;
    // The last non-empty line of the standard output.
    std::string lastOutLine() const;
};

// Runs `program` with `args` in this process's environment changed by `env`: "NAME=value"
// sets a variable, a bare "NAME" removes it.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {});
