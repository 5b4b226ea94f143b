#pragma once
// KQActionTimeline: the timeline action of a 2.x layout. On top of the runtime's timeline it
// reads the 2.x animation JSON, can drive one chosen node with every track (the animation
// target), can be stripped down to one named animation, and reports done at the end of a play
// that does not loop, so its runner drops it.
//
// While it runs it holds a reference to every node it is bound to, so a node removed from the
// tree during a play is never touched after it is gone. Main thread only.
#include <cjson/cJSON.h>

#include <string>

#include "engine/base/ref.h"
#include "engine/math/vec.h"
#include "engine/timeline/action_timeline.h"
#include "engine/timeline/frame.h"
#include "engine/timeline/timeline.h"

class KQActionTimeline : public engine::timeline::ActionTimeline {
public:
    using Frame = engine::timeline::Frame;
    using Timeline = engine::timeline::Timeline;

    // Auto-released and empty; no animation target.
    static KQActionTimeline* create();
    bool init() override;
    ~KQActionTimeline() override;

    // ---- reading the 2.x form (all results auto-released) ----
    // From the content object ("Animation", "AnimationList"); null when "Duration" is below 1.
    static KQActionTimeline* createActionTimeline(const cJSON* content);
    // "ActionTag", "Property" and "Frames"; frames of an unknown property are skipped.
    static Timeline* readTimeline(const cJSON* item);
    static Frame* readVisibleFrame(const cJSON* item);
    static Frame* readPositionFrame(const cJSON* item);
    static Frame* readScaleFrame(const cJSON* item);
    static Frame* readRotationSkewFrame(const cJSON* item);
    static Frame* readColorFrame(const cJSON* item);
    static Frame* readEventFrame(const cJSON* item);
    static Frame* readTextureFrame(const cJSON* item);
    static Frame* readAlphaFrame(const cJSON* item);
    static Frame* readAnchorPointFrame(const cJSON* item);
    static Frame* readZOrderFrame(const cJSON* item);
    static Frame* readInnerActionFrame(const cJSON* item);
    // "EasingData" "Type", and the item's own "Points" as x0, y0, x1, y1, ...
    static void readFrameEasingData(Frame* frame, const cJSON* item);

    // Same duration, speed, timeline clones, ranges and last-frame callback; no target, no
    // frame-event hook.
    KQActionTimeline* clone() const override;

    // Every track drives this node instead of the node its action tag names (not owned; it is
    // held while the timeline runs).
    void setAnimationTarget(engine::Node* node) { _animationTarget = node; }
    engine::Node* getAnimationTarget() const { return _animationTarget; }

    // Binds the timelines: all to the animation target, or each to the node below runner whose
    // action tag it has (nested layouts are bound, not entered).
    void startWithTarget(engine::Node* runner) override;
    // False while looping; otherwise true once the time has reached the end frame.
    bool isDone() const override;
    // Also lets go of the bound nodes.
    void stop() override;
    // Binds to node and shows frame, paused.
    void gotoFrame(engine::Node* node, int frame);
    // Unbinds every timeline and lets go of the bound nodes.
    void unbindNodes();
    // Stops all actions of each node below node (walked as startWithTarget does) that this
    // timeline animates.
    void stopAllNodeAction(engine::Node* node);
    // Seconds of the named range, 0 when it is missing; a null or empty name: the whole duration.
    float getAnimationDuration(const char* name) const;
    // Drops the timelines lying wholly outside the named range, and with framesOnly the frames
    // outside it from the others; an unknown name changes nothing.
    void removeOtherAnimationTimeline(const std::string& name, bool framesOnly);

    // ---- position key frames ----
    // Adds the node's current position to every position key frame.
    void setPositionFrameRelative(engine::Node* node);
    void setPositionFrameOffset(const engine::Vec2& offset);
    // Only frames whose bound node has that name.
    void setPositionFrameOffset(const std::string& nodeName, const engine::Vec2& offset);
    // In each timeline, the first position key frame with a bound node takes that node's position.
    void setFirstKeyframePosition();
    void setLastKeyframePosition(const engine::Vec2& position);
    // The index-th position key frame (counting position frames only) of each timeline.
    void setKeyframePosition(int index, const engine::Vec2& position);

protected:
    // The mix-in's animation action tag, else the user-data value.
    int getNodeActionTag(engine::Node* node) const override;
    // Nested layouts are not entered, unless the walk starts at one.
    bool shouldVisitChildren(engine::Node* node) const override;

private:
    void holdBoundNodes();

    engine::Node* _animationTarget = nullptr;
    engine::Node* _walkRoot = nullptr;
    engine::Vector<engine::Node> _boundNodes;
};
