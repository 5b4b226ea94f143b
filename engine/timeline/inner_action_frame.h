#pragma once
// A key frame that plays the timeline of a nested layout from the outer layout's timeline.
#include <string>

#include "engine/timeline/frame.h"

namespace engine::timeline {

class ActionTimeline;

enum class InnerActionType { LoopAction = 0, NoLoopAction = 1, SingleFrame = 2 };

class InnerActionFrame : public Frame {
public:
    // The animation name that stands for the inner timeline's whole frame range.
    static const char* const AnimationAllName;

    static InnerActionFrame* create();

    void setInnerActionType(InnerActionType type) { _innerActionType = type; }
    InnerActionType getInnerActionType() const { return _innerActionType; }
    void setSingleFrameIndex(int index) { _singleFrameIndex = index; }
    int getSingleFrameIndex() const { return _singleFrameIndex; }
    void setStartFrameIndex(int index) { _startFrameIndex = index; }
    int getStartFrameIndex() const { return _startFrameIndex; }
    void setEndFrameIndex(int index) { _endFrameIndex = index; }
    int getEndFrameIndex() const { return _endFrameIndex; }
    // With enter-with-name the range comes from the inner timeline's animation of that name.
    void setEnterWithName(bool enterWithName) { _enterWithName = enterWithName; }
    bool getEnterWithName() const { return _enterWithName; }
    void setAnimationName(const std::string& name) { _animationName = name; }
    const std::string& getAnimationName() const { return _animationName; }

    // On reaching its own index: plays the timeline action that the bound node runs under the
    // node's own tag.
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    InnerActionFrame* clone() const override;

protected:
    // Plays inner as this frame says: pause on the single frame, or play the range (from the
    // animation name when entering with name), cut so that it ends no later than the outer
    // timeline, looping for LoopAction.
    void playInnerAction(ActionTimeline* inner);

    InnerActionType _innerActionType = InnerActionType::LoopAction;
    int _singleFrameIndex = 0;
    int _startFrameIndex = 0;
    int _endFrameIndex = 0;
    bool _enterWithName = false;
    std::string _animationName;
};

}  // namespace engine::timeline
