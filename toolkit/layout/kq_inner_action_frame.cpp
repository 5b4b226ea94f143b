/*
 * Lets a key frame of an outer timeline start the animation of a nested layout. onEnter runs a
 * fresh clone of the layout's master timeline and leaves the choice of range to playInnerAction,
 * so the master itself is never run here.
 */
#include "toolkit/layout/kq_inner_action_frame.h"

#include "engine/scene/node.h"
#include "toolkit/layout/kq_action_timeline.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/layout/kq_layer_json_2x.h"

KQInnerActionFrame* KQInnerActionFrame::create() { return engine::createWithInit<KQInnerActionFrame>(); }

void KQInnerActionFrame::onEnter(engine::timeline::Frame* /*nextFrame*/, int currentFrameIndex) {
    auto* layout = dynamic_cast<KQLayerJson*>(_node);
    // Entering with a later index, as after a jump past this frame, starts nothing.
    if (!layout || currentFrameIndex != _frameIndex) return;
    KQActionTimeline* master = layout->getActionTimeline();
    if (!master) return;
    KQActionTimeline* inner = master->clone();
    if (!inner) return;
    inner->setTag(KQLayerJson2x::kTimelineTag);
    layout->stopAllAnimation();
    layout->runAction(inner);
    // runAction comes first because it binds the clone to the layout's nodes, which
    // playInnerAction needs in order to show a frame on them.
    playInnerAction(inner);
}

KQInnerActionFrame* KQInnerActionFrame::clone() const {
    KQInnerActionFrame* frame = create();
    if (!frame) return nullptr;
    frame->setInnerActionType(_innerActionType);
    frame->setSingleFrameIndex(_singleFrameIndex);
    frame->setEnterWithName(_enterWithName);
    if (_enterWithName) {
        frame->setAnimationName(_animationName);
    } else {
        frame->setStartFrameIndex(_startFrameIndex);
        frame->setEndFrameIndex(_endFrameIndex);
    }
    cloneProperty(frame);
    return frame;
}
