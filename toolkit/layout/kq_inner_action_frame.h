#pragma once
// KQInnerActionFrame: the key frame of an outer layout's timeline that starts a nested
// layout's own animation. On reaching its index it runs a clone of the nested layout's master
// timeline on the nested layout, for the frame's range (cut so that it ends no later than the
// outer timeline), looping or not, or paused on one frame.
#include "engine/timeline/inner_action_frame.h"

class KQInnerActionFrame : public engine::timeline::InnerActionFrame {
public:
    // Auto-released.
    static KQInnerActionFrame* create();

    // Acts only on reaching its own index, when its node is a layout with a master timeline.
    // The clone started before by the nested layout is stopped first, so that a looping outer
    // timeline does not pile clones up on it.
    void onEnter(engine::timeline::Frame* nextFrame, int currentFrameIndex) override;
    // Kind and single frame index; the animation name when entering with name, else the
    // start and end indexes; then the common frame properties.
    KQInnerActionFrame* clone() const override;
};
