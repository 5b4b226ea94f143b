/*
 * Carries a scene change from request to finished scene in two fades. The static half checks the
 * request, sets the shared s_isLoading flag and puts a Loading layer on screen. From there the
 * layer drives itself: the end of the fade-in leads to startWork, doWork and
 * loadNextSceneResource, and completion events, the watchdog or a direct call lead to
 * buildAndShowNextScene. showNextScene clears the flag and turns the back key on again, so each
 * accepted change has to reach it.
 */
#include "app/loading/loading.h"

#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/common/kq_back_key.h"
#include "app/host/kq_utils_host.h"
#include "app/loading/loading_links.h"
#include "app/sound/kq_audio.h"
#include "app/state/game_save_data.h"
#include "engine/action/action.h"
#include "engine/base/log.h"
#include "engine/event/event.h"
#include "engine/event/event_dispatcher.h"
#include "engine/event/event_listener.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/transition.h"
#include "engine/skeleton/skeleton_animation.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"
#include "toolkit/utils/kq_utils_capture.h"

namespace {

const engine::Color3B kFadeColor(0, 0, 0);

// The layout type of each scene that has one of its own.
struct LoadingTypeRow {
    GameNumber number;
    int type;
};
// A number without a row gets LOADING_TYPE_NONE. Home, 20, has no row on purpose of init, which
// picks its layout from the game just left.
const LoadingTypeRow kLoadingTypes[] = {
    {1, LOADING_TYPE_1},  {2, LOADING_TYPE_1},  {3, LOADING_TYPE_1},      {16, LOADING_TYPE_1},
    {5, LOADING_TYPE_2},  {7, LOADING_TYPE_2},  {8, LOADING_TYPE_2},      {9, LOADING_TYPE_2},
    {10, LOADING_TYPE_3}, {11, LOADING_TYPE_3}, {4, LOADING_TYPE_BLACK}, {6, LOADING_TYPE_BLACK},
};

engine::EventDispatcher* dispatcher() { return engine::Director::getInstance()->getEventDispatcher(); }

// The first node of that name below root, parents before children.
engine::Node* findNamed(engine::Node* root, const std::string& name) {
    // The search is depth first: a match deep inside the first child wins over a later sibling.
    // Root itself is not tested and must not be null.
    for (engine::Node* child : root->getChildren()) {
        if (child->getName() == name) return child;
        if (engine::Node* found = findNamed(child, name)) return found;
    }
    return nullptr;
}

int preloadTaskCount() {
    auto link = LoadingLinks::get().preloadTaskCount;
    return link ? link() : 0;
}

}  // namespace

const char* const Loading::kStartNotification = "AsyncPreloadStartNotification";
const char* const Loading::kCompleteNotification = "AsyncPreloadCompleteNotification";
int Loading::s_loadingType = 2;
bool Loading::s_isLoading = false;

// ---- the scene switch ----

namespace {

// A transition other than the fade from a loading screen onto its scene: that one starts
// only once the change is over (back key on again), and a new change may cut it short.
bool isBlockingTransition(engine::Scene* scene) {
    auto* transition = dynamic_cast<engine::TransitionScene*>(scene);
    if (!transition) return false;
    // gotoPhase adds the Loading layer directly to its scene, so looking at the direct children of
    // the outgoing scene is enough.
    for (engine::Node* child : transition->getOutScene()->getChildren())
        if (dynamic_cast<Loading*>(child)) return false;
    return true;
}

}  // namespace

bool Loading::isSceneChangeUnderWay() {
    if (s_isLoading) return true;
    engine::Director* director = engine::Director::getInstance();
    // The next scene is checked too, because a replacement may be requested but not running yet. A
    // null scene fails the cast and does not block.
    return isBlockingTransition(director->getRunningScene()) || isBlockingTransition(director->getNextScene());
}

