/*
 * Binds the tracks of a layout animation to nodes, keeps those nodes alive while it plays, and
 * edits tracks and position key frames. startWithTarget binds either by walking the tree below the
 * runner or by giving each track the animation target, then holdBoundNodes takes references; stop
 * and unbindNodes undo both. During a walk _walkRoot tells shouldVisitChildren where the walk
 * began, and it is null at other times. The edits change this object's own timelines in place, and
 * those that look at a frame's node need the timelines to be bound first.
 */
#include "toolkit/layout/kq_action_timeline.h"

#include <cstdint>
#include <vector>

#include "engine/scene/node.h"
#include "engine/timeline/property_frames.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/touch/kq_base.h"

using engine::Node;
using engine::Vec2;
using engine::timeline::PositionFrame;

namespace {

// Calls fn for the position key frames of a timeline, in frame order, until fn returns false.
template <class Fn>
void forEachPositionFrame(const engine::timeline::Timeline* timeline, Fn fn) {
    // Frames of other kinds fail the cast and are passed over without calling fn, so a counter
    // kept in fn counts position frames only.
    for (engine::timeline::Frame* frame : timeline->getFrames())
        if (auto* position = dynamic_cast<PositionFrame*>(frame))
            if (!fn(position)) return;
}

}  // namespace

KQActionTimeline* KQActionTimeline::create() { return engine::createWithInit<KQActionTimeline>(); }

bool KQActionTimeline::init() { return ActionTimeline::init(); }

KQActionTimeline::~KQActionTimeline() = default;

KQActionTimeline* KQActionTimeline::clone() const {
    KQActionTimeline* copy = create();
    if (copy) cloneContentsInto(copy);
    return copy;
}

// ---- binding ----

int KQActionTimeline::getNodeActionTag(Node* node) const {
    // A node without the mix-in carries its tag as an integer stored in the user-data pointer, so
    // that field cannot also hold a real pointer on nodes matched by tag.
    if (KQBase* base = KQBase::convertToKQBase(node)) return base->getAnimationActionTag();
    return static_cast<int>(reinterpret_cast<intptr_t>(node->getUserData()));
}

bool KQActionTimeline::shouldVisitChildren(Node* node) const {
    // The runner may itself be a KQLayerJson. Without the first test the walk would stop right
    // there and nothing below it would be bound.
    return node == _walkRoot || dynamic_cast<KQLayerJson*>(node) == nullptr;
}

void KQActionTimeline::startWithTarget(Node* runner) {
    if (!_animationTarget) {
        _walkRoot = runner;
        ActionTimeline::startWithTarget(runner);
        _walkRoot = nullptr;
    } else {
        // Calling the Action version directly records the runner but skips the tree walk of
        // ActionTimeline, so action tags play no part when a target is set.
        engine::Action::startWithTarget(runner);
        for (Timeline* timeline : getTimelines()) timeline->setNode(_animationTarget);
    }
    holdBoundNodes();
}

void KQActionTimeline::holdBoundNodes() {
    // The new list is filled before it replaces the old one, so a node bound in both plays keeps
    // at least one reference throughout. A node driven by several tracks is held once.
    engine::Vector<Node> bound;
    for (Timeline* timeline : getTimelines())
        if (Node* node = timeline->getNode())
            if (!bound.contains(node)) bound.pushBack(node);
    _boundNodes = std::move(bound);
}

void KQActionTimeline::unbindNodes() {
    // The tracks let go of their nodes before the references are dropped, so none is left pointing
    // at a node that this releases.
    for (Timeline* timeline : getTimelines()) timeline->setNode(nullptr);
    _boundNodes.clear();
}

bool KQActionTimeline::isDone() const { return !isLoop() && isEndReached(); }

void KQActionTimeline::stop() {
    ActionTimeline::stop();
    unbindNodes();
}

void KQActionTimeline::gotoFrame(Node* node, int frame) {
    // Binding comes first because the frame is applied to the nodes the tracks hold at that
    // moment. The nodes stay bound and held afterwards.
    startWithTarget(node);
    gotoFrameAndPause(frame);
}

