#pragma once
// Runs the game for the desktop executable: in a window at real time, or headless at a fixed
// frame time with scripted input, screenshots and a JSON summary.
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "DataDirLock.h"
#include "Script.h"
#include "Summary.h"
#include "bamboo/base/Geometry.h"

namespace bamboo {
class Backend;
}
class AppDelegate;
class CAutoPlayer;
class CReplayControls;
class CReplayPlayer;
class DesktopHost;

class Harness {
public:
    explicit Harness(const CommandLine& options);
    ~Harness();

    // Runs to the end and returns the exit status: 0 done, 1 the game could not run or a
    // screenshot failed, 2 a bad scene name, script or resources directory, 4 the screen did
    // not come to what the script expected (an `until` ran out, a `tap` found nothing to press).
    int run();

    // The directory the game's assets are read from: --resources, else Resources beside the
    // executable, else the build's Resources directory. Empty when none exists.
    static std::string findResourcesDir(const std::string& requested);

private:
    // Checks everything that can be wrong before a frame runs; false with the status in *status.
    bool prepare(int* status);
    bool startGame(int* status);
    void loop();
    // Hands the script's input for `frame` to the director; returns the screenshot paths to
    // save once that frame is drawn, and in *summaries how many summary lines to print then.
    // While an `until` waits, no later event is handed on.
    std::vector<std::string> queueScriptEvents(long long frame, size_t* next, int* summaries);
    // Whether the waiting `until` holds at the start of `frame`; ends the run once it ran out.
    bool untilHolds(long long frame);
    // Presses the node a `tap` names, or ends the run saying why it cannot.
    void queueTap(const ScriptEvent& e, long long frame);
    // The tap's finger going down (or lifting) at its point.
    void queueTapTouch(bool down);
    // Whether the script still has input for this frame or a later one.
    bool scriptPending(long long frame) const;
    Json::Value currentSummary();
    void printSummary();
    // With MOSSBELL_FRAME_TIMES set, when each frame ended (steady clock, seconds), one a line.
    void writeFrameTimes();
    bool saveScreenshot(const std::string& path);
    double frameTime() const;
    // Gives a window the grove picture to show round the game's frame.
    void loadSurround();
    // --replay: reads the file and plays in a scratch data directory, in the recorded frame.
    bool prepareReplay();
    // Builds the replay's controls over the game scene (a window only).
    void addReplayControls();
    void shutDown();

    CommandLine m_options;
    Script m_script;
    std::unique_ptr<bamboo::Backend> m_backend;
    std::unique_ptr<AppDelegate> m_app;
    std::unique_ptr<CAutoPlayer> m_autoPlayer;  // with --autoplay
    std::unique_ptr<DesktopHost> m_host;
    std::unique_ptr<CReplayPlayer> m_replayPlayer;  // with --replay
    CReplayControls* m_pReplayControls = nullptr;   // owned by the game scene
    std::string m_replayDataDir;
    DataDirLock m_dataLock;
    RunStats m_stats;
    std::string m_resources;
    bool m_screenshotFailed = false;
    // Run frames minus script frames: each `until` delays the events after it by its wait.
    long long m_scriptShift = 0;
    const ScriptEvent* m_pUntil = nullptr;  // the `until` being waited on
    long long m_untilSince = 0;             // the frame it started waiting
    bool m_tapReleasePending = false;       // a `tap`'s finger lifts at the next frame
    bamboo::Vec2 m_tapPixel;
    int m_scriptFailed = 0;  // 4 once the script's expectation failed
    const char* m_frameTimesPath = nullptr;
    std::vector<double> m_frameTimes;
};
