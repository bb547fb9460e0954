/*
 * Turns the command line into an Options object and a ParseResult that says whether to run, or
 * which message and exit code to end with. parseOptions() builds a table from flag name to setter,
 * each setter bound to a field of the caller's Options, then walks the arguments once and feeds
 * each value to its setter. The setters rest on parseLong() and parseDouble(), which check syntax
 * and range together. Fields whose flag is absent keep the value they came in with, so defaults
 * have to be in place before the call.
 */
#include "server/common/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

namespace mossbell::server {

namespace {

bool parseLong(const char* text, long lo, long hi, long& out) {
    // strtol turns empty text into 0 with end at the terminator, which would pass as a valid
    // number.
    if (!text || !*text) return false;
    // strtol sets errno on overflow but does not reset it on success, so an old error would be
    // mistaken for a new one.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // The whole text must be used up: "80x" stops at 'x' and is refused. `out` is written only on
    // success.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parseDouble(const char* text, double lo, double hi, double& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // strtod accepts "nan" and "inf". A NaN compares false with both bounds and would slip through
    // the range check, so isfinite is needed.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

// The defaults in this text are written by hand, so a changed default or a new flag has to be
// entered here too.
const char* usageText() {
    return "Usage: mossbell-server [OPTIONS]\n"
           "\n"
           "Runs Mossbell's online services: the rank service (HTTP) and the versus server (TCP).\n"
           "\n"
           "Options:\n"
           "  --rank-port N          HTTP port of the rank service (default 53770; 0 = off)\n"
           "  --versus-port N        TCP port of the versus server (default 53777; 0 = off)\n"
           "  --bind ADDRESS         address both services listen on (default 0.0.0.0)\n"
           "  --data-dir DIR         where the embedded store keeps its files (default .)\n"
           "  --database-url URL     keep the rankings in PostgreSQL instead (libpq connection\n"
           "                         string or postgresql:// URL); processes sharing one database\n"
           "                         agree on every rank\n"
           "  --redis-url URL        share versus matchmaking and presence through Redis\n"
           "  --match-seconds N      length of a versus match (default 120)\n"
           "  --practice-after N     seconds before a waiting player gets the practice rival\n"
           "                         (default 8; 0 = never)\n"
           "  --practice-pace S      the practice rival's strength: seconds between its moves\n"
           "                         (default 1; lower is stronger)\n"
           "  --practice-max N       practice rivals playing at most at once, each a board\n"
           "                         process (default: one per 256 MiB of memory; beyond it\n"
           "                         a lone player waits for a person)\n"
           "  --post-rate N          score posts per second allowed from one address, with a\n"
           "                         burst of N (default 10; 0 = no limit; beyond it: 429)\n"
           "  --accept-unverified    rank posts that bring no replay (default: 422)\n"
           "  --verifiers N          replay verifier processes, one replay each at a time\n"
           "                         (default: one per core; all busy: 503)\n"
           "  --verify-max-frames N  longest replay verified, in frames (default 216000, an\n"
           "                         hour at 60 frames/s)\n"
           "  --verify-cpu-seconds S CPU seconds one replay may take (default 5)\n"
           "  --verify-wall-seconds S wall seconds one replay may take before its verifier is\n"
           "                         killed and the post answered 503 (default 10)\n"
           "  --request-timeout S    a request must arrive whole within S seconds, and idle\n"
           "                         connections close after S seconds (default 10)\n"
           "  --drain-seconds S      on SIGTERM or SIGINT, wait at most S seconds for requests\n"
           "                         in flight (default 10)\n"
           "  --max-per-address N    connections one address may keep open to each service\n"
           "                         (default 1024 for the rank service, 20000 for the versus\n"
           "                         server; 0 = no limit); more are closed at once\n"
           "  --threads N            io threads (default: one per core); the versus\n"
           "                         connections get as many again, one event loop each\n"
           "  --help                 show this text and exit\n"
           "\n"
           "Every request is logged as one line on standard error.\n";
}

ParseResult parseOptions(int argc, const char* const* argv, Options& o) {
    ParseResult r;
    // Fills the shared result and returns a copy, so a caller can write `return fail(...)`. A bad
    // command line exits with 2, while --help exits with 0.
    auto fail = [&](const std::string& msg) {
        r.run = false;
        r.exitCode = 2;
        r.message = "mossbell-server: " + msg + "\nTry 'mossbell-server --help'.\n";
        return r;
    };
    // This helper and the three after it return a setter that holds a reference to its field. The
    // setters live only in the table below, so they do not outlive `o`.
    auto port = [](uint16_t& dst) {
        return [&dst](const char* v) {
            long n;
            if (!parseLong(v, 0, 65535, n)) return false;
            // The range check has already limited n to 0..65535, so the cast loses nothing.
            dst = static_cast<uint16_t>(n);
            return true;
        };
    };
    // lo and hi must lie within int, since the cast relies on them.
    auto integer = [](int& dst, long lo, long hi) {
        return [&dst, lo, hi](const char* v) {
            long n;
            if (!parseLong(v, lo, hi, n)) return false;
            dst = static_cast<int>(n);
            return true;
        };
    };
    auto number = [](double& dst, double lo, double hi) {
        // parseDouble leaves dst alone on failure, so it can write to the field directly.
        return [&dst, lo, hi](const char* v) { return parseDouble(v, lo, hi, dst); };
    };
    // With allowEmpty, "--redis-url=" is accepted and clears the field; "--bind=" is a bad value.
    auto text = [](std::string& dst, bool allowEmpty) {
        return [&dst, allowEmpty](const char* v) {
            if (!allowEmpty && !*v) return false;
            dst = v;
            return true;
        };
    };
    // Each flag here takes a value; those without one are handled in the loop before the lookup.
    // The frame limit 1L << 20 is 1048576, a little under five hours at 60 frames/s.
    const std::map<std::string, std::function<bool(const char*)>> flags = {
        {"--rank-port", port(o.rankPort)},
        {"--versus-port", port(o.versusPort)},
        {"--bind", text(o.bindAddress, false)},
        {"--data-dir", text(o.dataDir, false)},
        {"--database-url", text(o.databaseUrl, true)},
        {"--redis-url", text(o.redisUrl, true)},
        {"--match-seconds", integer(o.matchSeconds, 1, 3600)},
        {"--practice-after", integer(o.practiceAfter, 0, 3600)},
        {"--practice-pace", number(o.practicePace, 0.05, 60)},
        {"--practice-max", integer(o.practiceMax, 0, 100000)},
        {"--post-rate", number(o.postRate, 0, 1e9)},
        {"--request-timeout", number(o.requestTimeout, 0.05, 3600)},
        {"--drain-seconds", number(o.drainSeconds, 0, 3600)},
        {"--threads", integer(o.threads, 0, 1024)},
        {"--verifiers", integer(o.verifiers, 0, 1024)},
        {"--verify-cpu-seconds", integer(o.verifyCpuSeconds, 1, 3600)},
        {"--verify-wall-seconds", number(o.verifyWallSeconds, 0.1, 3600)},
        {"--verify-max-frames", [&o](const char* v) { return parseLong(v, 1, 1L << 20, o.verifyMaxFrames); }},
        {"--max-per-address",
         [&o](const char* v) {
             long n;
             if (!parseLong(v, 0, 100000000, n)) return false;
             // One flag sets both limits; without it each service keeps its own.
             o.rankMaxPerAddress = o.versusMaxPerAddress = static_cast<size_t>(n);
             return true;
         }},
    };
    // Arguments apply in order, so the last of a repeated flag wins. An error stops the walk with
    // the earlier flags already stored in `o`, so the caller has to check `run` before using it.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Help ends parsing at once: later arguments are not looked at, but an error before it is
        // reported instead.
        if (arg == "--help" || arg == "-h") {
            r.run = false;
            r.exitCode = 0;
            r.message = usageText();
            return r;
        }
        // Compared before any '=' is split off, so "--accept-unverified=1" does not match and ends
        // as an unknown option.
        if (arg == "--accept-unverified") {
            o.acceptUnverified = true;
            continue;
        }
        std::string value;
        bool inlineValue = false;
        auto eq = arg.find('=');
        // Split at the first '=' only, so a value may contain more of them:
        // "--database-url=host=db" gives the value "host=db".
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        auto it = flags.find(arg);
        if (it == flags.end()) return fail("unknown option '" + arg + "'");
        if (!inlineValue) {
            if (i + 1 >= argc) return fail(arg + " needs a value");
            // The next argument is taken whatever it looks like, so "--match-seconds -5" reaches
            // the range check and is reported as a bad value. Advancing i keeps the loop from
            // reading it as a flag.
            value = argv[++i];
        }
        // c_str() is never null, which the text setter relies on when it looks at the first
        // character.
        if (!it->second(value.c_str())) return fail("bad value '" + value + "' for " + arg);
    }
    // Reached only when every argument was accepted.
    r.run = true;
    return r;
}

}  // namespace mossbell::server
