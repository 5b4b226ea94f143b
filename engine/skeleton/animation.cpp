/*
 * Turns keyed values into a skeleton's pose. An animation first maps the requested time into its
 * own range, then lets its timelines write to the skeleton in turn. A curved timeline finds the
 * key before that time, eases the progress towards the next key and moves the bone or slot from
 * its current value to the result by alpha. The search needs keys sorted by time, and a timeline
 * leaves its target alone before its first key.
 */
#include "engine/skeleton/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/skeleton/skeleton.h"

namespace engine {
namespace skel {

namespace {

// The types are floats because they share an array with the control values; such small whole
// numbers are exact, so == is reliable.
constexpr float kLinear = 0, kStepped = 1, kBezier = 2;

// Degrees brought into [-180, 180], so rotations take the short way round.
float wrapDegrees(float degrees) { return std::remainder(degrees, 360.0f); }

// One axis of a cubic Bezier whose ends are 0 and 1, so the first end's term drops out. With s =
// 0.5, c1 = 0 and c2 = 1 it gives 0.375 + 0.125 = 0.5.
float bezierAxis(float s, float c1, float c2) {
    float t = 1 - s;
    return 3 * t * t * s * c1 + 3 * t * s * s * c2 + s * s * s;
}

// Progress between key i and i + 1 (interpolation fraction before easing).
float keyFraction(const std::vector<float>& frames, int stride, int i, float time) {
    float t0 = frames[static_cast<size_t>(i * stride)];
    float t1 = frames[static_cast<size_t>((i + 1) * stride)];
    // Keys that share a time would divide by zero; the later key counts as reached.
    if (t1 <= t0) return 1;
    return clampf((time - t0) / (t1 - t0), 0, 1);
}

}  // namespace

int findKey(const std::vector<float>& frames, int stride, float t) {
    // Binary search over key numbers, not array positions. With times 0, 1, 2 and t = 1.5, mid 1
    // raises lo to 1, mid 2 lowers hi to 1, and the result is 1.
    int lo = 0, hi = static_cast<int>(frames.size()) / stride - 1;
    while (lo < hi) {
        // Rounding up keeps mid above lo. Rounded down, lo = 0 and hi = 1 would give mid = 0 and
        // the loop could go on forever.
        int mid = (lo + hi + 1) / 2;
        if (frames[static_cast<size_t>(mid * stride)] <= t) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

// The zeros equal kLinear, so keys are linear until a setter says otherwise. Five floats are kept
// per key.
CurveTimeline::CurveTimeline(int frameCount) : _curves(static_cast<size_t>(std::max(frameCount, 1)) * 5, 0.0f) {}

void CurveTimeline::setLinear(int frame) { _curves[static_cast<size_t>(frame) * 5] = kLinear; }

void CurveTimeline::setStepped(int frame) { _curves[static_cast<size_t>(frame) * 5] = kStepped; }

void CurveTimeline::setCurve(int frame, float cx1, float cy1, float cx2, float cy2) {
    float* c = &_curves[static_cast<size_t>(frame) * 5];
    c[0] = kBezier;
    // x must stay monotonic for the curve to be a function of time.
    c[1] = clampf(cx1, 0, 1);
    // The y values are not clamped, so a curve may overshoot its keys.
    c[2] = cy1;
    c[3] = clampf(cx2, 0, 1);
    c[4] = cy2;
}

float CurveTimeline::getCurvePercent(int frame, float percent) const {
    const float* c = &_curves[static_cast<size_t>(frame) * 5];
    if (c[0] == kLinear) return percent;
    // Zero progress holds this key's value until the next key is reached.
    if (c[0] == kStepped) return 0;
    // Bisection on the curve parameter: x(s) is monotonic, 18 steps give ~4e-6.
    float lo = 0, hi = 1, s = percent;
    for (int i = 0; i < 18; ++i) {
        s = (lo + hi) * 0.5f;
        if (bezierAxis(s, c[1], c[3]) < percent) lo = s;
        else hi = s;
    }
    // s now solves x(s) = percent, and y at the same s is the eased progress.
    s = (lo + hi) * 0.5f;
    return bezierAxis(s, c[2], c[4]);
}

RotateTimeline::RotateTimeline(int frameCount, int boneIndex)
    : CurveTimeline(frameCount), boneIndex(boneIndex), frames(static_cast<size_t>(frameCount) * 2, 0.0f) {}

// The angle is relative to the bone's setup rotation, which apply adds. Frames must be filled in
// rising order of time for findKey.
void RotateTimeline::setFrame(int frame, float time, float angle) {
    frames[static_cast<size_t>(frame) * 2] = time;
    frames[static_cast<size_t>(frame) * 2 + 1] = angle;
}

void RotateTimeline::apply(Skeleton& skeleton, float time, float alpha) const {
    if (time < frames[0]) return;
    Bone& bone = skeleton.getBones()[static_cast<size_t>(boneIndex)];
    int last = static_cast<int>(frames.size()) / 2 - 1;
    float angle;
    // From the last key on its value is held. This also keeps the branch below from reading a key
    // after the last one.
    if (time >= frames[static_cast<size_t>(last) * 2]) {
        angle = frames[static_cast<size_t>(last) * 2 + 1];
    } else {
        int i = findKey(frames, 2, time);
        float p = getCurvePercent(i, keyFraction(frames, 2, i, time));
        float a0 = frames[static_cast<size_t>(i) * 2 + 1];
        float a1 = frames[static_cast<size_t>(i) * 2 + 3];
        // From 350 to 10 degrees the difference of -340 wraps to 20, so halfway the angle is 360
        // and not 180.
        angle = a0 + wrapDegrees(a1 - a0) * p;
    }
    // The step towards the target is wrapped as well: a bone at 170 with a target of -170 turns by
    // 20, and alpha 0.5 leaves it at 180. With alpha 1 it may differ from the target by full
    // turns.
    float amount = wrapDegrees(bone.getData().rotation + angle - bone.rotation);
    bone.rotation += amount * alpha;
}

BoneXYTimeline::BoneXYTimeline(Kind kind, int frameCount, int boneIndex)
    : CurveTimeline(frameCount), kind(kind), boneIndex(boneIndex), frames(static_cast<size_t>(frameCount) * 3, 0.0f) {}

void BoneXYTimeline::setFrame(int frame, float time, float x, float y) {
    size_t i = static_cast<size_t>(frame) * 3;
    frames[i] = time;
    frames[i + 1] = x;
    frames[i + 2] = y;
}

void BoneXYTimeline::apply(Skeleton& skeleton, float time, float alpha) const {
    if (time < frames[0]) return;
    Bone& bone = skeleton.getBones()[static_cast<size_t>(boneIndex)];
    int last = static_cast<int>(frames.size()) / 3 - 1;
    float x, y;
    if (time >= frames[static_cast<size_t>(last) * 3]) {
        x = frames[static_cast<size_t>(last) * 3 + 1];
        y = frames[static_cast<size_t>(last) * 3 + 2];
    } else {
        int i = findKey(frames, 3, time);
        float p = getCurvePercent(i, keyFraction(frames, 3, i, time));
        size_t k = static_cast<size_t>(i) * 3;
        // k + 4 and k + 5 are the x and y of the next key, three floats further on.
        x = frames[k + 1] + (frames[k + 4] - frames[k + 1]) * p;
        y = frames[k + 2] + (frames[k + 5] - frames[k + 2]) * p;
    }
    const BoneData& data = bone.getData();
    switch (kind) {
    case Kind::Translate:
        // Keyed translation and shear are offsets added to the setup pose.
        bone.x += (data.x + x - bone.x) * alpha;
        bone.y += (data.y + y - bone.y) * alpha;
        break;
    case Kind::Scale:
        // Keyed scale is a factor on the setup scale. Setup 2 and key 1.5 aim at 3; a bone now at
        // 1 with alpha 0.5 gets 2.
        bone.scaleX += (data.scaleX * x - bone.scaleX) * alpha;
        bone.scaleY += (data.scaleY * y - bone.scaleY) * alpha;
        break;
    case Kind::Shear:
        bone.shearX += (data.shearX + x - bone.shearX) * alpha;
        bone.shearY += (data.shearY + y - bone.shearY) * alpha;
        break;
    }
}

ColorTimeline::ColorTimeline(int frameCount, int slotIndex)
    : CurveTimeline(frameCount), slotIndex(slotIndex), frames(static_cast<size_t>(frameCount) * 5, 0.0f) {}

void ColorTimeline::setFrame(int frame, float time, float r, float g, float b, float a) {
    size_t i = static_cast<size_t>(frame) * 5;
    frames[i] = time;
    frames[i + 1] = r;
    frames[i + 2] = g;
    frames[i + 3] = b;
    frames[i + 4] = a;
}

void ColorTimeline::apply(Skeleton& skeleton, float time, float alpha) const {
    if (time < frames[0]) return;
    int last = static_cast<int>(frames.size()) / 5 - 1;
    float c[4];
    if (time >= frames[static_cast<size_t>(last) * 5]) {
        for (int j = 0; j < 4; ++j) c[j] = frames[static_cast<size_t>(last) * 5 + 1 + static_cast<size_t>(j)];
    } else {
        int i = findKey(frames, 5, time);
        float p = getCurvePercent(i, keyFraction(frames, 5, i, time));
        size_t k = static_cast<size_t>(i) * 5;
        for (size_t j = 0; j < 4; ++j) c[j] = frames[k + 1 + j] + (frames[k + 6 + j] - frames[k + 1 + j]) * p;
    }
    // Unlike the bone values, keyed colours replace the slot's colour without reference to a setup
    // colour.
    Color4F& color = skeleton.getSlots()[static_cast<size_t>(slotIndex)].color;
    // At full weight the keyed colour is stored directly, without rounding from the mix.
    if (alpha >= 1) {
        color = Color4F(c[0], c[1], c[2], c[3]);
    } else {
        color.r += (c[0] - color.r) * alpha;
        color.g += (c[1] - color.g) * alpha;
        color.b += (c[2] - color.b) * alpha;
        color.a += (c[3] - color.a) * alpha;
    }
}

AttachmentTimeline::AttachmentTimeline(int frameCount, int slotIndex)
    : slotIndex(slotIndex), frames(static_cast<size_t>(frameCount), 0.0f), names(static_cast<size_t>(frameCount)) {}

void AttachmentTimeline::setFrame(int frame, float time, const std::string& attachmentName) {
    frames[static_cast<size_t>(frame)] = time;
    names[static_cast<size_t>(frame)] = attachmentName;
}

// Alpha is ignored, since an attachment cannot be partly shown: even a barely mixed animation
// switches it at once.
void AttachmentTimeline::apply(Skeleton& skeleton, float time, float) const {
    if (time < frames[0]) return;
    const std::string& name = names[static_cast<size_t>(findKey(frames, 1, time))];
    Slot& slot = skeleton.getSlots()[static_cast<size_t>(slotIndex)];
    slot.setAttachment(name.empty() ? nullptr : skeleton.getAttachment(slotIndex, name));
}

void DrawOrderTimeline::apply(Skeleton& skeleton, float time, float) const {
    if (time < frames[0]) return;
    const std::vector<int>& order = drawOrders[static_cast<size_t>(findKey(frames, 1, time))];
    std::vector<Slot*>& drawOrder = skeleton.getDrawOrder();
    std::vector<Slot>& slots = skeleton.getSlots();
    // The pointers refer to elements of the skeleton's slot vector, so they hold only while that
    // vector is not reallocated. A non-empty order needs a valid slot index for every draw
    // position.
    for (size_t i = 0; i < drawOrder.size(); ++i)
        drawOrder[i] = &slots[order.empty() ? i : static_cast<size_t>(order[i])];
}

Animation::Animation(const std::string& name, std::vector<std::unique_ptr<Timeline>> timelines, float duration)
    : _name(name), _timelines(std::move(timelines)), _duration(duration) {
    // If there are several event timelines, the last one is kept.
    for (const auto& t : _timelines)
        if (auto* events = dynamic_cast<const EventTimeline*>(t.get())) _events = events;
}

float Animation::poseTime(double time, bool loop) const {
    // time == time is false only for NaN, which would otherwise pass through fmod into the
    // timelines.
    if (_duration <= 0 || !(time == time)) return 0;
    if (loop) {
        double t = std::fmod(time, static_cast<double>(_duration));
        // fmod keeps the sign of the time: with duration 2, -0.5 stays -0.5 and becomes 1.5 here.
        if (t < 0) t += _duration;
        // Rounding can land exactly on the duration, which is the next loop's start.
        return t >= _duration ? 0.0f : static_cast<float>(t);
    }
    return time <= 0 ? 0.0f : (time >= _duration ? _duration : static_cast<float>(time));
}

void Animation::apply(Skeleton& skeleton, double time, bool loop, float alpha) const {
    float t = poseTime(time, loop);
    // Timelines run in stored order, so where two set the same property the later one is mixed
    // over the earlier.
    for (const auto& timeline : _timelines) timeline->apply(skeleton, t, alpha);
}

}  // namespace skel
}  // namespace engine
