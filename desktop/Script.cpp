/*
 * Turns script text into a checked list of events. loadFile reads a regular file and passes its
 * text to parse, which cuts each line into words, skips blank lines and those whose first word
 * starts with '#', and gives the rest to parseLine. On a bad line parseLine sets a bare reason,
 * and parse puts the source and line number before it. Events gather in a local vector and move to
 * m_events only after the last line has passed, so a failed load leaves the script empty.
 */
#include "Script.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "App/NumberText.h"

namespace {
constexpr long long kMaxFrame = 1000000000LL;  // ~190 days at 60 fps; keeps sums far from overflow
// The messages in parseLine spell out this limit and kMaxFrame as digits, so a change here needs
// one there.
constexpr int kMaxTouchId = 1000;
// An `until` without its own limit: ten seconds at 60 frames a second.
constexpr long long kDefaultUntilFrames = 600;

// Words are separated by any white space (a stray \f, \v or \r included), the same for the
// word split and for the text after the words.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !isBlank(s[i])) ++i;
        // Trailing blanks leave i equal to start, so no empty word is stored; parse counts on that
        // when it reads words[0][0].
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// The text after the first `skip` words, with the separating blanks removed.
std::string restAfterWords(const std::string& line, int skip) {
    // With skip 2, "5 text  a  b " gives "a  b": the outer blanks go and the inner ones stay.
    size_t i = 0;
    for (int n = 0; n < skip; ++n) {
        while (i < line.size() && isBlank(line[i])) ++i;
        while (i < line.size() && !isBlank(line[i])) ++i;
    }
    while (i < line.size() && isBlank(line[i])) ++i;
    size_t end = line.size();
    while (end > i && isBlank(line[end - 1])) --end;
    return line.substr(i, end - i);
}

bool parseInteger(const std::string& w, long long lo, long long hi, long long* out) {
    if (!number_text::isDigits(w)) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    long long v = std::strtoll(w.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool parseCoordinate(const std::string& w, float* out) {
    if (!number_text::isDecimal(w)) return false;
    char* end = nullptr;
    float v = std::strtof(w.c_str(), &end);
    // A number too large for a float comes back as infinity, which isfinite turns away.
    if (*end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Parses the words of one non-blank, non-comment line into *e; false with the reason in *why.
bool parseLine(const std::string& line, const std::vector<std::string>& w, ScriptEvent* e, std::string* why) {
    if (!parseInteger(w[0], 0, kMaxFrame, &e->frame)) {
        *why = "'" + w[0] + "' is not a frame number (0 to 1000000000)";
        return false;
    }
    if (w.size() < 2) {
        *why = "missing the event after the frame number";
        return false;
    }
    const std::string& kind = w[1];
    // n counts the frame number and the event name as well, so 5 means an id, x and y after the
    // name.
    auto expectWords = [&](size_t n, const char* form) {
        if (w.size() == n) return true;
        *why = std::string("'") + kind + "' takes the form: <frame> " + form;
        return false;
    };

    if (kind == "down" || kind == "move" || kind == "up") {
        // *e may be left half filled when a later check fails; parse drops it then.
        e->kind = kind == "down" ? ScriptEvent::Down : kind == "move" ? ScriptEvent::Move : ScriptEvent::Up;
        if (!expectWords(5, (kind + " <id> <x> <y>").c_str())) return false;
        long long id = 0;
        if (!parseInteger(w[2], 0, kMaxTouchId, &id)) {
            *why = "'" + w[2] + "' is not a touch id (0 to 1000)";
            return false;
        }
        e->id = static_cast<int>(id);
        if (!parseCoordinate(w[3], &e->x) || !parseCoordinate(w[4], &e->y)) {
            *why = "'" + w[3] + " " + w[4] + "' is not a design point (two numbers)";
            return false;
        }
        return true;
    }
    if (kind == "back" || kind == "background" || kind == "foreground" || kind == "quit") {
        e->kind = kind == "back"         ? ScriptEvent::Back
                  : kind == "background" ? ScriptEvent::Background
                  : kind == "foreground" ? ScriptEvent::Foreground
                                         : ScriptEvent::Quit;
        return expectWords(2, kind.c_str());
    }
    if (kind == "summary") {
        e->kind = ScriptEvent::Summary;
        return expectWords(2, "summary");
    }
    if (kind == "key") {
        e->kind = ScriptEvent::Key;
        if (!expectWords(3, "key return|backspace")) return false;
        if (w[2] != "return" && w[2] != "backspace") {
            *why = "unknown key '" + w[2] + "' (return or backspace)";
            return false;
        }
        e->keyReturn = w[2] == "return";
        return true;
    }
    if (kind == "text" || kind == "screenshot") {
        e->kind = kind == "text" ? ScriptEvent::Text : ScriptEvent::Screenshot;
        // Taken from the raw line and not from w, so runs of blanks inside typed text or a path
        // survive.
        e->text = restAfterWords(line, 2);
        if (e->text.empty()) {
            *why = kind == "text" ? "'text' needs the text to type" : "'screenshot' needs a file path";
            return false;
        }
        return true;
    }
    if (kind == "until") {
        e->kind = ScriptEvent::Until;
        // The limit is optional, so two word counts are right: 4 words keep the default of 600
        // frames and a fifth replaces it. A value cannot contain a blank, since its second half
        // would be read as the limit.
        if (w.size() != 4 && w.size() != 5) {
            *why = "'until' takes the form: <frame> until <summary-key> <value> [max-frames]";
            return false;
        }
        e->text = w[2];
        e->value = w[3];
        e->maxFrames = kDefaultUntilFrames;
        if (w.size() == 5 && !parseInteger(w[4], 1, kMaxFrame, &e->maxFrames)) {
            *why = "'" + w[4] + "' is not a frame count (1 to 1000000000)";
            return false;
        }
        return true;
    }
    if (kind == "tap") {
        e->kind = ScriptEvent::Tap;
        if (!expectWords(3, "tap <node-name>")) return false;
        e->text = w[2];
        return true;
    }
    *why = "unknown event '" + kind +
           "' (down, move, up, back, text, key, background, foreground, screenshot, summary, until, tap, "
           "quit)";
    return false;
}
}  // namespace

bool Script::parse(const std::string& text, const std::string& source, std::string* error) {
    m_events.clear();
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Lines end at \n; the \r of a \r\n file stays in the line, where isBlank treats it as a
    // separator.
    while (std::getline(in, line)) {
        // Skipped lines count too, so the number in a message matches the file.
        ++number;
        const std::vector<std::string> words = splitWords(line);
        if (words.empty() || words[0][0] == '#') continue;
        ScriptEvent e;
        e.line = number;
        std::string why;
        if (!parseLine(line, words, &e, &why)) {
            *error = source + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        // Played in one pass, so an earlier frame after a later one could never run.
        if (!events.empty() && e.frame < events.back().frame) {
            *error = source + ":" + std::to_string(number) + ": frame " + std::to_string(e.frame) +
                     " comes after frame " + std::to_string(events.back().frame) +
                     " (frames must not go back)";
            return false;
        }
        // An equal frame passes the test above, so several events can share one and stay in file
        // order.
        events.push_back(std::move(e));
    }
    m_events = std::move(events);
    return true;
}

bool Script::loadFile(const std::string& path, std::string* error) {
    m_events.clear();
    struct stat st;
    std::ifstream f;
    // The stat test keeps directories and pipes out; opening a pipe with no writer would block.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) f.open(path, std::ios::binary);
    if (!f.is_open()) {
        *error = path + ": cannot read the script";
        return false;
    }
    std::ostringstream all;
    // An empty file sets failbit on the stream, but str() is still empty, and parse then succeeds
    // with no events.
    all << f.rdbuf();
    return parse(all.str(), path, error);
}

bool Script::hasScreenshots() const {
    for (const auto& e : m_events)
        if (e.kind == ScriptEvent::Screenshot) return true;
    return false;
}
