/*
 * Runs the game one step at a time: step() dispatches input, runs main-thread tasks and frame
 * hooks, advances timers and actions, applies queued scene changes, then draws and drains the
 * autorelease pool. Scene calls only queue operations, with a retain on any scene they carry, so
 * the stack changes in applySceneOps() and endAllScenes() alone. The view scale, offset and point
 * conversions all derive from the frame size, design size and policy, which keeps drawing and
 * touches in agreement. A single instance is made on first use, and destroyInstance() takes it
 * down in a fixed order.
 */
#include "bamboo/core/Director.h"

#include <algorithm>

#include "bamboo/base/FrameClock.h"
#include "bamboo/base/Log.h"
#include "bamboo/core/Application.h"
#include "bamboo/core/AutoreleasePool.h"
#include "bamboo/core/Scene.h"
#include "bamboo/core/SpriteFrameCache.h"
#include "bamboo/core/TextureCache.h"

namespace bamboo {

namespace {
Director* g_director = nullptr;
bool g_destroyed = false;

// What the devices below stamp their records with: the live director's frame and time.
FrameStamp directorStamp() {
    const Director* d = Director::getInstanceIfAlive();
    return d ? FrameStamp{d->getTotalFrames(), d->getTotalTime()} : FrameStamp{};
}
}  // namespace

Director* Director::getInstance() {
    if (!g_director) {
        g_director = new Director();
        g_destroyed = false;
        setFrameClock(&directorStamp);
    }
    return g_director;
}

Director* Director::getInstanceIfAlive() { return g_destroyed ? nullptr : g_director; }

void Director::destroyInstance() {
    if (!g_director) {
        // Objects made without a director (no frame ever ran) are still owed their release.
        AutoreleasePool::instance().drain();
        return;
    }
    // A hook may add another (a service created while shutting down), so drain until empty.
    while (!g_director->m_shutdownHooks.empty()) {
        // The list is moved out first, so a hook that adds another appends to the member and not
        // to the vector being walked; the outer loop then picks it up.
        auto hooks = std::move(g_director->m_shutdownHooks);
        g_director->m_shutdownHooks.clear();
        for (auto& h : hooks) h.second();
    }
    g_director->endAllScenes();
    // Actions can hold the last reference to nodes outside any scene; let them go while every
    // part of the director those nodes' destructors reach is still alive.
    g_director->m_actionManager.removeAllActions();
    AutoreleasePool::instance().drain();
    // Frames hold their textures; both must go while the render device still exists.
    SpriteFrameCache::destroyInstance();
    TextureCache::getInstance()->removeAllTextures();
    AutoreleasePool::instance().drain();
    delete g_director;
    g_director = nullptr;
    g_destroyed = true;
}

Director::Director() = default;
Director::~Director() = default;

void Director::setBackend(Backend* backend) {
    m_backend = backend;
    // A frame waiting to be presented was drawn on the previous backend, so the pending flag must
    // not carry over to the new one.
    m_presentPending = false;
}

Size Director::backendFrameSize() const { return m_backend ? m_backend->getFrameSize() : m_frameSize; }

Size Director::getFrameSize() const { return hasPlayedFrameSize() ? m_playedFrame : backendFrameSize(); }

void Director::setPlayedFrameSize(const Size& s) {
    m_playedFrame = s.width > 0 && s.height > 0 ? s : Size(0, 0);
    // What is on screen was drawn at the other scale.
    m_renderer.forgetSubmitted();
}

PixelRect Director::getShownFrameRect() const {
    const Size real = backendFrameSize();
    const int w = static_cast<int>(real.width), h = static_cast<int>(real.height);
    if (!hasPlayedFrameSize()) return PixelRect{0, 0, w, h};
    return letterbox(w, h, m_playedFrame.width, m_playedFrame.height);
}

bool Director::toPlayedFrame(InputEvent& e) const {
    const bool touch = e.type == InputEvent::TouchBegan || e.type == InputEvent::TouchMoved ||
                       e.type == InputEvent::TouchEnded || e.type == InputEvent::TouchCancelled;
    if (!touch || !hasPlayedFrameSize()) return true;
    const PixelRect shown = getShownFrameRect();
    if (shown.w <= 0 || shown.h <= 0) return false;
    float fx = 0, fy = 0;
    // As the window does round its letterbox: a press on the bars touches nothing, a drag that
    // leaves the picture goes on along its edge.
    const bool inside = windowToFrame(shown, e.x, e.y, fx, fy);
    if (!inside && e.type == InputEvent::TouchBegan) return false;
    // From pixels of the shown picture to pixels of the played frame: with 640 played pixels shown
    // across 320, an fx of 100 becomes 200.
    e.x = fx * m_playedFrame.width / static_cast<float>(shown.w);
    e.y = fy * m_playedFrame.height / static_cast<float>(shown.h);
    return true;
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0 || height <= 0) return;
    m_designSize = Size(width, height);
    m_policy = policy;
}

