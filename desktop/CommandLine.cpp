/*
 * Turns the program's arguments into the fields of CommandLine and holds the help text. The small
 * parsers at the top each check a whole value and write their outputs only once it has passed.
 * parse() wraps them in setters, finds each argument in one of two tables (flags with a value,
 * plain switches), and after the last argument checks which options may stand together. Fields are
 * filled as the flags are read, so after a failed parse the object can hold some of the values.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "App/NumberText.h"
#include "Screens/CNewShopLayer.h"

namespace {
// Largest width or height accepted, itself included. The hint for --size in parse() spells the
// same number out as text, so change both together.
constexpr int kMaxFrameSide = 16384;

// Reads a whole non-negative number; *out keeps its old value on failure.
bool parseCount(const std::string& text, long long* out) {
    if (!number_text::isDigits(text)) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an ERANGE left by an earlier call
    // would make a good number look too large.
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // For 99999999999999999999 strtoll reads every digit and returns the largest long long, so the
    // end pointer looks fine and only errno shows the overflow.
    if (*end != '\0' || errno == ERANGE) return false;
    *out = v;
    return true;
}

// Accepts values above 0 up to and including 1: "1" passes, "0" and "1.5" do not. parse() relies
// on this when it takes dt > 0 to mean that --dt was given.
bool parseSeconds(const std::string& text, double* out) {
    if (!number_text::isDecimal(text)) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Above a second per frame the game's timers would skip whole phases.
    if (*end != '\0' || !std::isfinite(v) || v <= 0 || v > 1) return false;
    *out = v;
    return true;
}

// Splits at the first 'x': "640x1136" gives 640 and 1136, while "640x1136x2" leaves "1136x2" for
// the second number, which parseCount refuses.
bool parseSize(const std::string& text, int* w, int* h) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    long long a = 0, b = 0;
    if (!parseCount(text.substr(0, x), &a) || !parseCount(text.substr(x + 1), &b)) return false;
    // The range is checked while the numbers are still long long. Cast to int first, 4294967297
    // would typically wrap to 1 and pass.
    if (a < 1 || b < 1 || a > kMaxFrameSide || b > kMaxFrameSide) return false;
    *w = static_cast<int>(a);
    *h = static_cast<int>(b);
    return true;
}

// YYYY-MM-DD of a day that exists.
bool parseDate(const std::string& text, int* y, int* m, int* d) {
    // The length test must come first, since it makes the fixed positions read here and below
    // exist.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    // These are all the positions except the two dashes. With digits proven here, atoi below
    // cannot meet a sign, a space or an overflow.
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    int year = std::atoi(text.substr(0, 4).c_str()), month = std::atoi(text.substr(5, 2).c_str()),
        day = std::atoi(text.substr(8, 2).c_str());
    // Month 13 or day 00 gets past the digit test; whether the day exists is left to the shop's
    // own check.
    if (!CNewShopLayer::isValidDate(year, month, day)) return false;
    *y = year;
    *m = month;
    *d = day;
    return true;
}
}  // namespace

// Reads from argv[1] on and stops at the first fault, with a message in *error; on success *error
// is left alone. A flag given twice keeps its last value. --help does not end the parsing, so a
// bad option after it still fails.
bool CommandLine::parse(int argc, const char* const* argv, std::string* error) {
    using Setter = std::function<bool(const std::string&)>;
    // A setter for a flag whose value is any non-empty text.
    auto text = [](std::string* field) -> Setter {
        // The setter keeps a pointer to a member of this object, which is fine because the setters
        // live only as long as this call.
        return [field](const std::string& v) {
            *field = v;
            return !v.empty();
        };
    };
    auto count = [this](const std::string& v) { return parseCount(v, &frames); };
    auto seconds = [this](const std::string& v) { return parseSeconds(v, &dt); };
    auto size = [this](const std::string& v) { return parseSize(v, &width, &height); };
    // Here and in the two setters below, the field is assigned before the check, so a refused word
    // stays in it; parse() then returns false.
    auto language = [this](const std::string& v) {
        lang = v;
        return v == "en" || v == "zh";
    };
    auto storeMode = [this](const std::string& v) {
        store = v;
        return v == "ask" || v == "grant" || v == "decline";
    };
    auto gameMode = [this](const std::string& v) {
        mode = v;
        return v == "classic" || v == "versus";
    };
    auto today = [this](const std::string& v) { return parseDate(v, &todayYear, &todayMonth, &todayDay); };
    // Flags that take a value: the setter says whether the value is good; the text says what
    // a good one looks like.
    const std::map<std::string, std::pair<Setter, const char*>> valued = {
        {"--frames", {count, "a whole number of frames"}},
        {"--dt", {seconds, "seconds above 0, at most 1"}},
        {"--size", {size, "WIDTHxHEIGHT in pixels, each 1 to 16384"}},
        {"--scene", {text(&scene), "a scene name"}},
        {"--screenshot", {text(&screenshot), "a file path"}},
        {"--script", {text(&script), "a file path"}},
        {"--replay", {text(&replay), "a replay file"}},
        {"--data-dir", {text(&dataDir), "a directory"}},
        {"--lang", {language, "en or zh"}},
        {"--resources", {text(&resources), "a directory"}},
        {"--store", {storeMode, "ask, grant or decline"}},
        {"--mode", {gameMode, "classic or versus"}},
        {"--today", {today, "a date YYYY-MM-DD"}},
    };
    // A switch can only be turned on; no argument sets one back to false.
    const std::map<std::string, bool*> switches = {
        {"--headless", &headless}, {"--autoplay", &autoplay}, {"--realtime", &realtime},
        {"--help", &help},         {"--version", &version},
    };

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        size_t eq = arg.find('=');
        // Splits at the first '=' only, so "--script=a=b" gives the flag "--script" and the value
        // "a=b".
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            // Tells "--scene=" from "--scene": the first has an empty value, which its setter
            // refuses, and the second takes the next argument.
            inlineValue = true;
        }
        if (arg == "-h") arg = "--help";

        auto sw = switches.find(arg);
        if (sw != switches.end()) {
            if (inlineValue) {
                *error = arg + " takes no value";
                return false;
            }
            *sw->second = true;
            continue;
        }
        auto fl = valued.find(arg);
        // The message quotes argv[i] because arg may have lost its "=value" part by now.
        if (fl == valued.end()) {
            *error = "unknown option '" + std::string(argv[i]) + "' (see --help)";
            return false;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value: " + fl->second.second;
                return false;
            }
            // The next argument is the value even if it begins with dashes; moving i past it keeps
            // the loop from reading it as a flag.
            value = argv[++i];
        }
        if (!fl->second.first(value)) {
            *error = "bad value '" + value + "' for " + arg + ": expected " + fl->second.second;
            return false;
        }
    }
    // Checked after the loop so that the order of the flags does not matter. --frames, --size and
    // the switches other than --autoplay may go with a replay.
    if (!replay.empty()) {
        // A replay plays the game it recorded, in the frame it was recorded in, and nothing else;
        // --size only says how big the window (or headless frame) showing it is.
        for (const auto& clash :
             {std::make_pair(!script.empty(), "--script"), std::make_pair(autoplay, "--autoplay"),
              std::make_pair(!scene.empty(), "--scene"), std::make_pair(!mode.empty(), "--mode"),
              std::make_pair(dt > 0, "--dt")}) {
            // Only the first clash in the order of the list is reported.
            if (clash.first) {
                *error = std::string(clash.second) + " cannot be combined with --replay";
                return false;
            }
        }
    }
    // Without a window nothing else would ever end the run.
    if (headless && frames < 0 && script.empty() && replay.empty() && !help && !version) {
        *error = "--headless needs --frames N or --script FILE";
        return false;
    }
    return true;
}

// The words and limits here repeat by hand what the setters in parse() accept, so a new or changed
// flag has to be edited in both places.
std::string CommandLine::usage() {
    // Everything inside the raw string is returned as it stands, line breaks and spacing included,
    // so a source comment placed in it would show up in the help.
    return R"(Usage: mossbell [OPTIONS]

Plays Mossbell in a window, or runs it without one as a test harness.

Options:
  --headless          run without a window; print a JSON summary as the last line of stdout
  --frames N          stop after N frames (a window run then prints the summary too)
  --dt SECONDS        fixed frame time (default 1/60 headless; a window steps whole 1/60 s
                      frames that keep up with real time)
  --size WxH          frame size in pixels (default: a 450x800 window scaled to fit the
                      screen; 640x1136 headless)
  --scene NAME        start on the named screen instead of the first one
  --mode classic|versus  the game mode of a game started with --scene game (default
                      classic; versus builds the versus screen and HUD)
  --screenshot PATH   save the last frame as a PNG
  --script FILE       play timed touches and keys from FILE (format below)
  --autoplay          let the built-in player make moves
  --replay FILE       play a recorded classic game back: in a window with its own controls
                      (pause, 1x/2x/4x and quit buttons; Esc quits too), or headless to
                      its end, where the summary's "replay" tells whether the game ended as
                      recorded; it plays in a scratch data directory, in the frame it was
                      recorded in, shown scaled into a window (or --size) of any other size,
                      and a replay of other rules is refused
  --realtime          pace a headless run at wall-clock time, one frame per 1/60 s (or per
                      --dt), so that network answers arrive between frames as in play
  --data-dir DIR      where the save file and stored settings live
  --lang en|zh        override the device language
  --resources DIR     the game's assets (default: the build's Resources directory, or
                      Resources beside the executable)
  --store MODE        how the desktop store answers purchases (no real money is ever
                      charged): ask (default; the player confirms in an overlay), grant
                      or decline (answers at once, for tests and demos)
  --today YYYY-MM-DD  the local date the coin shop takes as today (its daily pack)
  --help              show this text and exit
  --version           print the version and exit

A headless run needs --frames, --script or --replay; with a script and no --frames it ends
after the frame of the script's last event.

Script format: one event per line, '#' starts a comment line, blank lines are skipped.
Frames count from 0; an event runs before the frame with its number. x and y are design
points (640x1136, origin bottom-left).
  <frame> down <id> <x> <y>      a finger touches the screen
  <frame> move <id> <x> <y>      it moves
  <frame> up <id> <x> <y>        it lifts
  <frame> back                   the Back key
  <frame> text <utf8...>         typed text (the rest of the line)
  <frame> key return|backspace   an editing key
  <frame> background             the app goes to the background
  <frame> foreground             it comes back
  <frame> screenshot <path>      save this frame as a PNG once it is drawn
  <frame> summary                print a summary line (as the last one) once this frame is done
  <frame> until <key> <value> [max-frames]
                                 wait, frame by frame, until the summary's <key> (a.b for the
                                 member b of a) holds <value> (text, number, true, false, null
                                 or compact JSON); later events come that
                                 many frames later; after max-frames (default 600) the run
                                 ends with the summary and exit status 4
  <frame> tap <node-name>        press and, a frame later, lift at the centre of the named,
                                 visible, touchable node (exit status 4 when there is none)
  <frame> quit                   end the game (this frame is not drawn)

Exit status: 0 done, 1 the game could not run (no display, start-up or a screenshot
failed, or another copy of the game runs on the data directory), 2 bad command line, script
or replay file (a damaged one, or one of other rules), 3 a replay played to its end did not
end as it recorded, 4 the screen did not come to what the script expected (an until ran
out, or a tap found no such node to press).
)";
}
