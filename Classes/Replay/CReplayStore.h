#pragma once
// The player's replays in the data directory: the best finished game's and the last few
// games', each in a file of its own under "replays/", written as crash-safely as the save file.
#include <string>
#include <vector>

class CReplay;

class CReplayStore {
public:
    // Games kept besides the best one.
    static constexpr int LAST_KEPT = 5;
    static const char* const DIR_NAME;
    static const char* const BEST_FILE;

    // Keeps a finished recording: always among the last games, and as the best when it is a
    // game over scoring at least the best stored (the newer of equal scores wins, as in the
    // high scores). False (logged) when it could not be written.
    static bool keep(const CReplay& replay);
    // The encoded replay of the best game; empty when there is none.
    static std::string bestReplay();
    // The score the best replay ends on; -1 when there is none.
    static int bestScore();
    // Paths of the last games' replays, newest first.
    static std::vector<std::string> lastReplays();
    // The directory, with a trailing '/'; created on first use.
    static std::string directory();

    // Reads a replay file of at most CReplay::MAX_ENCODED_SIZE bytes; false with a reason.
    static bool readFile(const std::string& path, std::string* bytes, std::string* error);

    CReplayStore() = delete;
};