void KQActionTimeline::stopAllNodeAction(Node* node) {
    // Stopping actions during the walk could release nodes the walk still needs. They are gathered
    // with references first and stopped once it is over.
    std::vector<engine::RefPtr<Node>> animated;
    _walkRoot = node;
    foreachNodeWithTimelines(node, [&](Node* n, const engine::Vector<Timeline>&) { animated.emplace_back(n); });
    _walkRoot = nullptr;
    for (const auto& n : animated) n->stopAllActions();
}

float KQActionTimeline::getAnimationDuration(const char* name) const {
    // Frames run at 60 per second at speed 1. At time speed 2 a range from 30 to 90 lasts 60 / 120
    // = 0.5 seconds.
    const float framesPerSecond = getTimeSpeed() * 60.0f;
    if (name && *name) {
        const engine::timeline::AnimationInfo* info = getAnimationInfo(name);
        if (!info) return 0;
        return static_cast<float>(info->endIndex - info->startIndex) * 1.0f / framesPerSecond;
    }
    return static_cast<float>(getDuration()) * 1.0f / framesPerSecond;
}

void KQActionTimeline::removeOtherAnimationTimeline(const std::string& name, bool framesOnly) {
    const engine::timeline::AnimationInfo* info = getAnimationInfo(name);
    if (!info) return;
    const int start = info->startIndex;
    const int end = info->endIndex;
    std::vector<Timeline*> outside;
    for (Timeline* timeline : getTimelines()) {
        const engine::Vector<Frame>& frames = timeline->getFrames();
        if (frames.empty()) continue;
        // Looks only at the first and last frame, so it needs frames in ascending index order. For
        // the range 30 to 60, a track with frames 0 and 20 is dropped, while one with frames 0 and
        // 90 spans the range and is kept.
        if (frames.back()->getFrameIndex() < start || frames.front()->getFrameIndex() > end) {
            outside.push_back(timeline);
            continue;
        }
        if (!framesOnly) continue;
        // removeFrame changes the list that frames refers to, so the loop runs over a copy.
        engine::Vector<Frame> copy = frames;
        for (Frame* frame : copy)
            if (frame->getFrameIndex() < start || frame->getFrameIndex() > end) timeline->removeFrame(frame);
    }
    // Removal waits until here because removeTimeline changes the list the loop above goes
    // through.
    for (Timeline* timeline : outside) removeTimeline(timeline);
}

// ---- position key frames ----

void KQActionTimeline::setPositionFrameRelative(Node* node) {
    if (!node) return;
    setPositionFrameOffset(node->getPosition());
}

void KQActionTimeline::setPositionFrameOffset(const Vec2& offset) {
    for (Timeline* timeline : getTimelines())
        forEachPositionFrame(timeline, [&](PositionFrame* frame) {
            // Adds to the stored value, so repeated calls accumulate: a frame at (10, 5) shifted
            // twice by (3, 0) ends at (16, 5).
            frame->setPosition(frame->getPosition() + offset);
            return true;
        });
}

void KQActionTimeline::setPositionFrameOffset(const std::string& nodeName, const Vec2& offset) {
    for (Timeline* timeline : getTimelines())
        forEachPositionFrame(timeline, [&](PositionFrame* frame) {
            // Frames without a node are skipped, so before binding this changes nothing.
            if (frame->getNode() && frame->getNode()->getName() == nodeName)
                frame->setPosition(frame->getPosition() + offset);
            return true;
        });
}

void KQActionTimeline::setFirstKeyframePosition() {
    for (Timeline* timeline : getTimelines())
        forEachPositionFrame(timeline, [](PositionFrame* frame) {
            if (!frame->getNode()) return true;
            frame->setPosition(frame->getNode()->getPosition());
            return false;
        });
}

void KQActionTimeline::setLastKeyframePosition(const Vec2& position) {
    for (Timeline* timeline : getTimelines()) {
        PositionFrame* last = nullptr;
        forEachPositionFrame(timeline, [&](PositionFrame* frame) {
            last = frame;
            return true;
        });
        if (last) last->setPosition(position);
    }
}

void KQActionTimeline::setKeyframePosition(int index, const Vec2& position) {
    for (Timeline* timeline : getTimelines()) {
        int i = 0;
        forEachPositionFrame(timeline, [&](PositionFrame* frame) {
            // The index counts from 0. A negative one, or one past the last position frame,
            // matches nothing and leaves the timeline as it was.
            if (i++ != index) return true;
            frame->setPosition(position);
            return false;
        });
    }
}
