#pragma once
// Animations and their timelines. A timeline keys one property of one bone or slot (or the
// events, or the draw order) over time; applying an animation at a time sets those
// properties on a skeleton, mixed with the current pose by alpha.
#include <memory>
#include <string>
#include <vector>

#include "engine/skeleton/skeleton_data.h"

namespace engine {
namespace skel {

class Skeleton;

class Timeline {
public:
    virtual ~Timeline() = default;
    // time is in the animation's range (the caller wraps or clamps it).
    virtual void apply(Skeleton& skeleton, float time, float alpha) const = 0;
    virtual float getDuration() const = 0;
};

// Keyed values with a curve per key towards the next one.
class CurveTimeline : public Timeline {
public:
    explicit CurveTimeline(int frameCount);
    int getFrameCount() const { return static_cast<int>(_curves.size() / 5); }
    void setLinear(int frame);
    void setStepped(int frame);
    // Cubic Bezier from (0, 0) to (1, 1) through (cx1, cy1) and (cx2, cy2).
    void setCurve(int frame, float cx1, float cy1, float cx2, float cy2);
    // Eased progress (0-1) between key frame and the next for linear progress percent.
    float getCurvePercent(int frame, float percent) const;

private:
    // Per frame: type (0 linear, 1 stepped, 2 Bezier) then the four control values.
    std::vector<float> _curves;
};

// Index of the last key whose time is at most t (keys sorted; t >= the first key).
int findKey(const std::vector<float>& frames, int stride, float t);

class RotateTimeline : public CurveTimeline {
public:
    RotateTimeline(int frameCount, int boneIndex);
    void setFrame(int frame, float time, float angle);
    void apply(Skeleton& skeleton, float time, float alpha) const override;
    float getDuration() const override { return frames[frames.size() - 2]; }
    int boneIndex;
    std::vector<float> frames;  // time, angle
};

// Translate, scale and shear share the (time, x, y) layout.
class BoneXYTimeline : public CurveTimeline {
public:
    enum class Kind { Translate, Scale, Shear };
    BoneXYTimeline(Kind kind, int frameCount, int boneIndex);
    void setFrame(int frame, float time, float x, float y);
    void apply(Skeleton& skeleton, float time, float alpha) const override;
    float getDuration() const override { return frames[frames.size() - 3]; }
    Kind kind;
    int boneIndex;
    std::vector<float> frames;  // time, x, y
};

class ColorTimeline : public CurveTimeline {
public:
    ColorTimeline(int frameCount, int slotIndex);
    void setFrame(int frame, float time, float r, float g, float b, float a);
    void apply(Skeleton& skeleton, float time, float alpha) const override;
    float getDuration() const override { return frames[frames.size() - 5]; }
    int slotIndex;
    std::vector<float> frames;  // time, r, g, b, a
};

class AttachmentTimeline : public Timeline {
public:
    AttachmentTimeline(int frameCount, int slotIndex);
    void setFrame(int frame, float time, const std::string& attachmentName);
    void apply(Skeleton& skeleton, float time, float alpha) const override;
    float getDuration() const override { return frames.back(); }
    int slotIndex;
    std::vector<float> frames;  // time
    std::vector<std::string> names;  // "" clears the slot
};

class EventTimeline : public Timeline {
public:
    explicit EventTimeline(std::vector<Event> events) : events(std::move(events)) {}
    // Events fire from the animation state, not when posing.
    void apply(Skeleton&, float, float) const override {}
    float getDuration() const override { return events.back().time; }
    std::vector<Event> events;  // sorted by time
};

class DrawOrderTimeline : public Timeline {
public:
    DrawOrderTimeline() = default;
    void apply(Skeleton& skeleton, float time, float alpha) const override;
    float getDuration() const override { return frames.back(); }
    std::vector<float> frames;  // time
    // Per key: slot index for each draw position; empty means the setup order.
    std::vector<std::vector<int>> drawOrders;
};

class Animation {
public:
    Animation(const std::string& name, std::vector<std::unique_ptr<Timeline>> timelines, float duration);
    const std::string& getName() const { return _name; }
    float getDuration() const { return _duration; }
    const std::vector<std::unique_ptr<Timeline>>& getTimelines() const { return _timelines; }
    // The animation's event keys (null when it has none).
    const EventTimeline* getEventTimeline() const { return _events; }

    // Poses the skeleton at time (seconds; wrapped when looping, else clamped to the
    // animation), mixed into the current pose by alpha (1 sets it outright).
    void apply(Skeleton& skeleton, double time, bool loop, float alpha = 1) const;
    float poseTime(double time, bool loop) const;

private:
    std::string _name;
    std::vector<std::unique_ptr<Timeline>> _timelines;
    const EventTimeline* _events = nullptr;
    float _duration;
};

}  // namespace skel
}  // namespace engine