Size Director::getWinSizeInPixels() const {
    return Size(m_designSize.width * m_contentScale, m_designSize.height * m_contentScale);
}

// With a 640 x 1136 design in a 1280 x 1704 frame, sx is 2 and sy 1.5: NO_BORDER gives 2, SHOW_ALL
// 1.5, EXACT_FIT and FIXED_WIDTH 2.
float Director::getViewScaleX() const {
    Size f = getFrameSize();
    float sx = f.width / m_designSize.width, sy = f.height / m_designSize.height;
    switch (m_policy) {
        case ResolutionPolicy::EXACT_FIT: return sx;
        case ResolutionPolicy::NO_BORDER: return std::max(sx, sy);
        case ResolutionPolicy::SHOW_ALL: return std::min(sx, sy);
        case ResolutionPolicy::FIXED_WIDTH: return sx;
    }
    return sx;
}

// Differs from getViewScaleX() under EXACT_FIT alone; the other policies return one factor for
// both axes, so pictures keep their proportions.
float Director::getViewScaleY() const {
    Size f = getFrameSize();
    float sx = f.width / m_designSize.width, sy = f.height / m_designSize.height;
    switch (m_policy) {
        case ResolutionPolicy::EXACT_FIT: return sy;
        case ResolutionPolicy::NO_BORDER: return std::max(sx, sy);
        case ResolutionPolicy::SHOW_ALL: return std::min(sx, sy);
        case ResolutionPolicy::FIXED_WIDTH: return sx;
    }
    return sy;
}

Vec2 Director::getViewportOffset() const {
    if (m_policy == ResolutionPolicy::FIXED_WIDTH) return Vec2(0, 0);
    Size f = getFrameSize();
    // Negative where the policy crops, positive where it leaves bars. In a 1280 x 1704 frame, a
    // 640 x 1136 design at scale 2 gets y = (1704 - 2272) / 2 = -284; at SHOW_ALL's 1.5 it gets x
    // = (1280 - 960) / 2 = 160.
    return Vec2((f.width - m_designSize.width * getViewScaleX()) / 2,
                (f.height - m_designSize.height * getViewScaleY()) / 2);
}

Size Director::getVisibleSize() const {
    Size f = getFrameSize();
    if (m_policy == ResolutionPolicy::FIXED_WIDTH)
        return Size(m_designSize.width, f.height / getViewScaleY());
    // The minimum keeps letterbox bars out of the visible size. Cropped, the same 1704 pixel high
    // frame at scale 2 shows 852 of the 1136 points.
    return Size(std::min(m_designSize.width, f.width / getViewScaleX()),
                std::min(m_designSize.height, f.height / getViewScaleY()));
}

Vec2 Director::getVisibleOrigin() const {
    if (m_policy == ResolutionPolicy::FIXED_WIDTH) return Vec2(0, 0);
    Size v = getVisibleSize();
    return Vec2((m_designSize.width - v.width) / 2, (m_designSize.height - v.height) / 2);
}

// Frame pixels count y downward and design points upward, hence the flip by the frame height. With
// a -284 offset at scale 2, the frame's bottom edge at 1704 maps to y = 284 / 2 = 142, the visible
// origin.
Vec2 Director::convertToGL(const Vec2& pixel) const {
    Vec2 off = getViewportOffset();
    float fh = getFrameSize().height;
    return Vec2((pixel.x - off.x) / getViewScaleX(), (fh - pixel.y - off.y) / getViewScaleY());
}

