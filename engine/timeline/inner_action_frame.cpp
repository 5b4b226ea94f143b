/*
 * Starts playback in a nested layout when the outer play head lands on a key frame. onEnter finds
 * the inner timeline through the bound node and hands it to playInnerAction, which settles the
 * range in order: stored indices, then a named animation, then the cut to the outer timeline's
 * remaining length. Single-frame mode bypasses all of that.
 */
#include "engine/timeline/inner_action_frame.h"

#include "engine/base/log.h"
#include "engine/scene/node.h"
#include "engine/timeline/action_timeline.h"
#include "engine/timeline/timeline.h"

namespace engine::timeline {

const char* const InnerActionFrame::AnimationAllName = "-- ALL --";

InnerActionFrame* InnerActionFrame::create() { return createWithInit<InnerActionFrame>(); }

void InnerActionFrame::onEnter(Frame* /*nextFrame*/, int currentFrameIndex) {
    // Only reaching the frame itself starts the inner play, not a jump into its span.
    if (!_node || currentFrameIndex != _frameIndex) return;
    // The cast gives null for an action of another class, and the frame then starts nothing.
    auto* inner = dynamic_cast<ActionTimeline*>(_node->getActionByTag(_node->getTag()));
    if (inner) playInnerAction(inner);
}

void InnerActionFrame::playInnerAction(ActionTimeline* inner) {
    if (!inner) return;
    if (_innerActionType == InnerActionType::SingleFrame) {
        inner->gotoFrameAndPause(_singleFrameIndex);
        return;
    }
    int start = _startFrameIndex;
    int end = _endFrameIndex;
    if (_enterWithName) {
        if (_animationName == AnimationAllName) {
            start = 0;
            end = inner->getDuration();
        } else if (const AnimationInfo* info = inner->getAnimationInfo(_animationName)) {
            start = info->startIndex;
            end = info->endIndex;
        } else {
            // An unknown name is only logged: start and end still hold the stored indices, so that
            // range plays.
            logf(LogLevel::Debug, "engine", "%s: no animation '%s' in the inner timeline", __func__,
                 _animationName.c_str());
        }
    }
    // The inner animation stops no later than the outer timeline.
    if (_timeline && _timeline->getActionTimeline()) {
        // With an outer duration of 60 and this frame at 40, 20 frames remain, so an inner range
        // of 10 to 50 becomes 10 to 30.
        int remaining = _timeline->getActionTimeline()->getDuration() - _frameIndex;
        if (end - start > remaining) end = start + remaining;
    }
    inner->gotoFrameAndPlay(start, end, _innerActionType == InnerActionType::LoopAction);
}

InnerActionFrame* InnerActionFrame::clone() const {
    InnerActionFrame* frame = create();
    frame->_innerActionType = _innerActionType;
    frame->_singleFrameIndex = _singleFrameIndex;
    frame->_startFrameIndex = _startFrameIndex;
    frame->_endFrameIndex = _endFrameIndex;
    frame->_enterWithName = _enterWithName;
    frame->_animationName = _animationName;
    cloneProperty(frame);
    return frame;
}

}  // namespace engine::timeline