void Loading::gotoScene(GameNumber number, void* data) {
    // A double tap or a host event during a change must not start a second one.
    if (isSceneChangeUnderWay()) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %d", __func__,
                     "a scene change is under way; refused the change to", number);
        return;
    }
    // Checked before any sound is stopped, so a refused change leaves the current scene as it was.
    PLoader* loader = PLoader::getLoader(number);
    if (!loader || !loader->getCreateSceneSelector()) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %d", __func__, "no scene registered for game",
                     number);
        return;
    }
    KQUtils::stopBackgroundMusic();
    // Every key to stopped and unpaused, then every sound but the music.
    Common::sound.stopAll();
    s_loadingType = 2;
    gotoPhase(number, data, PHASE_1);
}

void Loading::gotoPhase(GameNumber number, void* data, Phase phase) {
    // Only PHASE_0 is dropped here. gotoScene passes PHASE_1 and relies on its own check instead.
    if (s_isLoading && phase == PHASE_0) return;
    if (s_loadingType != 2)
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %d", __func__, "switching as mode 2, not mode",
                     s_loadingType);
    s_isLoading = true;
    // Stays off until showNextScene, so the key cannot act in the middle of a change.
    KQBackKey::setEnabled(false);
    Loading* layer = create(number, data, phase);
    engine::Scene* scene = engine::Scene::create();
    if (layer) scene->addChild(layer);
    engine::Director::getInstance()->replaceSceneWithFade(scene, kFadeSeconds, kFadeColor);
}

engine::Node* Loading::createNextSceneNode(GameNumber number, void* data) {
    PLoader* loader = PLoader::getLoader(number);
    if (!loader || !loader->getCreateSceneSelector()) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %d", __func__, "no scene registered for game",
                     number);
        return nullptr;
    }
    return loader->getCreateSceneSelector()(data);
}

engine::Scene* Loading::createNextScene(GameNumber number, void* data) {
    engine::Node* node = createNextSceneNode(number, data);
    engine::Scene* scene = engine::Scene::create();
    if (node) scene->addChild(node);
    return scene;
}

// ---- layout types ----

int Loading::getLoadingType(GameNumber number) {
    for (const LoadingTypeRow& row : kLoadingTypes)
        if (row.number == number) return row.type;
    return LOADING_TYPE_NONE;
}

// Takes the game being left, not the target, so it differs from getLoadingType: 6 gives
// LOADING_TYPE_BLACK on the way in but LOADING_TYPE_2 on the way home.
int Loading::getMiniGameLoadingType(GameNumber number) {
    if (number >= 1 && number <= 4) return LOADING_TYPE_1;
    if (number >= 5 && number <= 9) return LOADING_TYPE_2;
    if (number == 10 || number == 11) return LOADING_TYPE_3;
    return LOADING_TYPE_NONE;
}

bool Loading::isGameOut(GameNumber number) { return number >= 1 && number <= 11; }

std::string Loading::getLoadingLayoutFile(int type) {
    switch (type) {
        case LOADING_TYPE_NONE:
        case LOADING_TYPE_1: return "game/json/loading1.json";
        case LOADING_TYPE_2: return "game/json/loading2.json";
        case LOADING_TYPE_3: return "game/json/loading3.json";
        default: return std::string();
    }
}

// ---- the layer ----

Loading* Loading::create(GameNumber number, void* data, Phase phase) {
    return engine::createWithInit<Loading>(number, data, phase);
}

Loading::~Loading() { removeListeners(); }

bool Loading::init(GameNumber number, void* data, Phase phase) {
    if (!KQLayer::init()) return false;
    _gameNumber = number;
    _data = data;
    _phase = phase;
    _startTime = 0;

    // The layer takes every touch while it is shown.
    engine::Size win = engine::Director::getInstance()->getWinSize();
    setClickAble(true);
    setClickEffect(false);
    setTouchSwallowsTouches(true);
    setCustomizeTouchRect(engine::Rect(0, 0, win.width, win.height), false);

    _loadingLayoutType = getLoadingType(number);
    bool withLayout = _loadingLayoutType != LOADING_TYPE_NONE;
    // Going home, the layout follows the stored last game, which is reset to -1 so that it counts
    // once. A stored 7 gives LOADING_TYPE_2; -1 is no play scene and gives LOADING_TYPE_1.
    if (_loadingLayoutType == LOADING_TYPE_NONE && number == kHomeGameNumber) {
        GameSaveData* state = GameSaveData::getInstance();
        GameNumber last = state->getGameLoading();
        state->setGameLoading(-1);
        _loadingLayoutType = isGameOut(last) ? getMiniGameLoadingType(last) : LOADING_TYPE_1;
        withLayout = true;
    }
    // Other targets of type NONE get a bare layer; the loading work runs all the same.
    if (withLayout) buildLayout();
    return true;
}

