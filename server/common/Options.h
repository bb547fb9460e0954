#pragma once
// The command line of mossbell-server, shared by every service it runs.
#include <cstddef>
#include <cstdint>
#include <string>

namespace mossbell::server {

struct Options {
    uint16_t rankPort = 53770;
    uint16_t versusPort = 53777;
    // Where the embedded store keeps its files.
    std::string dataDir = ".";
    // A PostgreSQL connection string; empty keeps the rank service on the embedded store.
    std::string databaseUrl;
    // Redis for matchmaking and presence shared between processes; empty keeps them in-process.
    std::string redisUrl;
    // Length of a versus match.
    int matchSeconds = 120;
    // Seconds a player waits for a human rival before the practice rival steps in.
    int practiceAfter = 8;
    // The practice rival's strength: seconds between the built-in player's moves.
    double practicePace = 1.0;
    // Practice rivals (one board process each) at most at once; -1 = from the machine's memory.
    int practiceMax = -1;
    // Score posts allowed per second from one address (a burst of the same size); 0 = no limit.
    double postRate = 10;
    // A request must arrive whole within this many seconds; idle connections close after it too.
    double requestTimeout = 10;
    // Seconds a drain waits for requests in flight before the process stops anyway.
    double drainSeconds = 10;
    // Connections one address may keep open to the rank service and to the versus server
    // (0 = no limit); the one flag sets both.
    size_t rankMaxPerAddress = 1024;
    size_t versusMaxPerAddress = 20000;
    // Threads running the io_context; 0 = one per core.
    int threads = 0;
    // Rank posts without a replay are ranked as they come (for callers that send no replay).
    bool acceptUnverified = false;
    // Replay verifier processes, each playing one replay at a time; 0 = one per core.
    int verifiers = 0;
    // Limits on one replay's verification: frames played, CPU seconds, wall seconds.
    long verifyMaxFrames = 60L * 60 * 60;
    int verifyCpuSeconds = 5;
    double verifyWallSeconds = 10;
    // Bind address of both services.
    std::string bindAddress = "0.0.0.0";
};

// What parseOptions() decided: run, or exit at once with `exitCode` after printing `message`
// (the help text to stdout, an error to stderr).
struct ParseResult {
    bool run = false;
    int exitCode = 0;
    std::string message;
};

ParseResult parseOptions(int argc, const char* const* argv, Options& options);
const char* usageText();

}  // namespace mossbell::server
