#pragma once
// The command line of the desktop executable: what to run (a window or the headless harness),
// for how long, on which screen, and where files live.
#include <string>

struct CommandLine {
    bool headless = false;
    // Frames to run; -1 runs until the game ends (or, headless with a script, until its last
    // event has been played).
    long long frames = -1;
    // Fixed frame time; 0 means the default (1/60 headless, real time in a window).
    double dt = 0;
    // Frame size in pixels; 0 picks the default.
    int width = 0, height = 0;
    std::string scene;
    std::string screenshot;
    std::string script;
    // A recorded game to play back (--replay FILE) instead of the game's own screens.
    std::string replay;
    bool autoplay = false;
    // Pace a headless run at wall-clock time (one frame per dt), so answers from the network
    // arrive between frames as they would for a player.
    bool realtime = false;
    std::string dataDir;
    std::string lang;
    std::string resources;
    // How the desktop store answers purchases: "ask" (empty: the default), "grant" or "decline".
    std::string store;
    // Game mode for a game scene started directly: "classic" (empty: the default) or "versus".
    std::string mode;
    // The local date the coin shop takes as today (--today YYYY-MM-DD); 0 when the clock's.
    int todayYear = 0, todayMonth = 0, todayDay = 0;
    bool help = false;
    bool version = false;

    // Fills the fields from argv. On a bad or unknown flag returns false with a one-line
    // reason in *error (which names the flag).
    bool parse(int argc, const char* const* argv, std::string* error);

    // The text --help prints.
    static std::string usage();
};
