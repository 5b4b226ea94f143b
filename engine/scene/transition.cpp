/*
 * Puts a scene of its own between the outgoing and the incoming one, and builds a colour fade on
 * it. The transition enters as a scene itself: it blocks input, tells the outgoing scene that its
 * exit begins and enters the incoming one. When the subclass calls finish(), the director is asked
 * to replace the transition with the incoming scene, and the transition's own exit then restores
 * input and settles both scenes. The fade relies on the base enter and exit running before its own
 * steps.
 */
#include "engine/scene/transition.h"

#include "engine/action/action.h"
#include "engine/base/log.h"
#include "engine/event/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"

namespace engine {

TransitionScene::TransitionScene() = default;
TransitionScene::~TransitionScene() = default;

bool TransitionScene::initWithDuration(float duration, Scene* inScene) {
    if (!inScene || !Scene::init()) return false;
    // Zero, negative and NaN durations all end up as 0.
    _duration = duration > 0 ? duration : 0;
    _inScene = inScene;
    Scene* running = Director::getInstance()->getRunningScene();
    // A transition that runs now ends when this one starts, handing over to its incoming scene.
    if (auto* transition = dynamic_cast<TransitionScene*>(running)) running = transition->getInScene();
    // With nothing running, an empty scene stands in, so the later steps can use _outScene without
    // a null test.
    _outScene = running ? running : Scene::create();
    if (_outScene.get() == inScene) {
        logf(LogLevel::Error, "engine", "TransitionScene: incoming and outgoing scene are the same");
        return false;
    }
    return true;
}

void TransitionScene::finish() {
    _inScene->setVisible(true);
    _outScene->setVisible(false);
    // A replacement asked for meanwhile wins; it ends this transition when it is applied.
    Director* director = Director::getInstance();
    if (!director->getNextScene()) director->replaceScene(_inScene);
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // The scene visited second covers the first.
    Scene* first = _inSceneOnTop ? _outScene.get() : _inScene.get();
    Scene* second = _inSceneOnTop ? _inScene.get() : _outScene.get();
    first->visit(renderer, transform, flags);
    second->visit(renderer, transform, flags);
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    // No input while the scenes change.
    _eventDispatcher->setEnabled(false);
    // Only the start of the exit is told here; the outgoing scene is still drawn, so its onExit
    // waits for this scene's own onExit.
    _outScene->onExitTransitionDidStart();
    _inScene->onEnter();
}

void TransitionScene::onExit() {
    Scene::onExit();
    _eventDispatcher->setEnabled(true);
    _outScene->onExit();
    _inScene->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (Director::getInstance()->isSendCleanupToScene()) _outScene->cleanup();
}

TransitionFade::TransitionFade() = default;

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    auto* t = new TransitionFade();
    if (!t->initWithDuration(duration, scene, color)) {
        delete t;
        return nullptr;
    }
    t->autorelease();
    return t;
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color) {
    _color = color;
    return TransitionScene::initWithDuration(duration, scene);
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();
    _layer = LayerColor::create(Color4B(_color, 0));
    _inScene->setVisible(false);
    addChild(_layer, 2);
    // A duration of 1 gives 0.5 to cover the outgoing scene and 0.5 to uncover the incoming one.
    // The swap runs between the two, while the layer hides the change.
    float half = _duration / 2;
    auto swap = CallFunc::create([this] {
        _inScene->setVisible(true);
        _outScene->setVisible(false);
    });
    auto done = CallFunc::create([this] { finish(); });
    _layer->runAction(Sequence::create(FadeIn::create(half), swap, FadeOut::create(half), done, nullptr));
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    // The layer is null if onEnter never ran.
    if (_layer) removeChild(_layer, true);
}

}  // namespace engine
