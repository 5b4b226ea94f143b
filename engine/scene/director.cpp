/*
 * Drives the program one frame at a time and manages the hand-over between scenes. Scene changes,
 * posted functions and the request to end are only noted when made; step() carries them out at
 * fixed points, so a scheduler callback that asks for a new scene finishes before the old one
 * exits. Scenes and the view are kept alive by manual retain and release, one count for each
 * member pointer. The list of posted functions is the only state behind a lock.
 */
#include "engine/scene/director.h"

#include <algorithm>
#include <cmath>

#include "engine/action/action_manager.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/event/event_dispatcher.h"
#include "engine/event/input.h"
#include "engine/render/renderer.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scene.h"
#include "engine/scene/scheduler.h"
#include "engine/scene/transition.h"

namespace engine {
namespace {
constexpr float kDesignWidth = 1363;
constexpr float kDesignHeight = 768;
}  // namespace

Director* Director::getInstance() {
    // Never destroyed: nodes alive at exit still reach the scheduler in their destructors.
    static Director* instance = new Director();
    return instance;
}

Director::Director()
    : _scheduler(new Scheduler()),
      _actionManager(new ActionManager()),
      _eventDispatcher(new EventDispatcher()),
      _renderer(Renderer::getInstance()) {}

Director::~Director() = default;

// ---- the frame

void Director::step(float dt) {
    if (!(dt >= 0)) dt = 0;  // negative and NaN deltas run a frame of no time
    Clock::advance(dt);
    _deltaTime = dt;

    Input::deliverQueued();
    runPosts();

    // Checked after input and posts, so end() called from one of them takes effect in this same
    // step, while end() called from the scheduler or an action waits for the next.
    if (_endRequested) purgeDirector();
    if (!_ended && !_animationStopped) {
        if (!_paused) {
            _scheduler->update(dt);
            // The time scale is read after the scheduler ran, so a change made by a scheduled
            // callback already applies here: dt 0.016 at scale 2 gives the actions 0.032.
            _actionManager->update(dt * _scheduler->getTimeScale());
        }
        // Comes before drawing, so a scene requested earlier in this step is entered and drawn in
        // it; the old scene is not drawn again unless a transition does so.
        if (_nextScene) setNextScene();
        if (_glContextAttached || _renderer->isRecording()) drawScene();
        ++_totalFrames;
    }
    AutoreleasePool::getInstance()->clear();
}

void Director::drawScene() {
    runVisitHooks(VisitStage::BeforeVisit);
    // With no running scene the hooks and the renderer still run, so the screen can be cleared and
    // commands queued elsewhere are drawn.
    if (_runningScene) _runningScene->visit(_renderer, Mat4::IDENTITY, 0);
    runVisitHooks(VisitStage::AfterVisit);
    _renderer->render();
    runVisitHooks(VisitStage::AfterRender);
}

void Director::runPosts() {
    std::vector<std::function<void()>> posts;
    {
        std::lock_guard<std::mutex> lock(_postMutex);
        // Swapping the list out lets the functions run without the lock. One that posts again does
        // not deadlock, and its new function waits for the next step.
        posts.swap(_posts);
    }
    for (auto& f : posts)
        if (f) f();
}

void Director::runOnMainThread(std::function<void()> func) {
    std::lock_guard<std::mutex> lock(_postMutex);
    _posts.push_back(std::move(func));
}

void Director::runVisitHooks(VisitStage stage) {
    // A hook added during this pass first runs in a later one, and a hook removed by an earlier
    // hook still runs this time.
    std::vector<Hook> hooks = _visitHooks;  // hooks may remove themselves
    for (auto& h : hooks)
        if (h.stage == stage && h.func) h.func(_renderer);
}

int Director::addVisitHook(VisitStage stage, VisitHook hook) {
    // Visit hooks and purge handlers draw ids from one counter that starts at 1, so an id is
    // unique across both lists.
    int id = _nextHandlerId++;
    _visitHooks.push_back({id, stage, std::move(hook)});
    return id;
}

void Director::removeVisitHook(int id) {
    _visitHooks.erase(std::remove_if(_visitHooks.begin(), _visitHooks.end(), [id](const Hook& h) { return h.id == id; }),
                      _visitHooks.end());
}

// ---- scenes

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        logf(LogLevel::Error, "engine", "Director::runWithScene: null scene");
        return;
    }
    if (_runningScene) {
        logf(LogLevel::Warn, "engine", "Director::runWithScene: a scene runs already; replacing it");
    }
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        logf(LogLevel::Error, "engine", "Director::replaceScene: null scene");
        return;
    }
    // Asking twice for the same pending scene must not retain it twice, since setNextScene gives
    // up only one count.
    if (scene == _nextScene) return;
    scene->retain();
    // A scene replaced while still pending was never entered, so it is released without any exit
    // or cleanup call.
    if (_nextScene) _nextScene->release();
    _nextScene = scene;
    _sendCleanupToScene = true;
}

void Director::replaceSceneWithFade(Scene* scene, float duration, const Color3B& color) {
    if (!scene) {
        logf(LogLevel::Error, "engine", "Director::replaceSceneWithFade: null scene");
        return;
    }
    // Without a running scene there is nothing to fade from, and without a positive duration no
    // time to fade in.
    if (!_runningScene || duration <= 0) {
        replaceScene(scene);
        return;
    }
    TransitionFade* fade = TransitionFade::create(duration, scene, color);
    replaceScene(fade ? static_cast<Scene*>(fade) : scene);
}

