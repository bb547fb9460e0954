#pragma once
// The director owns the frame: the scene stack, the scheduler, the action manager, touch and
// key dispatch, the design resolution and the mapping from design points to frame pixels.
// Time only advances through step(dt); scene changes requested during a frame are applied at
// one fixed point of it (after the logic, before drawing), so a scene may pop itself from its
// own handler.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "bamboo/backend/Backend.h"
#include "bamboo/backend/Letterbox.h"
#include "bamboo/base/Geometry.h"
#include "bamboo/core/ActionManager.h"
#include "bamboo/core/Renderer.h"
#include "bamboo/core/Scheduler.h"
#include "bamboo/core/TouchDispatcher.h"

namespace bamboo {

class Scene;
class Application;

enum class ResolutionPolicy {
    EXACT_FIT,  // stretch each axis on its own
    NO_BORDER,  // scale by the larger ratio, crop the overflow
    SHOW_ALL,   // scale by the smaller ratio, letterbox
    // Scale by the width ratio and anchor at the bottom-left: the design width always fills
    // the frame and the visible height is frame height / scale. A layout that compresses or
    // stretches y by (frame height / design height) / (frame width / design width) then fills
    // the frame exactly at every aspect ratio.
    FIXED_WIDTH,
};

// Receives text input while an editable field is focused.
class TextInputDelegate {
public:
    virtual ~TextInputDelegate() = default;
    virtual void onTextInput(const std::string& utf8) {}
    virtual void onTextEditing(const std::string& composition) {}
    virtual void onTextKey(InputEvent::Type key) {}  // KeyReturn or KeyBackspace
};

class Director {
public:
    static Director* getInstance();
    // Null once destroyInstance() ran (nodes dying at exit must not recreate the director).
    static Director* getInstanceIfAlive();
    // Ends every scene, frees the textures and the director itself.
    static void destroyInstance();

    // The platform; not owned. Null runs without drawing or input (tests).
    void setBackend(Backend* backend);
    Backend* getBackend() const { return m_backend; }
    void setApplication(Application* app) { m_app = app; }
    Application* getApplication() const { return m_app; }