Vec2 Director::convertToUI(const Vec2& p) const {
    Vec2 off = getViewportOffset();
    float fh = getFrameSize().height;
    return Vec2(off.x + p.x * getViewScaleX(), fh - (off.y + p.y * getViewScaleY()));
}

Vec2 Director::convertDesignToUI(const Vec2& p) const {
    Vec2 view = p;
    if (m_policy == ResolutionPolicy::FIXED_WIDTH && m_designSize.height > 0)
        view.y = p.y * getVisibleSize().height / m_designSize.height;
    return convertToUI(view);
}

// ---- scenes ----

void Director::runWithScene(Scene* scene) {
    // The queue counts too: a scene pushed earlier in this step reaches m_scenes only in
    // applySceneOps().
    if (!m_scenes.empty() || !m_sceneOps.empty()) {
        BBLOG("runWithScene: a scene is already running; replacing it");
        replaceScene(scene);
        return;
    }
    pushScene(scene);
}

void Director::pushScene(Scene* scene) {
    if (!scene) return;
    // Keeps the scene alive while it waits; the retain passes to the stack when the operation is
    // applied, or is dropped by endAllScenes().
    scene->retain();
    m_sceneOps.push_back({SceneOp::Push, scene});
}

void Director::popScene() { m_sceneOps.push_back({SceneOp::Pop, nullptr}); }

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    scene->retain();
    m_sceneOps.push_back({SceneOp::Replace, scene});
}

void Director::popToRootScene() { m_sceneOps.push_back({SceneOp::PopToRoot, nullptr}); }

Scene* Director::getRunningScene() const { return m_scenes.empty() ? nullptr : m_scenes.back(); }

void Director::applySceneOps() {
    // Ops queued by onEnter/onExit handlers while applying run in this same pass.
    for (size_t i = 0; i < m_sceneOps.size(); ++i) {
        // A copy, and an index instead of an iterator, because a handler that queues another
        // operation can reallocate m_sceneOps under the loop.
        SceneOp op = m_sceneOps[i];
        Scene* top = getRunningScene();
        switch (op.kind) {
            case SceneOp::Push:
                // The covered scene gets no cleanup() and keeps its place and its retain, so a
                // later Pop can enter it again.
                if (top) top->onExit();
                m_scenes.push_back(op.scene);  // keeps the retain taken when queued
                op.scene->onEnter();
                op.scene->onEnterTransitionDidFinish();
                break;
            case SceneOp::Replace:
                if (top) {
                    // Off the stack before its handlers run, so getRunningScene() no longer
                    // returns it there; the release comes last because it may destroy the scene.
                    m_scenes.pop_back();
                    top->onExit();
                    top->cleanup();
                    top->release();
                }
                m_scenes.push_back(op.scene);
                op.scene->onEnter();
                op.scene->onEnterTransitionDidFinish();
                break;
            case SceneOp::Pop:
                if (top) {
                    m_scenes.pop_back();
                    top->onExit();
                    top->cleanup();
                    top->release();
                }
                if (m_scenes.empty()) {
                    // step() checks this flag right after the operations are applied. A Pop on an
                    // already empty stack sets it as well.
                    m_endRequested = true;
                } else {
                    m_scenes.back()->onEnter();
                    m_scenes.back()->onEnterTransitionDidFinish();
                }
                break;
            case SceneOp::PopToRoot:
                while (m_scenes.size() > 1) {
                    Scene* s = m_scenes.back();
                    m_scenes.pop_back();
                    // Scenes below the top had their onExit() when they were covered, so only the
                    // former top gets one here.
                    if (s == top) s->onExit();
                    s->cleanup();
                    s->release();
                }
                // With only the root on the stack nothing was popped, and a scene that never left
                // must not be entered twice.
                if (!m_scenes.empty() && top != m_scenes.back()) {
                    m_scenes.back()->onEnter();
                    m_scenes.back()->onEnterTransitionDidFinish();
                }
                break;
        }
    }
    m_sceneOps.clear();
}

