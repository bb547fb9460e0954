#include "Harness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "App/AppDelegate.h"
#include "App/CConstants.h"
#include "App/CHostBridge.h"
#include "App/SceneRegistry.h"
#include "Board/CAutoPlayer.h"
#include "Board/CGameLayer.h"
#include "DesktopHost.h"
#include "ProcessClock.h"
#include "Replay/CReplay.h"
#include "Replay/CReplayControls.h"
#include "Replay/CReplayPlayer.h"
#include "Replay/CReplayStore.h"
#include "Screens/CNewShopLayer.h"
#include "TapTarget.h"
#include "bamboo/backend/BackendFactory.h"
#include "bamboo/base/DeviceData.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Application.h"
#include "bamboo/core/Director.h"
#include "bamboo/core/FileUtils.h"
#include "bamboo/core/FontRegistry.h"
#include "bamboo/core/Scene.h"

namespace {
constexpr double kDefaultDt = 1.0 / 60;
// A window frame longer than this (a stall, a debugger) is played as this much, so the game's
// timers do not leap ahead.
constexpr double kMaxRealDt = 0.25;

void printError(const std::string& message) { std::fprintf(stderr, "mossbell: %s\n", message.c_str()); }
}  // namespace

Harness::Harness(const CommandLine& options) : m_options(options) {}

Harness::~Harness() { shutDown(); }

int Harness::run() {
    int status = 0;
    if (!prepare(&status) || !startGame(&status)) {
        shutDown();
        return status;
    }
    loop();
    writeFrameTimes();
    if (!m_options.screenshot.empty() && !saveScreenshot(m_options.screenshot)) m_screenshotFailed = true;
    // A window run with a frame count is a measurement too.
    if (m_options.headless || m_options.frames >= 0 || m_scriptFailed) printSummary();
    const bool replayDiffers = m_replayPlayer && m_replayPlayer->isDone() && !m_replayPlayer->matches();
    shutDown();
    if (m_screenshotFailed) return 1;
    if (m_scriptFailed) return m_scriptFailed;
    return replayDiffers ? 3 : 0;
}

bool Harness::prepare(int* status) {
    *status = 2;
    if (!m_options.script.empty()) {
        std::string error;
        if (!m_script.loadFile(m_options.script, &error)) {
            printError(error);
            return false;
        }
    }
    if (!m_options.scene.empty() && !SceneRegistry::has(m_options.scene)) {
        std::string known;
        for (const auto& n : SceneRegistry::names()) known += (known.empty() ? "" : ", ") + n;
        printError("unknown scene '" + m_options.scene + "'; known scenes: " + known);
        return false;
    }
    std::string resources = findResourcesDir(m_options.resources);
    if (resources.empty()) {
        if (!m_options.resources.empty()) {
            printError("--resources: '" + m_options.resources + "' is not a directory");
            return false;
        }
        // Screens without art still run; the summary's missing_frames shows what was lost.
        printError("no Resources directory found; running without assets");
    } else {
        bamboo::FileUtils::getInstance()->addSearchPath(resources);
        // A tree without its font list is said at the start, not at the first label.
        bamboo::FontRegistry::getInstance()->loadListIfNeeded();
        m_resources = resources;
    }
    if (!m_options.lang.empty()) bamboo::setDeviceLanguageOverride(m_options.lang);
    if (!m_options.dataDir.empty()) bamboo::FileUtils::getInstance()->setWritablePath(m_options.dataDir);
    if (!m_options.replay.empty() && !prepareReplay()) return false;
    // One game per data directory: a second copy would write its record over the first's.
    const std::string dataDir = bamboo::FileUtils::getInstance()->getWritablePath();
    std::string lockError;
    switch (m_dataLock.acquire(dataDir, &lockError)) {
        case DataDirLock::Result::Locked: break;
        case DataDirLock::Result::HeldElsewhere:
            printError("Mossbell is already running with the data directory '" + dataDir + "'");
            *status = 1;
            return false;
        case DataDirLock::Result::Failed:
            // The save fails in the same way and the player is told then.
            printError(lockError + "; running without the lock");
            break;
    }
    CConstants::loadSettingsFromEnvironment();
    CNewShopLayer::setToday(m_options.todayYear, m_options.todayMonth, m_options.todayDay);
    *status = 0;
    return true;
}

