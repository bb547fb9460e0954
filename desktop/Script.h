#pragma once
// Timed input for the harness: a small text format, one event per line, e.g.
//   12 down 0 320 500
//   30 up 0 320 500
//   31 screenshot after-tap.png
//   40 until rank_waiting false 600
//   40 tap global_tab
// Frames count from 0; x and y are design points. See CommandLine::usage() for every kind.
#include <string>
#include <vector>

struct ScriptEvent {
    enum Kind {
        Down,
        Move,
        Up,
        Back,
        Text,
        Key,
        Background,
        Foreground,
        Screenshot,
        Quit,
        Summary,
        Until,
        Tap
    };
    long long frame = 0;
    Kind kind = Quit;
    int id = 0;               // touch id (down, move, up)
    float x = 0, y = 0;       // design points (down, move, up)
    std::string text;         // typed text, the screenshot path, the node to tap or the summary key
    std::string value;        // until: the value the summary key must hold
    long long maxFrames = 0;  // until: frames to wait before the run fails
    bool keyReturn = false;   // key: return (true) or backspace (false)
    int line = 0;             // line in the file, from 1
};

class Script {
public:
    // Parses the whole text; on the first bad line returns false with
    // "<source>:<line>: <reason>" in *error and keeps no events.
    bool parse(const std::string& text, const std::string& source, std::string* error);
    // Reads and parses a file; an unreadable file is an error too.
    bool loadFile(const std::string& path, std::string* error);

    // Events in file order (frames never go backwards).
    const std::vector<ScriptEvent>& events() const { return m_events; }
    // Frame of the last event; -1 when there is none.
    long long lastFrame() const { return m_events.empty() ? -1 : m_events.back().frame; }
    bool hasScreenshots() const;

private:
    std::vector<ScriptEvent> m_events;
};
