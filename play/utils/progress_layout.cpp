// The make-up the bars share: their layout at the window centre, node look-ups, the bar
// progress node, the slides and the slide-in sound.
#include "play/utils/progress_layout.h"

#include "app/common/common.h"
#include "app/launch/screen_scale.h"
#include "app/sound/sound_template.h"
#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/action/action_progress.h"
#include "engine/nodes/progress_timer.h"
#include "engine/scene/director.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_action_timeline.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;

// The slide callbacks capture this object, so a slide still running is stopped before the members
// go.
ProgressLayout::~ProgressLayout() { stopSlide(); }

// Every check comes before the first member is set. A failed load therefore leaves _bar and
// _layout as they were, and after a first failure both are null and the methods that test them do
// nothing.
bool ProgressLayout::load(KQLayer* bar, const std::string& file) {
    if (!bar) return false;
    KQLayerJson* layout = KQLayerJson::create(file);
    if (!layout) {
        KQUtils::logDebug(__func__, "cannot load " + file);
        return false;
    }
    KQActionTimeline* timeline = layout->getActionTimeline();
    for (const char* slide : {kSlideIn, kSlideOut}) {
        if (!timeline || !timeline->isAnimationInfoExists(slide)) {
            // Without it the bar would wait for the slide's end for ever.
            KQUtils::logDebug(__func__, file + " has no animation " + slide);
            return false;
        }
    }
    _bar = bar;
    _layout = layout;
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    // A layer may ignore its anchor when placed. With that turned off, the position means the
    // layout's middle: in a 960 x 640 window it stands at (480, 320), and the scale grows it
    // evenly around that point.
    layout->setIgnoreAnchorPointForPosition(false);
    layout->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    layout->setPosition(engine::Vec2(win.width / 2, win.height / 2));
    layout->setScale(TO_SCALE_HEIGHT);
    bar->addChild(layout, 0);
    return true;
}

void ProgressLayout::logMissing(const std::string& name) const {
    KQUtils::logDebug("ProgressLayout::require",
            (_layout ? _layout->getJsonFileName() : std::string("no layout")) + " has no node " + name + " of its kind");
}

engine::ProgressTimer* ProgressLayout::makeBar(KQSprite* sprite, Node* parent) {
    if (!sprite || !parent) return nullptr;
    engine::ProgressTimer* bar = engine::ProgressTimer::create(sprite);
    if (!bar) return nullptr;
    bar->setType(engine::ProgressTimer::Type::BAR);
    // Only the width changes with the percentage, and the midpoint pins the left edge: at 40 % the
    // left 40 % of the image shows.
    bar->setBarChangeRate(engine::Vec2(1, 0));
    bar->setMidpoint(engine::Vec2(0, 0));
    bar->setPosition(sprite->getPosition());
    bar->setPercentage(0);
    parent->addChild(bar, sprite->getLocalZOrder());
    // The sprite leaves the tree last, because its position and z order are still read above.
    sprite->removeFromParentAndCleanup(true);
    return bar;
}

// The state stays 0 until the last frame, so the busy flag is what refuses a second call during
// the slide.
bool ProgressLayout::slideIn(bool sound) {
    if (_state != 0 || _busy) return false;
    if (sound) playSlideInSound();
    _busy = true;
    playSlide(kSlideIn, [this] {
        _state = 1;
        _busy = false;
    });
    return true;
}

// A bar that is shown but not full (state 1) is refused as well.
bool ProgressLayout::slideOut(const std::function<void()>& onHidden) {
    if (_state != 2 || _busy) return false;
    _busy = true;
    playSlide(kSlideOut, [this, onHidden] {
        // While onHidden runs, the state is still 2 and busy is set, so a slide started through
        // slideIn or slideOut from it is refused. The two writes after it need this object alive,
        // which rests on playSlide holding the bar.
        if (onHidden) onHidden();
        _state = 0;
        _busy = false;
    });
    return true;
}

// A stopped slide never reaches its last-frame callback, so the state and the busy flag have to be
// set here. A fill is left running: the caller stops it too, or its end at 100 would set state 2
// again.
void ProgressLayout::resetSlide() {
    stopSlide();
    stopSlideInSound();
    _state = 0;
    _busy = false;
}

void ProgressLayout::fillTo(engine::ProgressTimer* timer, float p, float duration, bool eased,
                            const std::function<void()>& onFull) {
    if (!_bar || !timer) return;
    stopFill();
    engine::ActionInterval* fill = engine::ProgressTo::create(duration, p);
    if (eased) fill = engine::EaseSineInOut::create(fill);
    // The sequence belongs to the bar while TargetedAction applies the fill to timer. That is why
    // stopFill can find it by its tag on the bar, and why stopping it also drops onFull.
    engine::Action* run = _bar->runAction(engine::Sequence::createWithTwoActions(
        engine::TargetedAction::create(timer, fill), engine::CallFunc::create([this, p, onFull] {
            // The comparison is exact, so callers must pass 100 itself for a full bar. A fill to
            // 99.9 ends without a state change or a call.
            if (p != 100) return;
            _state = 2;
            if (onFull) onFull();
        })));
    run->setTag(kFillTag);
}

void ProgressLayout::stopFill() {
    if (_bar) _bar->stopAllActionsByTag(kFillTag);
}

void ProgressLayout::startStep() {
    if (!_bar || _stepScheduled) return;
    _stepScheduled = true;
    _bar->scheduleUpdate();
}

void ProgressLayout::stopStep() {
    if (!_bar || !_stepScheduled) return;
    _stepScheduled = false;
    _bar->unscheduleUpdate();
}

void ProgressLayout::playSlide(const char* name, const std::function<void()>& onLastFrame) {
    if (!_layout) return;
    stopSlide();
    KQLayer* bar = _bar;
    // The bar is captured as a plain pointer and held only during the call, so a waiting slide
    // does not keep it alive. The callback goes on the clone made for this run.
    _layout->playAnimation(name, false, false, nullptr, [bar, onLastFrame](KQActionTimeline* clone) {
        if (!onLastFrame) return;
        clone->setLastFrameCallFunc([bar, onLastFrame] {
            // The callback may let the bar go (a scene removing it when it hides).
            engine::RefPtr<KQLayer> hold(bar);
            onLastFrame();
        });
    });
}

void ProgressLayout::stopSlide() {
    if (_layout) _layout->stopAllAnimation();
}

void ProgressLayout::playSlideInSound() {
    if (!_bar) return;
    // The sound key is looked up when the delay ends, not when it is scheduled. The tag lets
    // resetSlide cancel the sound before then.
    engine::Action* action = _bar->runActionDelay(kSlideInSoundDelay, [] {
        if (hasSoundKey(kSlideInSound)) Common::sound.play(kSlideInSound);
    });
    if (action) action->setTag(kSlideInSoundTag);
}

void ProgressLayout::stopSlideInSound() {
    if (_bar) _bar->stopAllActionsByTag(kSlideInSoundTag);
}
