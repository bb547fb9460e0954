#pragma once
// A harness script written as a player's steps: each waits on what the summary says rather
// than on a count of frames, and taps a button by its name. Frames count on from the frame
// where the last wait held, which is how the harness plays the lines after an `until`.
#include <string>

class ScriptSteps {
public:
    // The frames one wait may take before the run fails with status 4: ten seconds of game time,
    // far more than any screen here takes to come up, so only a screen that never comes fails.
    static constexpr int WAIT_FRAMES = 600;
    static constexpr int SLIDE_FRAMES = 30;

    // Later steps wait until the summary's `key` ("versus.state" for a member of a member)
    // holds `value`, written as the script writes it ("main_menu", 5, true, ["pause"]).
    ScriptSteps& until(const std::string& key, const std::string& value, int maxFrames = WAIT_FRAMES) {
        m_lines +=
            std::to_string(m_frame) + " until " + key + " " + value + " " + std::to_string(maxFrames) + "\n";
        return *this;
    }
    // Until the screen named `scene` runs with exactly `overlays` over it (a JSON array).
    ScriptSteps& on(const std::string& scene, const std::string& overlays = "[]") {
        return until("scene", scene).until("overlays", overlays);
    }
    // Like on(), and then the half second an overlay takes to slide in: a button is pressed
    // once it stands still, or the finger lifts somewhere else than it went down.
    ScriptSteps& settled(const std::string& scene, const std::string& overlays) {
        return on(scene, overlays).wait(SLIDE_FRAMES);
    }
    // A press on the named button: down now, up a frame later; the next step comes after that.
    ScriptSteps& tap(const std::string& name) { return line("tap " + name, 2); }
    // Any other script line ("back", "summary", "screenshot a.png", "down 0 320 568"); the next
    // step comes `after` frames later.
    ScriptSteps& line(const std::string& text, int after = 1) {
        m_lines += std::to_string(m_frame) + " " + text + "\n";
        m_frame += after;
        return *this;
    }
    // Frames that pass before the next step, where the time itself is what is tested.
    ScriptSteps& wait(int frames) {
        m_frame += frames;
        return *this;
    }
    // The frame the next step is written at (relative to the last wait's).
    int frame() const { return m_frame; }
    const std::string& str() const { return m_lines; }

private:
    std::string m_lines;
    int m_frame = 0;
};