// Needs a pending scene. The local references keep both scenes alive through the callbacks below.
// When a plain scene gives way to a transition, neither branch runs, so the old scene gets no exit
// or cleanup call here.
void Director::setNextScene() {
    RefPtr<Scene> next(_nextScene);
    _nextScene->release();
    _nextScene = nullptr;
    RefPtr<Scene> old(_runningScene);

    auto* runningTransition = dynamic_cast<TransitionScene*>(old.get());
    bool nextIsTransition = dynamic_cast<TransitionScene*>(next.get()) != nullptr;
    // A transition has entered its incoming scene already; anything else enters fresh.
    bool adopt = runningTransition && runningTransition->getInScene() == next.get();

    if (runningTransition && !adopt && nextIsTransition) {
        // One transition cut short by another ends as if it had finished: its incoming scene
        // (entered already) stands, and the new transition leaves from it.
        runningTransition->getInScene()->setVisible(true);
        old->onExitTransitionDidStart();
        old->onExit();
        if (_sendCleanupToScene) old->cleanup();
    } else if (old && !nextIsTransition) {
        old->onExitTransitionDidStart();
        old->onExit();
        if (_sendCleanupToScene) old->cleanup();
        // A plain scene cuts the transition short. The transition's incoming scene has already
        // entered but will not become the running one, so it must be exited and cleaned up too.
        if (runningTransition && !adopt) {
            Scene* orphan = runningTransition->getInScene();
            orphan->onExitTransitionDidStart();
            orphan->onExit();
            orphan->cleanup();
        }
    }
    if (_runningScene) _runningScene->release();
    _runningScene = next.get();
    _runningScene->retain();
    if (!adopt) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

void Director::purgeDirector() {
    _endRequested = false;
    if (_nextScene) {
        _nextScene->release();
        _nextScene = nullptr;
    }
    if (_runningScene) {
        Scene* s = _runningScene;
        s->onExitTransitionDidStart();
        s->onExit();
        s->cleanup();
        // Cleared before the release, so code run by the scene's destruction does not find it
        // through getRunningScene().
        _runningScene = nullptr;
        s->release();
    }
    // Runs after the scene is released, when the caches may hold resources that it no longer uses.
    purgeCachedData();
    _ended = true;
}

void Director::end() { _endRequested = true; }

void Director::reset() {
    purgeDirector();
    // Must follow purgeDirector, which sets this flag; left true, it would keep later steps from
    // running a frame.
    _ended = false;
    _paused = false;
    _animationStopped = false;
    std::lock_guard<std::mutex> lock(_postMutex);
    // Functions still waiting are dropped without being run. The view, hooks, purge handlers and
    // frame count survive a reset.
    _posts.clear();
}

// ---- the view

GLView* Director::view() const {
    // Created lazily from a const method, so even a size query such as getWinSize() makes the
    // default view when none was set.
    if (!_view) {
        _view = GLView::create("kqplay");
        _view->retain();
        _view->setFrameSize(kDesignWidth, kDesignHeight);
        _view->setDesignResolutionSize(kDesignWidth, kDesignHeight, ResolutionPolicy::NO_BORDER);
    }
    return _view;
}

void Director::setOpenGLView(GLView* v) {
    // Setting the current view again changes no counts. Null drops the view, and the next query
    // then creates a default one.
    if (v == _view) return;
    if (v) v->retain();
    if (_view) _view->release();
    _view = v;
}

GLView* Director::getOpenGLView() { return view(); }

Size Director::getWinSize() const { return view()->getDesignResolutionSize(); }

Size Director::getWinSizeInPixels() const { return view()->getFrameSize(); }

// Every projection draws design units orthographically, so the interface is the design
// flipped upside down.
Vec2 Director::convertToUI(const Vec2& glPoint) const { return Vec2(glPoint.x, getWinSize().height - glPoint.y); }

// The same flip as convertToUI, so applying both returns the starting point: at design height 768,
// y 100 becomes 668 and then 100 again.
Vec2 Director::convertToGL(const Vec2& uiPoint) const { return Vec2(uiPoint.x, getWinSize().height - uiPoint.y); }

Size Director::getVisibleSize() const { return view()->getVisibleSize(); }

Vec2 Director::getVisibleOrigin() const { return view()->getVisibleOrigin(); }

Mat4 Director::getProjectionMatrix() const {
    Size s = getWinSize();
    // Puts the origin at the bottom left with y up, and leaves room for z offsets up to 1024
    // either way.
    return Mat4::orthographic(0, s.width, 0, s.height, -1024, 1024);
}

// ---- the loop

void Director::pause() { _paused = true; }
void Director::resume() { _paused = false; }
void Director::stopAnimation() { _animationStopped = true; }
void Director::startAnimation() { _animationStopped = false; }

void Director::purgeCachedData() {
    // Runs over a copy, so a handler may add or remove handlers without disturbing the loop.
    std::vector<Handler> handlers = _purgeHandlers;
    for (auto& h : handlers)
        if (h.func) h.func();
}

int Director::addPurgeHandler(std::function<void()> handler) {
    int id = _nextHandlerId++;
    _purgeHandlers.push_back({id, std::move(handler)});
    return id;
}

void Director::removePurgeHandler(int id) {
    // An id that is not in the list leaves it unchanged.
    _purgeHandlers.erase(std::remove_if(_purgeHandlers.begin(), _purgeHandlers.end(),
                                        [id](const Handler& h) { return h.id == id; }),
                         _purgeHandlers.end());
}

}  // namespace engine