bool Harness::startGame(int* status) {
    *status = 1;
    bamboo::BackendOptions backendOptions;
    backendOptions.headless = m_options.headless;
    backendOptions.width = m_options.width;
    backendOptions.height = m_options.height;
    backendOptions.offscreenDrawing = !m_options.screenshot.empty() || m_script.hasScreenshots();
    // A window of any shape shows the game at its own aspect, with the grove round it.
    backendOptions.frameAspectW = AppDelegate::kDesignWidth;
    backendOptions.frameAspectH = AppDelegate::kDesignHeight;
    std::string error;
    m_backend = bamboo::createBackend(backendOptions, &error);
    if (!m_backend) {
        printError(error.empty() ? "the display could not be opened" : error);
        return false;
    }
    bamboo::Director::getInstance()->setBackend(m_backend.get());
    loadSurround();
    // The phone's host app is played by the desktop host; --store says how purchases end.
    DesktopStore::Mode storeMode = DesktopStore::Mode::ASK;
    DesktopStore::parseMode(m_options.store, &storeMode);
    m_host = std::make_unique<DesktopHost>(storeMode);
    CHostBridge::setHost(m_host.get());
    m_app = std::make_unique<AppDelegate>();
    m_app->setFirstSceneName(m_options.scene);
    // Screens that start a game set the mode; a game opened straight from here takes it
    // from the command line.
    CConstants::MODE = m_options.mode == "versus" ? 1 : 0;
    if (m_replayPlayer) {
        // The game plays in the frame it was recorded in, whatever the window's, and is shown
        // scaled into it.
        int w = 0, h = 0;
        CReplayPlayer::frameSizeOf(m_replayPlayer->replay(), &w, &h);
        bamboo::Director::getInstance()->setPlayedFrameSize(
            bamboo::Size(static_cast<float>(w), static_cast<float>(h)));
        std::string error;
        if (!m_replayPlayer->prepare(&error)) {
            printError(m_options.replay + ": " + error + "; not played");
            *status = 2;
            return false;
        }
    }
    if (!m_app->applicationDidFinishLaunching()) {
        printError("the game could not start");
        return false;
    }
    if (m_replayPlayer) addReplayControls();
    if (m_options.autoplay) {
        // The built-in player joins whichever game scene runs, once there is one.
        m_autoPlayer = std::make_unique<CAutoPlayer>(CAutoPlayer::intervalFromEnvironment());
        m_autoPlayer->attach();
    }
    *status = 0;
    return true;
}

bool Harness::prepareReplay() {
    std::string bytes, error;
    CReplay replay;
    if (!CReplayStore::readFile(m_options.replay, &bytes, &error) || !replay.decode(bytes, &error)) {
        printError(m_options.replay + ": " + error + "; not played");
        return false;
    }
    int w = 0, h = 0;
    if (!CReplayPlayer::frameSizeOf(replay, &w, &h)) {
        printError(m_options.replay + ": its frame size is not whole pixels; not played");
        return false;
    }
    char tmpl[] = "/tmp/mossbell-replay-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        printError("no scratch directory for the replay");
        return false;
    }
    // The replayed game saves, scores and ends like any other; none of it is the player's.
    m_replayDataDir = std::string(tmpl) + "/";
    bamboo::FileUtils::getInstance()->setWritablePath(m_replayDataDir);
    m_options.scene = "game";
    m_options.mode = "classic";
    // Headless, the frame is the recorded one unless --size asks for another; a window keeps
    // its own size.
    if (m_options.headless && (m_options.width <= 0 || m_options.height <= 0)) {
        m_options.width = w;
        m_options.height = h;
    }
    m_replayPlayer = std::make_unique<CReplayPlayer>(replay);
    return true;
}

