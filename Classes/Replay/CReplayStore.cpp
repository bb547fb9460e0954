/*
 * Stores encoded replays as plain files: one best game, and a run of numbered "last-N.mbr" files
 * in which a higher N is newer. keep() encodes a game, writes it as the best if it qualifies, then
 * writes it under the number after the highest, and finally drops the oldest. No index is stored:
 * the numbers are read back from the directory listing when needed, so the files themselves are
 * the only state.
 */
#include "Replay/CReplayStore.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Replay/CReplay.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/FileUtils.h"

const char* const CReplayStore::DIR_NAME = "replays";
const char* const CReplayStore::BEST_FILE = "best.mbr";

namespace {
constexpr const char* LAST_PREFIX = "last-";
constexpr const char* SUFFIX = ".mbr";

// Sequence numbers of the "last-N.mbr" files, highest first.
std::vector<long> lastNumbers(const std::string& dir) {
    std::vector<long> numbers;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return numbers;
    const std::string prefix = LAST_PREFIX, suffix = SUFFIX;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // The strict size test leaves at least one character for the number, so "last-.mbr" is
        // skipped. In "last-12.mbr", 11 characters less 5 and 4 leave "12".
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        // Nine digits fit a 32-bit long, so strtol cannot overflow. keep() stops at the same
        // bound, so it never writes a name that would be skipped here.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        numbers.push_back(std::strtol(digits.c_str(), nullptr, 10));
    }
    ::closedir(d);
    std::sort(numbers.rbegin(), numbers.rend());
    return numbers;
}

std::string lastName(const std::string& dir, long n) {
    return dir + LAST_PREFIX + std::to_string(n) + SUFFIX;
}
}  // namespace

std::string CReplayStore::directory() {
    // Asked for anew on each call, since the writable path moves to a scratch directory while a
    // replay is watched.
    std::string dir = bamboo::FileUtils::getInstance()->getWritablePath() + DIR_NAME + "/";
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

bool CReplayStore::readFile(const std::string& path, std::string* bytes, std::string* error) {
    switch (bamboo::FileUtils::readRegularFile(path, CReplay::MAX_ENCODED_SIZE, *bytes)) {
        case bamboo::FileUtils::ReadResult::Ok: return true;
        case bamboo::FileUtils::ReadResult::Missing: *error = "no such file"; return false;
        case bamboo::FileUtils::ReadResult::NotRegular: *error = "not a regular file"; return false;
        case bamboo::FileUtils::ReadResult::TooLarge:
            *error = "the file is too large for a replay";
            return false;
        default: *error = "the file cannot be read"; return false;
    }
}

std::string CReplayStore::bestReplay() {
    std::string bytes, error;
    if (!readFile(directory() + BEST_FILE, &bytes, &error)) return std::string();
    return bytes;
}

int CReplayStore::bestScore() {
    uint32_t rules = 0;
    int32_t score = -1;
    // A best game of older rules can no longer be shown or verified: any new game replaces it.
    if (!CReplay::peekHeader(bestReplay(), &rules, &score) || rules != CReplay::RULES_VERSION) return -1;
    return score;
}

std::vector<std::string> CReplayStore::lastReplays() {
    const std::string dir = directory();
    std::vector<std::string> paths;
    for (long n : lastNumbers(dir)) paths.push_back(lastName(dir, n));
    return paths;
}

bool CReplayStore::keep(const CReplay& replay) {
    const std::string bytes = replay.encode();
    if (bytes.empty()) {
        BBLOG("CReplayStore: the game is too long to keep its replay");
        return false;
    }
    const std::string dir = directory();
    bamboo::FileUtils* files = bamboo::FileUtils::getInstance();
    bool ok = true;
    // bestScore() is -1 without a usable best file, so even a first game ending on 0 is stored.
    if (replay.end.kind == CReplay::END_GAME_OVER && replay.end.score >= bestScore()) {
        // A failed write here only clears ok: the game is still written among the last ones.
        if (!files->writeFileAtomically(dir + BEST_FILE, bytes)) ok = false;
    }
    std::vector<long> numbers = lastNumbers(dir);
    const long next = numbers.empty() ? 0 : numbers.front() + 1;
    if (next > 999999999 || !files->writeFileAtomically(lastName(dir, next), bytes)) {
        BBLOG("CReplayStore: the last game's replay could not be written");
        return false;
    }
    // The new file is in place before the oldest goes, so a crash never leaves fewer.
    numbers.insert(numbers.begin(), next);
    // With 7 to 3 on disk the new file is 8, the list is 8, 7, 6, 5, 4, 3, and index 5 removes
    // last-3.mbr.
    for (size_t i = LAST_KEPT; i < numbers.size(); ++i) std::remove(lastName(dir, numbers[i]).c_str());
    return ok;
}
