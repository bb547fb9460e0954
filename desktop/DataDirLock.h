#pragma once
// An exclusive lock on the game's data directory for as long as the game runs: a second copy
// of the game on the same directory would write its whole record over the first one's and
// undo its purchases, so it must not start.
#include <string>

class DataDirLock {
public:
    DataDirLock() = default;
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    enum class Result { Locked, HeldElsewhere, Failed };
    // Takes the lock on `dir` (with its trailing '/') through the file LOCK_FILE in it; kept
    // until this object goes. HeldElsewhere when another process has it; Failed (with the
    // reason in *error) when the lock file cannot be opened.
    Result acquire(const std::string& dir, std::string* error);

    static const char* const LOCK_FILE;

private:
    int m_fd = -1;
};