void Harness::addReplayControls() {
    if (m_options.headless) return;
    // The game scene is queued to run; the controls go on top of it.
    CGameLayer* layer = CGameLayer::currentGameLayer();
    bamboo::Node* scene = layer ? layer->getParent() : nullptr;
    m_pReplayControls = scene ? CReplayControls::create(m_replayPlayer.get()) : nullptr;
    if (m_pReplayControls) scene->addChild(m_pReplayControls, CReplayControls::Z_CONTROLS);
}

double Harness::frameTime() const {
    if (m_options.dt > 0) return m_options.dt;
    return m_options.headless ? kDefaultDt : bamboo::Director::getInstance()->getAnimationInterval();
}

void Harness::loop() {
    bamboo::Director* director = bamboo::Director::getInstance();
    // Measurements (bench/) read when each frame ended, in the steady clock's seconds.
    m_frameTimesPath = std::getenv("MOSSBELL_FRAME_TIMES");
    using Clock = std::chrono::steady_clock;
    // A window always keeps wall-clock pace; a headless run only with --realtime.
    const bool realTime = !m_options.headless || m_options.realtime;
    // A window without --dt plays each frame for the wall time since the one before, in whole
    // frame intervals.
    const bool measureDt = realTime && m_options.dt <= 0;
    auto last = Clock::now();
    auto nextTick = last;
    // Wall time not yet stepped (negative when the steps ran ahead).
    double owed = 0;
    size_t nextEvent = 0;
    long long frame = 0;
    const bamboo::Scene* drawnScene = nullptr;
    director->setPresentHeld(realTime && !m_options.headless);

    while (!director->hasEnded()) {
        if (m_options.frames >= 0 && frame >= m_options.frames) {
            // The frames ran out before the screen came to what the script waits for.
            if (m_pUntil) untilHolds(-1);
            break;
        }
        if (m_options.frames < 0 && m_options.headless && !m_replayPlayer && !scriptPending(frame)) break;
        int summaries = 0;
        std::vector<std::string> shots = queueScriptEvents(frame, &nextEvent, &summaries);
        if (m_scriptFailed) break;

        double dt = frameTime();
        bool replayed = false;
        if (m_replayPlayer && !m_replayPlayer->isDone()) {
            float recorded = 0;
            replayed = m_replayPlayer->beforeStep(&recorded);
            if (replayed) dt = recorded;
            if (!replayed && m_options.headless) break;
            if (!replayed) {
                // The last board stays on show, under the verdict, until the viewer quits.
                director->pause();
                if (m_pReplayControls) m_pReplayControls->refresh();
            }
        }
        if (measureDt && !replayed) {
            auto now = Clock::now();
            if (frame > 0) {
                // Whole frame intervals that keep up with the clock: the game still follows
                // real time, and a recorded game's frame times stay a handful of values.
                const double tick = director->getAnimationInterval();
                owed = std::min(kMaxRealDt, owed + std::chrono::duration<double>(now - last).count());
                const double steps = std::max(1.0, std::floor(owed / tick + 0.5));
                dt = steps * tick;
                owed = std::max(-tick, owed - dt);
            }
            last = now;
        }
        auto stepStart = Clock::now();
        director->step(static_cast<float>(dt));
        m_stats.slowestStepMs =
            std::max(m_stats.slowestStepMs,
                     std::chrono::duration<double, std::milli>(Clock::now() - stepStart).count());
        if (director->hasEnded()) break;

        ++frame;
        m_stats.frames = frame;
        m_stats.elapsed += static_cast<float>(dt);
        bamboo::Scene* scene = director->getRunningScene();
        m_stats.scene = scene ? scene->getSceneName() : std::string();

        for (const auto& path : shots)
            if (!saveScreenshot(path)) m_screenshotFailed = true;
        // A new scene's first frame shows at once: it is waited for (a launch, a screen opened).
        if (scene != drawnScene) director->presentHeldFrame();
        if (realTime) {
            // Only the pace comes from the clock; game time still comes from dt alone.
            double pace = m_options.headless ? frameTime() : director->getAnimationInterval();
            if (replayed) pace /= m_replayPlayer->speed();
            nextTick += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pace));
            auto now = Clock::now();
            if (nextTick > now)
                std::this_thread::sleep_until(nextTick);
            else
                nextTick = now;
        }
        // Other frames show at their tick, not whenever their step happened to finish, so they
        // reach the screen evenly however long each took to draw (a step that overran its tick
        // shows at once).
        director->presentHeldFrame();
        if (m_frameTimesPath)
            m_frameTimes.push_back(std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
        if (scene != drawnScene) {
            // The scene's first frame has been drawn (and shown in a window).
            drawnScene = scene;
            m_stats.sceneWallMs = ProcessClock::millisecondsSinceStart();
        }
        for (int i = 0; i < summaries; ++i) printSummary();
    }
}