void Director::endAllScenes() {
    for (auto& op : m_sceneOps)
        if (op.scene) op.scene->release();
    m_sceneOps.clear();
    m_touchDispatcher.cancelAll();
    while (!m_scenes.empty()) {
        Scene* s = m_scenes.back();
        m_scenes.pop_back();
        if (s->isRunning()) s->onExit();
        s->cleanup();
        s->release();
    }
}

// ---- input ----

void Director::queueEvent(const InputEvent& e) { m_queued.push_back(e); }

void Director::setTextInputDelegate(TextInputDelegate* d) {
    m_textDelegate = d;
    if (m_backend) m_backend->setTextInputActive(d != nullptr);
}

void Director::dispatch(const InputEvent& e) {
    switch (e.type) {
        case InputEvent::TouchBegan: m_touchDispatcher.touchBegan(e.id, convertToGL({e.x, e.y})); break;
        case InputEvent::TouchMoved: m_touchDispatcher.touchMoved(e.id, convertToGL({e.x, e.y})); break;
        case InputEvent::TouchEnded: m_touchDispatcher.touchEnded(e.id, convertToGL({e.x, e.y})); break;
        case InputEvent::TouchCancelled:
            m_touchDispatcher.touchCancelled(e.id, convertToGL({e.x, e.y}));
            break;
        case InputEvent::KeyBack: m_keypadDispatcher.dispatchBack(); break;
        case InputEvent::KeyMenu: m_keypadDispatcher.dispatchMenu(); break;
        case InputEvent::KeyReturn:
        case InputEvent::KeyBackspace:
            if (m_textDelegate) m_textDelegate->onTextKey(e.type);
            break;
        case InputEvent::TextInput:
            if (m_textDelegate) m_textDelegate->onTextInput(e.text);
            break;
        case InputEvent::TextEditing:
            if (m_textDelegate) m_textDelegate->onTextEditing(e.text);
            break;
        case InputEvent::EnterBackground:
            if (m_app) m_app->applicationDidEnterBackground();
            break;
        case InputEvent::EnterForeground:
            if (m_app) m_app->applicationWillEnterForeground();
            break;
        case InputEvent::Quit:
            // Told once: a Quit that arrives when the end is already requested skips the callback.
            // end() only sets a flag, so the step still runs on up to the scene changes.
            if (m_app && !m_endRequested) m_app->applicationWillQuit();
            end();
            break;
    }
}

void Director::performInMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(m_mainThreadMutex);
    m_mainThreadTasks.push_back(std::move(fn));
}

void Director::addFrameHook(void* owner, std::function<void()> fn) {
    m_frameHooks.emplace_back(owner, std::move(fn));
}

void Director::addShutdownHook(void* owner, std::function<void()> fn) {
    m_shutdownHooks.emplace_back(owner, std::move(fn));
}

void Director::removeFrameHook(void* owner) {
    // Only emptied, not erased: step() may be walking this vector when a hook removes itself, and
    // it drops empty entries after its loop.
    for (auto& h : m_frameHooks)
        if (h.first == owner) h.second = nullptr;
}

// ---- the frame ----

