/*
 * Shows a pointing finger that drags or blinks. Gestures run as actions on the finger sprite,
 * while start delays and the repeat timer run on the layer, so starting a new gesture replaces the
 * old one but leaves the layer's timers going; stopMoveFingerTips ends both. World points are kept
 * as given and converted to the layer's space when a gesture starts. Between drags the finger is
 * hidden by opacity, between blinks by visibility, and showFinger undoes both.
 */
#include "play/utils/novice_finger.h"

#include "engine/action/action.h"
#include "engine/base/log.h"
#include "engine/scene/director.h"
#include "play/utils/preset_actions.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::CallFunc;
using engine::DelayTime;
using engine::Vec2;

namespace {

constexpr float kFadeSeconds = 0.1f;
constexpr float kBlinkSeconds = 2;
constexpr int kBlinks = 4;

// Measured between world points: from (100, 100) to (400, 500) is 500 units, so 1 second at a
// speed of 500.
float moveSeconds(const Vec2& from, const Vec2& to) { return from.distance(to) / NoviceFinger::kSpeed; }

}  // namespace

// The finger may outlive the layer while its actions hold it; they call back into the layer.
NoviceFinger::~NoviceFinger() {
    if (_finger) _finger->stopAllActions();
}

NoviceFinger* NoviceFinger::create() {
    auto* finger = new NoviceFinger();
    if (!finger->init()) {
        delete finger;
        return nullptr;
    }
    finger->autorelease();
    return finger;
}

bool NoviceFinger::init() {
    if (!KQLayer::init()) return false;
    setContentSize(engine::Size(1363, 768));
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _finger = KQSprite::create(kFingerFile, true);
    if (!_finger) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %s", "NoviceFinger::create", "cannot load",
                     kFingerFile);
        return false;
    }
    _finger->setPosition(Vec2::ZERO);
    _finger->setOpacity(0);
    _finger->saveCurrentProperties();
    _finger->setUserTag(kHiddenTag);
    addChild(_finger, 10);
    return true;
}

void NoviceFinger::onEnter() { KQLayer::onEnter(); }

void NoviceFinger::onEnterTransitionDidFinish() { KQLayer::onEnterTransitionDidFinish(); }

void NoviceFinger::onExit() { KQLayer::onExit(); }

void NoviceFinger::showFinger() {
    _finger->setVisible(true);
    _finger->setOpacity(255);
    _finger->setUserTag(kShownTag);
}

void NoviceFinger::showFingerSprite() { showFinger(); }

void NoviceFinger::startMoveFingerTips(const Vec2& from, const Vec2& to, int times, float pause) {
    setFromPointWorld(from);
    setToPointWorld(to);
    _finger->stopAllActions();
    _finger->setOpacity(0);
    // A negative count still stores the points and stops and hides the finger, then starts
    // nothing.
    if (times < 0) return;
    // Converted once here, so a layer that moves during the gesture carries the path with it.
    const Vec2 start = convertToNodeSpace(from);
    const Vec2 end = convertToNodeSpace(to);
    KQSprite* f = _finger.get();
    engine::Sequence* run = presets::sequence({
        engine::Place::create(start),
        CallFunc::create([this] { showFinger(); }),
        engine::MoveTo::create(moveSeconds(from, to), end),
        engine::FadeOut::create(kFadeSeconds),
        CallFunc::create([f] { f->setUserTag(kHiddenTag); }),
        DelayTime::create(pause),
    });
    engine::Action* action = times == 0 ? static_cast<engine::Action*>(engine::RepeatForever::create(run))
                                        : engine::Repeat::create(run, static_cast<unsigned>(times));
    action->setTag(kGestureTag);
    _finger->runAction(action);
}

void NoviceFinger::stopMoveFingerTips() {
    // Ends pending delays and the repeat timer, which would otherwise start a gesture again after
    // the stop.
    stopAllActions();
    // Undoes the top-edge anchor that a blink sets; starting a drag does not reset it.
    _finger->setAnchorPoint(Vec2(0.5f, 0.5f));
    _finger->stopAllActions();
    _finger->setOpacity(0);
    _finger->setRotation(0);
    _finger->setUserTag(kHiddenTag);
    setFromPointWorld(Vec2::ZERO);
    setToPointWorld(Vec2::ZERO);
}

void NoviceFinger::delayStartMoveFingerTips(const Vec2& from, const Vec2& to, int times, float pause,
                                            float startDelay) {
    stopMoveFingerTips();
    runAction(presets::sequence({DelayTime::create(startDelay), CallFunc::create([=] {
                                     startMoveFingerTips(from, to, times, pause);
                                 })}));
}

void NoviceFinger::delayStartMoveFingerTipsForever(const Vec2& from, const Vec2& to, float pause, float startDelay) {
    stopMoveFingerTips();
    runAction(presets::sequence({DelayTime::create(startDelay), CallFunc::create([=] {
                                     // The start delay serves twice: as the wait before the first
                                     // two runs and as the extra time in each later round.
                                     firstDelayMoveFingerForever(from, to, 2, pause, startDelay);
                                 })}));
}

void NoviceFinger::firstDelayMoveFingerForever(const Vec2& from, const Vec2& to, int times, float pause,
                                               float extra) {
    startMoveFingerTips(from, to, times, pause);
    // With a wait of 0 the engine runs a round at most once a frame.
    const float wait = extra + moveSeconds(from, to) * static_cast<float>(times);
    // The timer runs on the layer, so startMoveFingerTips does not stop it. With extra 1, a
    // 1000-unit path and times 2, wait is 1 + 2 * 2 = 5 seconds; each round then starts two runs
    // afresh, cutting short a run still going. Call stopMoveFingerTips before calling this
    // directly, or an earlier timer keeps firing too.
    runAction(engine::RepeatForever::create(presets::sequence(
        {DelayTime::create(wait), CallFunc::create([=] { startMoveFingerTips(from, to, 2, pause); })})));
}

void NoviceFinger::delayStartBlinkFingerTipsForever(const Vec2& point, float pause) {
    setFromPointWorld(point);
    setToPointWorld(point);
    _finger->stopAllActions();
    showFinger();
    _finger->setPosition(convertToNodeSpace(point));
    _finger->setAnchorPoint(Vec2(0.5f, 1));
    // Hide keeps the finger unseen during the pause, while its user tag stays at the shown value
    // throughout.
    engine::Action* blink = engine::RepeatForever::create(presets::sequence(
        {engine::Blink::create(kBlinkSeconds, kBlinks), engine::Hide::create(), DelayTime::create(pause)}));
    blink->setTag(kGestureTag);
    _finger->runAction(blink);
}
