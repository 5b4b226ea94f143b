// The fill bar: set-up, self-filling per frame, set fills, slides and reset.
#include "play/utils/progress_vertical.h"

#include <algorithm>
#include <cmath>

#include "engine/nodes/progress_timer.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Node;

namespace {
// A level this close to 100 is full: the float rate is a hair below the decimal it stands for.
constexpr double kFullSlack = 1e-4;
}  // namespace

ProgressVertical* ProgressVertical::create(Node* owner) { return engine::createWithInit<ProgressVertical>(owner); }

bool ProgressVertical::init(Node* owner) {
    if (!KQLayer::init()) return false;
    _owner = owner;
    if (!_layout.load(this, kLayoutFile)) return false;
    _progress = _layout.require<KQLayer>("progress");
    KQSprite* barSprite = _layout.require<KQSprite>("bar");
    if (!_progress || !barSprite) return false;
    _progress->saveCurrentPosition();
    _bar = ProgressLayout::makeBar(barSprite, _progress);
    return _bar != nullptr;
}

// ---- slides ----

void ProgressVertical::showProgress() { _layout.slideIn(true); }

void ProgressVertical::hideProgress() { _layout.slideOut(nullptr); }

void ProgressVertical::resetProgress() {
    _layout.resetSlide();
    _layout.stopFill();
    _layout.stopStep();
    _running = false;
    _complete = false;
    if (_progress) _progress->setPosition(_progress->getSavedPosition());
    if (_bar) _bar->setPercentage(0);
    _level = 0;
}

// ---- filling by itself ----

void ProgressVertical::runProcess() {
    if (_running || _complete) return;
    _running = true;
    _layout.startStep();
}

void ProgressVertical::setScaleRate(float rate) { _rate = (rate < 0 || rate > 1) ? kFallbackRate : rate; }

void ProgressVertical::update(float dt) {
    KQLayer::update(dt);
    if (!_running || _complete || !_bar) return;
    // A set fill moved the bar since the last frame: go on from where it stands.
    if (static_cast<float>(_level) != _bar->getPercentage()) _level = _bar->getPercentage();
    _level += _rate;
    if (_level < 100 - kFullSlack) {
        _bar->setPercentage(static_cast<float>(_level));
        return;
    }
    _level = 100;
    _bar->setPercentage(100);
    _complete = true;
    _layout.stopStep();
    Callback onComplete = _onComplete;
    if (onComplete) onComplete();
}

// ---- set fills ----

float ProgressVertical::getPercentage() const { return _bar ? _bar->getPercentage() : 0.0f; }

void ProgressVertical::setPercentage(float p) {
    const float current = getPercentage();
    if (current >= 100 || !(p > current)) return;
    p = std::min(p, 100.0f);
    runTo(p, (p - current) / 100, false);
}

void ProgressVertical::setPercentage(bool /*unused*/, float x) {
    if (std::isnan(x) || getPercentage() > 100) return;
    float duration = kSetDuration;
    if (x > 100)
        x = 100;
    else if (x <= 0)
        duration = kEmptyDuration;
    runTo(x, duration, true);
}

void ProgressVertical::runTo(float p, float duration, bool eased) {
    _layout.fillTo(_bar, p, duration, eased, [this] {
        Callback onComplete = _onComplete;  // the callback may replace itself
        if (onComplete) onComplete();
    });
}