void Harness::writeFrameTimes() {
    if (!m_frameTimesPath || !*m_frameTimesPath) return;
    std::FILE* f = std::fopen(m_frameTimesPath, "w");
    if (!f) {
        printError(std::string("cannot write the frame times to '") + m_frameTimesPath + "'");
        return;
    }
    for (double t : m_frameTimes) std::fprintf(f, "%.6f\n", t);
    std::fclose(f);
}

Json::Value Harness::currentSummary() {
    Json::Value summary = Summary::collect(m_stats);
    if (m_replayPlayer) summary["replay"] = m_replayPlayer->summary();
    return summary;
}

void Harness::printSummary() {
    std::string line = Summary::toCompactJson(currentSummary());
    std::fflush(stderr);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool Harness::scriptPending(long long frame) const {
    return m_pUntil || m_tapReleasePending || frame <= m_script.lastFrame() + m_scriptShift;
}

bool Harness::untilHolds(long long frame) {
    const ScriptEvent& e = *m_pUntil;
    // Nothing is on screen before the first frame.
    Json::Value summary = m_stats.frames > 0 ? currentSummary() : Json::Value(Json::objectValue);
    if (m_stats.frames > 0 && Summary::memberHolds(summary, e.text, e.value)) {
        m_scriptShift = frame - e.frame;
        m_pUntil = nullptr;
        return true;
    }
    if (frame >= 0 && frame - m_untilSince < e.maxFrames) return false;
    printError(m_options.script + ":" + std::to_string(e.line) + ": after " +
               std::to_string(m_stats.frames - m_untilSince) + " frames '" + e.text + "' is " +
               Summary::memberText(summary, e.text) + ", not " + e.value);
    m_scriptFailed = 4;
    return false;
}

void Harness::queueTap(const ScriptEvent& e, long long frame) {
    bamboo::Director* director = bamboo::Director::getInstance();
    bamboo::Vec2 at;
    std::string why;
    if (!tap_target::find(director->getRunningScene(), e.text, &at, &why)) {
        printError(m_options.script + ":" + std::to_string(e.line) + ": cannot tap at frame " +
                   std::to_string(frame) + ": " + why);
        m_scriptFailed = 4;
        return;
    }
    // A finger's press: down now, up at the next frame, where it went down.
    m_tapPixel = director->convertDesignToUI(at);
    queueTapTouch(true);
    m_tapReleasePending = true;
}

void Harness::queueTapTouch(bool down) {
    bamboo::InputEvent in;
    in.type = down ? bamboo::InputEvent::TouchBegan : bamboo::InputEvent::TouchEnded;
    in.x = m_tapPixel.x;
    in.y = m_tapPixel.y;
    bamboo::Director::getInstance()->queueEvent(in);
}

std::vector<std::string> Harness::queueScriptEvents(long long frame, size_t* next, int* summaries) {
    bamboo::Director* director = bamboo::Director::getInstance();
    std::vector<std::string> shots;
    if (m_tapReleasePending) {
        queueTapTouch(false);
        m_tapReleasePending = false;
    }
    if (m_pUntil && !untilHolds(frame)) return shots;
    const auto& events = m_script.events();
    for (; *next < events.size() && events[*next].frame + m_scriptShift == frame; ++*next) {
        const ScriptEvent& e = events[*next];
        bamboo::InputEvent in;
        switch (e.kind) {
            case ScriptEvent::Down:
            case ScriptEvent::Move:
            case ScriptEvent::Up: {
                in.type = e.kind == ScriptEvent::Down   ? bamboo::InputEvent::TouchBegan
                          : e.kind == ScriptEvent::Move ? bamboo::InputEvent::TouchMoved
                                                        : bamboo::InputEvent::TouchEnded;
                in.id = e.id;
                // Scripts speak design points; the platform delivers frame pixels.
                bamboo::Vec2 pixel = director->convertDesignToUI(bamboo::Vec2(e.x, e.y));
                in.x = pixel.x;
                in.y = pixel.y;
                break;
            }
            case ScriptEvent::Back: in.type = bamboo::InputEvent::KeyBack; break;
            case ScriptEvent::Text:
                in.type = bamboo::InputEvent::TextInput;
                in.text = e.text;
                break;
            case ScriptEvent::Key:
                in.type = e.keyReturn ? bamboo::InputEvent::KeyReturn : bamboo::InputEvent::KeyBackspace;
                break;
            case ScriptEvent::Background: in.type = bamboo::InputEvent::EnterBackground; break;
            case ScriptEvent::Foreground: in.type = bamboo::InputEvent::EnterForeground; break;
            case ScriptEvent::Quit: in.type = bamboo::InputEvent::Quit; break;
            case ScriptEvent::Screenshot:
                // Taken once the frame is drawn.
                shots.push_back(e.text);
                continue;
            case ScriptEvent::Summary:
                // Printed once the frame is done, like the last one.
                ++*summaries;
                continue;
            case ScriptEvent::Until:
                m_pUntil = &e;
                m_untilSince = frame;
                if (untilHolds(frame)) continue;
                ++*next;
                return shots;
            case ScriptEvent::Tap:
                queueTap(e, frame);
                if (m_scriptFailed) return shots;
                continue;
        }
        director->queueEvent(in);
    }
    return shots;
}

bool Harness::saveScreenshot(const std::string& path) {
    bamboo::RenderDevice* device = m_backend ? m_backend->renderDevice() : nullptr;
    bamboo::Image image;
    if (!device || m_stats.frames == 0 || !device->readPixels(image)) {
        printError("no frame to save as '" + path + "'");
        return false;
    }
    if (!m_backend->savePng(image, path)) {
        printError("cannot write the screenshot '" + path + "'");
        return false;
    }
    return true;
}

void Harness::loadSurround() {
    if (m_backend->isHeadless() || m_resources.empty()) return;
    std::ifstream in(m_resources + "/window_scenery.png", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without it the surround is the plain clear colour; nothing else depends on it. The backend
    // decodes it only once a window shows some of it.
    int w = 0, h = 0;
    if (bytes.empty() || !m_backend->imageSize(bytes, &w, &h))
        BBLOG("no window scenery in %s; the window's surround stays plain", m_resources.c_str());
    else
        m_backend->setSurroundPicture(std::move(bytes));
}

void Harness::shutDown() {
    m_autoPlayer.reset();
    // The director frees textures through the backend, so it goes first.
    if (bamboo::Director::getInstanceIfAlive()) bamboo::Director::destroyInstance();
    CHostBridge::setHost(nullptr);
    m_host.reset();
    m_app.reset();
    m_backend.reset();
    m_pReplayControls = nullptr;
    m_replayPlayer.reset();
    if (!m_replayDataDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_replayDataDir, ignored);
        m_replayDataDir.clear();
    }
}
