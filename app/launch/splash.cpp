/*
 * Shows a first layer while the next scene is built behind it, then swaps the two. Control runs
 * from init, which stamps the start time, through onEnterTransitionDidFinish and onCreateNextScene
 * to onGotoNextScene. The builder must be installed before onCreateNextScene runs, or the next
 * scene stays empty.
 */
#include "app/launch/splash.h"

#include "app/host/kq_utils_host.h"
#include "engine/base/ref.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

namespace {
Splash::HomeSceneBuilder s_homeSceneBuilder = nullptr;
}  // namespace

void Splash::setHomeSceneBuilder(HomeSceneBuilder builder) { s_homeSceneBuilder = builder; }

Splash::HomeSceneBuilder Splash::getHomeSceneBuilder() { return s_homeSceneBuilder; }

engine::Scene* Splash::createScene() {
    Splash* layer = create();
    if (!layer) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
}

Splash* Splash::create() { return engine::createWithInit<Splash>(); }

Splash::~Splash() {
    // Still set only if the layer goes away between building the scene and showing it.
    if (_nextScene) _nextScene->release();
}

bool Splash::init() {
    if (!engine::Layer::init()) return false;
    _startTime = KQUtils::millisecond();
    return true;
}

void Splash::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    scheduleOnce([this](float dt) { onCreateNextScene(dt); }, 0, "onCreateNextScene");
}

void Splash::onCreateNextScene(float) {
    if (_nextScene) return;
    engine::Scene* scene = engine::Scene::create();
    if (s_homeSceneBuilder) {
        if (engine::Node* home = s_homeSceneBuilder()) scene->addChild(home);
    } else {
        KQUtils::logDebug(__func__, "no home scene to build");
    }
    _nextScene = scene;
    // The scene has no parent while it waits, so this reference keeps it alive.
    _nextScene->retain();

    // Built 1200 ms after init, 1800 ms remain and the timer gets 1.8 s; after 3500 ms the result
    // is -500 and the switch happens at once.
    int64_t remaining = _startTime + kMinimumShowMs - KQUtils::millisecond();
    if (remaining > 0)
        scheduleOnce([this](float dt) { onGotoNextScene(dt); }, static_cast<float>(remaining) / 1000.0f,
                     "onGotoNextScene");
    else
        onGotoNextScene(0);
}

void Splash::onGotoNextScene(float) {
    if (!_nextScene) return;
    engine::Director::getInstance()->replaceScene(_nextScene);
    KQUtils::callaction_void(KQHostActionStartUpFinished, "");
    // Given up only after the director has been handed the scene; the null then makes a second
    // call return early.
    _nextScene->release();
    _nextScene = nullptr;
}
