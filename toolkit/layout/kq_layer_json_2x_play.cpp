// The 2.x layout reader: playing clones of the master timeline.
#include "engine/scene/node.h"
#include "toolkit/layout/kq_layer_json_2x.h"
#include "toolkit/utils/kq_log.h"

using engine::Node;

// Common start of the plays on this layout. It runs a copy, so the master keeps its state and
// several plays can exist side by side. Trimming and target come before runAction. The callback
// gets the clone before any frame is chosen, because the caller starts it only after this returns.
// The result is null without a timeline or when cloning fails.
KQActionTimeline* KQLayerJson2x::startClone(const char* name, bool stopFirst, Node* target, Strip strip,
                                            const AnimationCallback& callback) {
    if (!_actionTimeline) return nullptr;
    if (stopFirst) {
        stopAllAnimation();
        _actionTimeline->stopAllNodeAction(this);
    }
    KQActionTimeline* clone = _actionTimeline->clone();  // auto-released: alive to the frame's end
    if (!clone) return nullptr;
    // stopAllAnimation finds the clones by this tag.
    clone->setTag(kTimelineTag);
    if (strip != Strip::None) clone->removeOtherAnimationTimeline(name ? name : "", strip == Strip::Frames);
    if (target) clone->setAnimationTarget(target);
    Node* runner = target ? target : this;
    runner->runAction(clone);
    if (callback) callback(clone);
    return clone;
}

KQActionTimeline* KQLayerJson2x::playAllAnimation(bool stopFirst, bool loop, Node* target,
                                                  const AnimationCallback& callback) {
    KQActionTimeline* clone = startClone(nullptr, stopFirst, target, Strip::None, callback);
    if (clone) clone->gotoFrameAndPlay(0, loop);
    return clone;
}

// All timelines stay in the clone and the name only picks the range to play. Without a name the
// whole timeline plays from frame 0.
KQActionTimeline* KQLayerJson2x::playAnimation(const char* name, bool stopFirst, bool loop, Node* target,
                                               const AnimationCallback& callback) {
    if (!name || !*name) return playAllAnimation(stopFirst, loop, target, AnimationCallback());
    KQActionTimeline* clone = startClone(name, stopFirst, target, Strip::None, callback);
    if (clone) clone->play(name, loop);
    return clone;
}

KQActionTimeline* KQLayerJson2x::playAnimationOnly(const char* name, bool stopFirst, bool loop, Node* target,
                                                   const AnimationCallback& callback) {
    return playAnimationFramesOnly(name, stopFirst, loop, target, callback, false);
}

KQActionTimeline* KQLayerJson2x::playAnimationFramesOnly(const char* name, bool stopFirst, bool loop, Node* target,
                                                         const AnimationCallback& callback) {
    return playAnimationFramesOnly(name, stopFirst, loop, target, callback, true);
}

// Unlike playAnimation, this has no fallback to the whole timeline: a null name is passed on as an
// empty one.
KQActionTimeline* KQLayerJson2x::playAnimationFramesOnly(const char* name, bool stopFirst, bool loop, Node* target,
                                                         const AnimationCallback& callback, bool framesOnly) {
    KQActionTimeline* clone =
        startClone(name, stopFirst, target, framesOnly ? Strip::Frames : Strip::Timelines, callback);
    if (clone) clone->play(name ? name : "", loop);
    return clone;
}

// Does its own set-up instead of using startClone. stopFirst ends all actions of the target here,
// not just tagged clones, and the position frames are made relative to the target before the clone
// runs. Without a name nothing is stripped and play starts at frame 0.
KQActionTimeline* KQLayerJson2x::playAnimationRelative(Node* target, const char* name, bool stopFirst, bool loop,
                                                       const AnimationCallback& callback) {
    if (!_actionTimeline) return nullptr;
    if (!target) {
        KQUtils::logDebug(__func__, "no target to move");
        return nullptr;
    }
    if (stopFirst) target->stopAllActions();
    KQActionTimeline* clone = _actionTimeline->clone();
    if (!clone) return nullptr;
    clone->setTag(kTimelineTag);
    const bool named = name && *name;
    if (named) clone->removeOtherAnimationTimeline(name, true);
    clone->setAnimationTarget(target);
    clone->setPositionFrameRelative(target);
    target->runAction(clone);
    if (callback) callback(clone);
    if (named)
        clone->play(name, loop);
    else
        clone->gotoFrameAndPlay(0, loop);
    return clone;
}

// Reaches only actions run by this layout; a clone started on another target belongs to that node
// and goes on.
void KQLayerJson2x::stopAllAnimation() { stopAllActionsByTag(kTimelineTag); }

float KQLayerJson2x::getAnimationDuration(const char* name) {
    return _actionTimeline ? _actionTimeline->getAnimationDuration(name) : 0.0f;
}

// Gives the master, not a running clone. The layout keeps ownership, and the result is null when
// there is no timeline.
KQActionTimeline* KQLayerJson2x::getActionTimeline() { return _actionTimeline.get(); }