void Loading::buildLayout() {
    engine::Size win = engine::Director::getInstance()->getWinSize();
    if (_loadingLayoutType == LOADING_TYPE_BLACK) {
        _colorLayer = engine::LayerColor::create(engine::Color4B(0, 0, 0, 255));
        addChild(_colorLayer);
        return;
    }
    auto create = LoadingLinks::get().createLayout;
    std::string file = getLoadingLayoutFile(_loadingLayoutType);
    _layout = create ? create(file) : nullptr;
    // A missing layout only costs the picture: the layer stays and the change goes on.
    if (!_layout) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %s", __func__, "no loading layout from", file.c_str());
        return;
    }
    // With the anchor respected, its bottom centre sits at half the window width, which centres
    // the layout at the lower edge.
    _layout->setIgnoreAnchorPointForPosition(false);
    _layout->setAnchorPoint(engine::Vec2(0.5f, 0));
    _layout->setPosition(win.width * 0.5f, 0);
    addChild(_layout);
    if (_loadingLayoutType == LOADING_TYPE_2) {
        engine::Node* things = findNamed(_layout, "things");
        auto* skeleton = dynamic_cast<engine::skel::SkeletonAnimation*>(
            things ? things->getChildByName("ani_loading") : nullptr);
        // Whatever event the skeleton sends plays the sound; the event itself is not looked at.
        if (skeleton)
            skeleton->setEventListener([](int, const engine::skel::Event*) { Common::sound.play("common:loading"); });
        else
            KQUtils::logDebug(__func__, "no skeleton things/ani_loading");
    }
}

void Loading::onEnterTransitionDidFinish() {
    KQLayer::onEnterTransitionDidFinish();
    if (_gameNumber == kHomeGameNumber) {
        GameSaveData* state = GameSaveData::getInstance();
        // The count restarts before the request, so three more games are needed for the next one.
        if (state->getCharBoostGameCount() >= kInterstitialGameCount) {
            state->setCharBoostGameCount(0);
            Common::showChartBoost(KQChartboostLocationHomeReturn, false, false);
        }
        state->setIsBackGame(false);
    }
    // The work waits for the end of the fade-in, so the outgoing scene is no longer being drawn
    // when its resources are freed.
    if (_loadingLayoutType != LOADING_TYPE_3) {
        startWork();
        return;
    }
    const ConParam* param = Common::sound.findConParam("common:loading2");
    KQUtils::setEffectVolumeFadeTo(param ? param->soundId : -1, 2.0f, 1.0f, 0, false, nullptr);
    Common::sound.play("common:loading2");
    // This wait comes before startWork stamps the time, so it adds to the 500 ms minimum and is
    // not part of it.
    runActionDelay(kLoading3WaitSeconds, [this] { startWork(); });
}

void Loading::onExit() {
    KQLayer::onExit();
    removeListeners();
}

// ---- the work ----

void Loading::startWork() {
    // Stamped before the short delay, so those 0.1 s count towards the minimum.
    _startTime = KQUtils::millisecond();
    runActionDelay(kWorkDelaySeconds, [this] { doWork(); });
}

void Loading::doWork() {
    // Freeing comes first, so that the clean-up cannot sweep away what the next two calls load.
    freeResources();
    loadNextSceneResource();
    Common::loadCommonEffect();
}

void Loading::freeResources() {
    KQSkeletonDataCache::getInstance()->removeUnusedSkeletonData();
    KQUtils::releaseLastScreenShot();
    engine::Director::getInstance()->purgeCachedData();
    // The empty list names no exceptions; loadCommonEffect follows in doWork for the shared
    // effects.
    Common::sound.clearAllExcept(std::vector<std::string>());
}

