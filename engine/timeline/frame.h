#pragma once
// A key frame of a layout timeline: where it sits on the frame axis and how it eases to the next.
#include <vector>

#include "engine/action/tween_function.h"
#include "engine/base/ref.h"

namespace engine {
class Node;
}

namespace engine::timeline {

class Timeline;

class Frame : public Ref {
public:
    virtual bool init() { return true; }

    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    // Without tween the frame's value holds until the next key frame.
    void setTween(bool tween) { _tween = tween; }
    bool isTween() const { return _tween; }
    // The editor's numbering: -1 custom (the easing parameters are the Bezier points x0, y0, ...
    // x3, y3), 0 linear, 1-30 the curves of tweenfunc; any other number is linear.
    void setTweenType(tweenfunc::TweenType type) { _tweenType = type; }
    tweenfunc::TweenType getTweenType() const { return _tweenType; }
    void setEasingParams(const std::vector<float>& params) { _easingParams = params; }
    const std::vector<float>& getEasingParams() const { return _easingParams; }

    void setTimeline(Timeline* timeline) { _timeline = timeline; }
    Timeline* getTimeline() const { return _timeline; }
    // The node this frame drives (not retained); null leaves the frame without effect on nodes.
    virtual void setNode(Node* node) { _node = node; }
    Node* getNode() const { return _node; }

    // The play head entered this key frame's span at currentFrameIndex; nextFrame is the
    // following key frame of the timeline, or null after the last one.
    virtual void onEnter(Frame* nextFrame, int currentFrameIndex);
    // percent is the linear progress 0..1 through the span to the next key frame.
    void apply(float percent);
    // The eased progress for a linear one.
    float tweenPercent(float percent) const;

    // An auto-released copy of the frame's values, unbound from timeline and node.
    virtual Frame* clone() const = 0;

protected:
    virtual void onApply(float percent);
    // Copies index, tween flag, tween type and easing parameters into another frame.
    void cloneProperty(Frame* target) const;

    int _frameIndex = 0;
    bool _tween = true;
    tweenfunc::TweenType _tweenType = tweenfunc::Linear;
    std::vector<float> _easingParams;
    Timeline* _timeline = nullptr;
    Node* _node = nullptr;
};

}  // namespace engine::timeline