void Director::draw() {
    Scene* scene = getRunningScene();
    RenderDevice* device = (m_backend && m_drawing) ? m_backend->renderDevice() : nullptr;
    Vec2 off = getViewportOffset();
    // A played frame of another size is drawn scaled into where it shows.
    const PixelRect shown = getShownFrameRect();
    const Size frame = getFrameSize();
    // Extra scale from the played frame to where it shows: 640 pixels shown across 320 give 0.5.
    // Offsets inside the played frame shrink by it too, while the shown rectangle is already in
    // backend pixels.
    const float kx = hasPlayedFrameSize() ? shown.w / frame.width : 1;
    const float ky = hasPlayedFrameSize() ? shown.h / frame.height : 1;
    m_renderer.setViewport(getViewScaleX() * kx, getViewScaleY() * ky, shown.x + off.x * kx, off.y * ky,
                           hasPlayedFrameSize() ? static_cast<float>(shown.y + shown.h) : frame.height);
    m_renderer.begin(device);
    if (scene) scene->visit(m_renderer, AffineTransform::identity(), 255, Color3B::white());
    m_renderer.end();
    if (!device) return;
    // The clear colour is never passed to the renderer, so a change of it has to be noticed here.
    const bool same = m_redrawSkipping && !m_renderer.frameChanged() && device->holdsLastFrame() &&
                      m_clearColor == m_shownClearColor;
    // The window keeps showing the frame presented last.
    if (same) return;
    // Where little changed, only that part is drawn again, over the frame still held.
    int x = 0, y = 0, w = 0, h = 0;
    const Size target = backendFrameSize();
    // The order matters: changedRect() fills in the rectangle that beginFrameRegion() then
    // receives, and the region is begun only when every other test passed. A refusal falls back to
    // a full beginFrame().
    const bool partial = m_redrawSkipping && device->holdsLastFrame() && m_clearColor == m_shownClearColor &&
                         m_renderer.changedRect(static_cast<int>(target.width),
                                                static_cast<int>(target.height), &x, &y, &w, &h) &&
                         device->beginFrameRegion(m_clearColor, x, y, w, h);
    if (partial)
        ++m_framesDrawnInPart;
    else
        device->beginFrame(m_clearColor);
    m_renderer.submit();
    device->endFrame();
    if (m_presentHeld)
        m_presentPending = true;
    else
        m_backend->present();
    m_shownClearColor = m_clearColor;
    ++m_framesRasterised;
}

bool Director::presentHeldFrame() {
    if (!m_presentPending) return false;
    m_presentPending = false;
    if (m_backend) m_backend->present();
    return true;
}

void Director::step(float dt) {
    if (m_ended) return;
    m_deltaTime = dt;
    m_totalTime += dt;

    std::vector<InputEvent> events;
    if (m_backend) m_backend->pollEvents(events);
    events.erase(
        std::remove_if(events.begin(), events.end(), [this](InputEvent& e) { return !toPlayedFrame(e); }),
        events.end());
    events.insert(events.end(), m_queued.begin(), m_queued.end());
    // Emptied before dispatch, so an event queued by a handler waits for the next step instead of
    // being wiped.
    m_queued.clear();
    for (const auto& e : events) dispatch(e);

    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_mainThreadMutex);
        // Swapped out under the lock and run without it: a task may call performInMainThread()
        // without deadlocking, and what it adds runs next step.
        tasks.swap(m_mainThreadTasks);
    }
    for (auto& t : tasks) t();
    for (size_t i = 0; i < m_frameHooks.size(); ++i)
        if (m_frameHooks[i].second) {
            // A copy, because the hook may remove itself or add others that move the vector while
            // it is running. Hooks added here run within this same loop.
            auto hook = m_frameHooks[i].second;
            hook();
        }
    m_frameHooks.erase(
        std::remove_if(m_frameHooks.begin(), m_frameHooks.end(), [](const auto& h) { return !h.second; }),
        m_frameHooks.end());
    if (m_deltaTime != dt) {
        // Replaces the dt already added with the hook's: given 0.016 and set to 0.033, the total
        // gains another 0.017.
        m_totalTime += m_deltaTime - dt;
        dt = m_deltaTime;
    }

    if (!m_paused) {
        m_scheduler.update(dt);
        m_actionManager.update(dt);
    }

    Scene* before = getRunningScene();
    applySceneOps();
    // Checked after the scene changes and before drawing, so the ending step draws nothing and
    // does not count in m_frames.
    if (m_endRequested) {
        endAllScenes();
        m_ended = true;
        AutoreleasePool::instance().drain();
        return;
    }
    // The first frame of a new scene shows which pictures it does without.
    const bool firstFrame = getRunningScene() != before && m_drawing;
    if (firstFrame) TextureCache::getInstance()->beginFirstFrame();
    draw();
    if (firstFrame) TextureCache::getInstance()->endFirstFrame();
    TextureCache::getInstance()->startPrefetches();
    // After drawing, so objects autoreleased during the step's logic stay alive until draw() is
    // done with them.
    AutoreleasePool::instance().drain();
    ++m_frames;
}

}  // namespace bamboo