void Loading::loadNextSceneResource() {
    PLoader* loader = PLoader::getLoader(_gameNumber);
    if (loader && loader->getAsyncLoadSceneSelector()) {
        // Counts open requests: three start events raise it to 3, and the third completion brings
        // it back to 0 and builds the scene. Both listeners must be in place before the preloader
        // runs, as it may send events during the call.
        _pending = 0;
        removeListeners();
        _startListener = engine::EventListenerCustom::create(kStartNotification, [this](engine::EventCustom*) {
            ++_pending;
        });
        // Our own reference keeps the pointer valid until removeListeners, which has to run before
        // the layer dies because the callbacks capture a bare this.
        _startListener->retain();
        dispatcher()->addEventListenerWithFixedPriority(_startListener, 1);
        _completeListener = engine::EventListenerCustom::create(kCompleteNotification, [this](engine::EventCustom*) {
            _watchdogTicks = 0;
            if (--_pending == 0) buildAndShowNextScene();
        });
        _completeListener->retain();
        dispatcher()->addEventListenerWithFixedPriority(_completeListener, 1);

        loader->getAsyncLoadSceneSelector()();
        // Completions during the call may have built the scene already; a watchdog started now
        // would never be stopped by buildAndShowNextScene.
        if (_nextSceneBuilt) return;
        // With no task outstanding there is nothing to wait for, and control falls through to the
        // direct build.
        if (preloadTaskCount() > 0) {
            _watchdogTicks = 0;
            engine::Action* watchdog = runActionRepeatForever(kWatchdogSeconds, [this] { onWatchdogTick(); });
            watchdog->setTag(kWatchdogActionTag);
            return;
        }
    }
    buildAndShowNextScene();
}

void Loading::onWatchdogTick() {
    // Each completion sets the ticks back to 0, so the limit measures silence, not total time: a
    // long load goes on as long as something finishes within about 10 s.
    if (++_watchdogTicks < kWatchdogGiveUpTicks) return;
    KQUtils::logDebug(__func__, "loading error, wait async callback timeout.");
    buildAndShowNextScene();
}

void Loading::buildAndShowNextScene() {
    // The last completion, the watchdog and the direct call can all arrive here; the first one
    // wins.
    if (_nextSceneBuilt) return;
    _nextSceneBuilt = true;
    stopActionByTag(kWatchdogActionTag);
    // The factory's node is auto-released, so the RefPtr member keeps it alive through the wait
    // below.
    _nextSceneNode = createNextSceneNode(_gameNumber, _data);
    if (!_nextSceneNode)
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %d", __func__, "no scene node built for game",
                     _gameNumber);
    int64_t elapsed = KQUtils::millisecond() - _startTime;
    if (elapsed >= kMinimumLoadingMs) {
        showNextScene();
        return;
    }
    // With the start at 10000 and the clock at 10320, 180 ms are left and the delay is 0.18 s.
    float wait = static_cast<float>(_startTime + kMinimumLoadingMs - KQUtils::millisecond()) / 1000.0f;
    runActionDelay(wait, [this] { showNextScene(); });
}

void Loading::showNextScene() {
    // Cleared even when no node was built: an empty scene is then shown, and further changes are
    // possible.
    s_isLoading = false;
    KQBackKey::setEnabled(true);
    engine::Scene* scene = engine::Scene::create();
    if (_nextSceneNode) scene->addChild(_nextSceneNode);
    engine::Director::getInstance()->replaceSceneWithFade(scene, kFadeSeconds, kFadeColor);
    // Dropped only after the scene has taken the node as its child.
    _nextSceneNode.reset();
}

// Can be called repeatedly, as the pointers become null: before installing, on exit and in the
// destructor.
void Loading::removeListeners() {
    for (engine::EventListenerCustom** listener : {&_startListener, &_completeListener}) {
        if (!*listener) continue;
        dispatcher()->removeEventListener(*listener);
        (*listener)->release();
        *listener = nullptr;
    }
}
