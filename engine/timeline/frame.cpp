/*
 * Eases linear progress before passing it to onApply, and skips that hook when tweening is off;
 * kinds that do not interpolate can keep the empty one. cloneProperty leaves timeline and node
 * uncopied.
 */
#include "engine/timeline/frame.h"

namespace engine::timeline {

void Frame::onEnter(Frame* /*nextFrame*/, int /*currentFrameIndex*/) {}

void Frame::onApply(float /*percent*/) {}

void Frame::apply(float percent) {
    if (!_tween) return;
    onApply(tweenPercent(percent));
}

float Frame::tweenPercent(float percent) const {
    return tweenfunc::tweenTo(percent, _tweenType, _easingParams);
}

void Frame::cloneProperty(Frame* target) const {
    target->_frameIndex = _frameIndex;
    target->_tween = _tween;
    target->_tweenType = _tweenType;
    target->_easingParams = _easingParams;
}

}  // namespace engine::timeline
