// The horizontal progress bar with its travelling star: set-up, fills, slides and reset.
#include "play/utils/progress_default.h"

#include <algorithm>
#include <cmath>

#include "engine/action/action_ease.h"
#include "engine/action/action_interval.h"
#include "engine/nodes/progress_timer.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;
using engine::Vec2;

ProgressDefault* ProgressDefault::create(Node* owner) { return engine::createWithInit<ProgressDefault>(owner); }

bool ProgressDefault::init(Node* owner) {
    if (!KQLayer::init()) return false;
    _owner = owner;
    if (!_layout.load(this, kLayoutFile)) return false;
    // Every look-up first, so the log names each missing node.
    _progress = _layout.require<KQLayer>("progress");
    KQSprite* barSprite = _layout.require<KQSprite>("bar");
    KQLayer* starArea = _layout.require<KQLayer>("starArea");
    KQLayer* star = _layout.require<KQLayer>("starNode");
    if (!_progress || !barSprite || !starArea || !star) return false;

    // Kept for resetProgress, which puts the layer back here after a slide.
    _progress->saveCurrentPosition();
    _bar = ProgressLayout::makeBar(barSprite, _progress);
    if (!_bar) return false;
    // A star area 650 wide gives a travel of 600.
    _starTravel = starArea->getContentSize().width - kStarMargin;
    _star = star;
    star->setPositionX(0);
    _starStartX = star->getPositionX();
    return true;
}

void ProgressDefault::onEnter() { KQLayer::onEnter(); }

void ProgressDefault::onEnterTransitionDidFinish() { KQLayer::onEnterTransitionDidFinish(); }

// ---- slides ----

void ProgressDefault::showProgress(bool reset) {
    // Resetting first puts the state back to 0, from which the slide can start.
    if (reset) resetProgress();
    _layout.slideIn(true);
}

void ProgressDefault::hideProgress() {
    _layout.slideOut([this] {
        Callback onHide = _onHide;  // the callback may replace itself
        if (onHide) onHide();
    });
}

void ProgressDefault::resetProgress() {
    // Slide, fill and star move are stopped before the values are set, or a running one would
    // overwrite them.
    _layout.resetSlide();
    _layout.stopFill();
    stopActionByTag(kStarTag);
    if (_progress) _progress->setPosition(_progress->getSavedPosition());
    if (_bar) _bar->setPercentage(0);
    if (_star) _star->setPositionX(_starStartX);
}

// ---- percentages ----

float ProgressDefault::getPercentage() const { return _bar ? _bar->getPercentage() : 0.0f; }

void ProgressDefault::setPercentage(float p) {
    const float current = getPercentage();
    // Written as a negated test so that NaN is turned away too. The comparison uses the value on
    // show now: in a fill to 80 that has reached 50, a call with 60 passes and makes 60 the new
    // target.
    if (current >= 100 || !(p > current)) return;
    runTo(std::min(p, 100.0f), kRaiseDuration, false);
}

void ProgressDefault::setPercentage(float p, bool animate, float duration) {
    // std::min would pass NaN through, so it is refused here. A bar at exactly 100 gets past the
    // test and can be lowered again.
    if (std::isnan(p) || getPercentage() > 100) return;
    runTo(std::min(p, 100.0f), animate ? duration : 0.0f, true);
}

void ProgressDefault::runTo(float p, float duration, bool eased) {
    if (!_bar) return;
    // A move still running would add up with the new one.
    stopActionByTag(kStarTag);
    if (_star) {
        // With start 0 and travel 600, 25 percent puts the star at x 150. Bar and star get the
        // same duration and easing, so they move together.
        engine::ActionInterval* move = engine::MoveTo::create(duration, Vec2(_starStartX + p * _starTravel / 100, kStarY));
        if (eased) move = engine::EaseSineInOut::create(move);
        // Runs on this layer with the star as target, so stopActionByTag on the layer finds it.
        runAction(engine::TargetedAction::create(_star, move))->setTag(kStarTag);
    }
    _layout.fillTo(_bar, p, duration, eased, [this] {
        Callback onComplete = _onComplete;  // the callback may replace itself
        if (onComplete) onComplete();
    });
}