    // ---- geometry ----
    // Frame size in pixels: the played frame's when one is set, else the backend's, or the one
    // set for tests without a backend.
    Size getFrameSize() const;
    void setFrameSize(const Size& s) { m_frameSize = s; }
    // Plays the game in a frame of another size than the backend's (a game recorded on another
    // screen): everything lays out and draws in that frame, the picture is scaled into the
    // backend's frame (letterboxed when the aspects differ) and the backend's touches are mapped
    // back. Events queued with queueEvent speak the played frame's pixels. An empty size plays
    // in the backend's frame again.
    void setPlayedFrameSize(const Size& s);
    bool hasPlayedFrameSize() const { return m_playedFrame.width > 0 && m_playedFrame.height > 0; }
    // Where the played frame shows in the backend's frame, in the backend's pixels (all of it
    // without a played frame).
    PixelRect getShownFrameRect() const;
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    // The design resolution (what the game lays out in).
    Size getWinSize() const { return m_designSize; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    void setContentScaleFactor(float f) { m_contentScale = f; }
    float getContentScaleFactor() const { return m_contentScale; }
    // Design points per frame pixel factors and the centring offset, in pixels.
    float getViewScaleX() const;
    float getViewScaleY() const;
    Vec2 getViewportOffset() const;
    // Frame pixel (origin top-left) to design point and back.
    Vec2 convertToGL(const Vec2& pixel) const;
    Vec2 convertToUI(const Vec2& point) const;
    // A point of the design layout (the whole design resolution, origin bottom-left) to a frame
    // pixel, wherever the policy shows that layout: with FIXED_WIDTH the layout's height is
    // stretched to the visible height (see ResolutionPolicy), otherwise layout points are view
    // points. Scripted input speaks these.
    Vec2 convertDesignToUI(const Vec2& designPoint) const;

    void setAnimationInterval(double seconds) { m_animationInterval = seconds; }
    double getAnimationInterval() const { return m_animationInterval; }
    void setDisplayStats(bool on) { m_displayStats = on; }
    bool isDisplayStats() const { return m_displayStats; }
    void setClearColor(const Color4B& c) { m_clearColor = c; }

    // ---- scenes ----
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    // Pops the top scene; popping the last one ends the director.
    void popScene();
    void replaceScene(Scene* scene);
    void popToRootScene();
    // The scene on top once pending changes are applied... as of the last fixed point.
    Scene* getRunningScene() const;
    size_t getSceneCount() const { return m_scenes.size(); }

    // Paused: timers and actions stop, input and drawing go on.
    void pause() { m_paused = true; }
    void resume() { m_paused = false; }
    bool isPaused() const { return m_paused; }
    // Ends the game at the next fixed point.
    void end() { m_endRequested = true; }
    bool hasEnded() const { return m_ended; }
    // Between end() and the end itself (scenes leaving for good).
    bool isEnding() const { return m_endRequested && !m_ended; }

    // ---- the frame ----
    void step(float dt);
    // Whether step() rasterises frames (headless runs may skip it).
    void setDrawingEnabled(bool on) { m_drawing = on; }
    float getDeltaTime() const { return m_deltaTime; }
    uint64_t getTotalFrames() const { return m_frames; }
    // Sum of every dt stepped so far, paused or not.
    double getTotalTime() const { return m_totalTime; }
    int getDrawCalls() const { return m_renderer.lastDrawCalls(); }
    // A frame whose quads are those already on screen, on a device that still shows them, is not
    // rasterised again (on by default). Time, timers, input and frame counts never depend on it.
    void setRedrawSkipping(bool on) { m_redrawSkipping = on; }
    bool isRedrawSkipping() const { return m_redrawSkipping; }
    // Frames handed to the render device (the rest were skipped as unchanged or not drawn).
    uint64_t getFramesRasterised() const { return m_framesRasterised; }
    // Of those, the frames drawn only where they changed, over the frame before.
    uint64_t getFramesDrawnInPart() const { return m_framesDrawnInPart; }
    Renderer& getRenderer() { return m_renderer; }
    // With held presents on, a frame step() draws is shown only by presentHeldFrame(), so the
    // caller can show frames at an even pace however long each step took to draw.
    void setPresentHeld(bool on) { m_presentHeld = on; }
    // Shows the frame drawn since the last present, if any; true when there was one.
    bool presentHeldFrame();

    // ---- input ----
    // Queues an event for the next step (scripted input uses this).
    void queueEvent(const InputEvent& e);
    void setTextInputDelegate(TextInputDelegate* d);
    TextInputDelegate* getTextInputDelegate() const { return m_textDelegate; }

    // Runs fn on the main thread during the next step. Safe from any thread.
    void performInMainThread(std::function<void()> fn);
    // Called once per step, after input and before timers (services hook in here).
    void addFrameHook(void* owner, std::function<void()> fn);
    // From a frame hook: the dt this step's timers and actions run with, in place of the one
    // step() was given (a watched replay plays its recorded frame times).
    void setStepTime(float dt) { m_deltaTime = dt; }
    void removeFrameHook(void* owner);
    // Called once when destroyInstance() starts, while the scenes still live (services drop
    // work that would call back into them).
    void addShutdownHook(void* owner, std::function<void()> fn);

    Scheduler* getScheduler() { return &m_scheduler; }
    ActionManager* getActionManager() { return &m_actionManager; }
    TouchDispatcher* getTouchDispatcher() { return &m_touchDispatcher; }
    KeypadDispatcher* getKeypadDispatcher() { return &m_keypadDispatcher; }

private:
    Director();
    ~Director();
    struct SceneOp {
        enum Kind { Push, Pop, Replace, PopToRoot } kind;
        Scene* scene;
    };
    void dispatch(const InputEvent& e);
    // A backend event in the played frame's pixels; false for a touch that begins outside it.
    bool toPlayedFrame(InputEvent& e) const;
    Size backendFrameSize() const;
    void applySceneOps();
    void endAllScenes();
    void draw();

    Backend* m_backend = nullptr;
    Application* m_app = nullptr;
    Size m_frameSize{640, 1136};
    Size m_playedFrame{0, 0};
    Size m_designSize{640, 1136};
    ResolutionPolicy m_policy = ResolutionPolicy::NO_BORDER;
    float m_contentScale = 1;
    double m_animationInterval = 1.0 / 60;
    bool m_displayStats = false;
    Color4B m_clearColor{0, 0, 0, 255};

    std::vector<Scene*> m_scenes;
    std::vector<SceneOp> m_sceneOps;
    bool m_paused = false;
    bool m_endRequested = false;
    bool m_ended = false;
    bool m_drawing = true;
    bool m_redrawSkipping = true;
    bool m_presentHeld = false;
    bool m_presentPending = false;
    uint64_t m_framesRasterised = 0;
    uint64_t m_framesDrawnInPart = 0;
    Color4B m_shownClearColor{0, 0, 0, 0};
    float m_deltaTime = 0;
    uint64_t m_frames = 0;
    double m_totalTime = 0;

    Scheduler m_scheduler;
    ActionManager m_actionManager;
    TouchDispatcher m_touchDispatcher;
    KeypadDispatcher m_keypadDispatcher;
    Renderer m_renderer;
    TextInputDelegate* m_textDelegate = nullptr;

    std::vector<InputEvent> m_queued;
    std::mutex m_mainThreadMutex;
    std::vector<std::function<void()>> m_mainThreadTasks;
    std::vector<std::pair<void*, std::function<void()>>> m_frameHooks;
    std::vector<std::pair<void*, std::function<void()>>> m_shutdownHooks;
};

}  // namespace bamboo
