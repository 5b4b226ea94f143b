#pragma once
// The director: the running scene, the view and the frame. step(dt) runs one frame:
//   1. advance the clock by dt;
//   2. deliver queued input (touches, keys), then the functions posted with runOnMainThread;
//   3. run the scheduler (updates by priority, then timers), then the action manager;
//   4. apply a pending scene replacement (or the transition's hand-over);
//   5. visit and render when a GL context is attached or the renderer records;
//   6. drain the auto-release pool.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/math/color.h"
#include "engine/math/geometry.h"
#include "engine/math/transform.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class GLContext;
class GLView;
class Image;
class Node;
class Renderer;
class Scene;
class Scheduler;

class Director {
public:
    // How design units are projected; both are drawn with the orthographic design
    // projection here (no 3D node asks for depth).
    enum class Projection { _2D, _3D };
    // When a visit hook runs within step's drawing phase.
    enum class VisitStage {
        BeforeVisit,  // before the running scene is visited (bind the screen, clear)
        AfterVisit,   // after the scene queued its commands, before they run
        AfterRender,  // after the commands ran (captures)
    };
    using VisitHook = std::function<void(Renderer*)>;

    static Director* getInstance();

    void step(float dt);
    // Frames run by step so far (counted at the end of each frame).
    unsigned getTotalFrames() const { return _totalFrames; }
    float getDeltaTime() const { return _deltaTime; }

    Scene* getRunningScene() const { return _runningScene; }
    // The scene becomes the running one in the next step (after the scheduler).
    void runWithScene(Scene* scene);
    // The running scene exits and is cleaned up in the next step; scene enters.
    void replaceScene(Scene* scene);
    // Fades the running scene to color over half of duration, then scene in from it.
    void replaceSceneWithFade(Scene* scene, float duration, const Color3B& color);
    // The scene that waits to run (null when none).
    Scene* getNextScene() const { return _nextScene; }
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }

    // The view; a default one (frame and design 1363 x 768, no border) is made on first use.
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView();
    // Whether a view was set or made (getOpenGLView makes the default one).
    bool hasOpenGLView() const { return _view != nullptr; }
    void setProjection(Projection projection) { _projection = projection; }
    Projection getProjection() const { return _projection; }
    // The frame statistics display: only a switch, nothing is drawn for it.
    void setDisplayStats(bool display) { _displayStats = display; }
    bool isDisplayStats() const { return _displayStats; }
    // The design size.
    Size getWinSize() const;
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Rect getVisibleRect() const { return Rect(getVisibleOrigin(), getVisibleSize()); }
    // The projection of design units onto the viewport (orthographic).
    Mat4 getProjectionMatrix() const;
    // Interface coordinates: design units with y down from the top of the design (where the
    // platform's touches live). A world point and back, z = 0.
    Vec2 convertToUI(const Vec2& glPoint) const;
    Vec2 convertToGL(const Vec2& uiPoint) const;
    float getContentScaleFactor() const { return 1.0f; }

    // The interval the host would call step at.
    void setAnimationInterval(double seconds) { _animationInterval = seconds; }
    double getAnimationInterval() const { return _animationInterval; }
    // Paused: the scheduler and the actions stand still; input, posts and drawing go on.
    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    // Stopped: a step only advances the clock, delivers input and posts and drains the pool.
    void stopAnimation();
    void startAnimation();
    bool isAnimationStopped() const { return _animationStopped; }
    // Runs every purge handler (caches register theirs).
    void purgeCachedData();
    int addPurgeHandler(std::function<void()> handler);
    void removePurgeHandler(int id);
    // Ends the director at the next step: the running scene exits and is cleaned up,
    // and later steps run no frame.
    void end();
    bool isEnded() const { return _ended; }

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }

    // Thread-safe: func runs on the main thread at the start of the next step.
    void runOnMainThread(std::function<void()> func);

    // The rendering back-end says whether a GL context is attached; without one (and
    // without recording) the scene is not visited.
    void setGLContextAttached(bool attached) { _glContextAttached = attached; }
    bool isGLContextAttached() const { return _glContextAttached; }
    // Attaches a headless GL context (retained; null detaches): each step then clears the
    // screen framebuffer, sets the view's viewport and the design projection, and renders
    // the scene into it. The screen follows the view's frame size.
    void setGLContext(GLContext* context);
    GLContext* getGLContext() const { return _glContext; }
    // A new image of the screen (the first row at the top); the caller releases it. Null
    // without a context.
    Image* newScreenImage();
    int addVisitHook(VisitStage stage, VisitHook hook);
    void removeVisitHook(int id);
    // Visits the running scene and renders now (outside step; captures use it).
    void drawScene();

    // Frees the running scene and every pending item (tests and shutdown).
    void reset();

private:
    Director();
    ~Director();
    void setNextScene();
    void runPosts();
    void purgeDirector();
    void runVisitHooks(VisitStage stage);
    GLView* view() const;

    Scheduler* _scheduler;
    ActionManager* _actionManager;
    EventDispatcher* _eventDispatcher;
    Renderer* _renderer;
    mutable GLView* _view = nullptr;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;

    unsigned _totalFrames = 0;
    float _deltaTime = 0;
    double _animationInterval = 1.0 / 60;
    Projection _projection = Projection::_3D;
    bool _displayStats = true;
    bool _paused = false;
    bool _animationStopped = false;
    bool _endRequested = false;
    bool _ended = false;
    bool _glContextAttached = false;
    GLContext* _glContext = nullptr;
    int _screenHooks[2] = {0, 0};

    std::mutex _postMutex;
    std::vector<std::function<void()>> _posts;

    struct Handler {
        int id;
        std::function<void()> func;
    };
    std::vector<Handler> _purgeHandlers;
    struct Hook {
        int id;
        VisitStage stage;
        VisitHook func;
    };
    std::vector<Hook> _visitHooks;
    int _nextHandlerId = 1;
};

}  // namespace engine
