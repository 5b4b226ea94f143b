/*
 * Turns elapsed time into a frame number and hands that frame to a set of timelines, which are
 * bound to nodes by matching action tags. The timelines sit in one tag-ordered list that drives
 * playback and in per-tag groups that serve the binding walk, so adding and removing must change
 * both. Jumps show a frame at once and bump a generation counter; stepping compares it after
 * callbacks, so one that moves the play head ends the step in progress. Frames stay ordered as 0
 * <= start <= end <= duration, so the duration must be set before a range is played.
 */
#include "engine/timeline/action_timeline.h"

#include <cmath>
#include <cstdint>

#include "engine/action/action_manager.h"
#include "engine/base/log.h"
#include "engine/scene/node.h"

namespace engine::timeline {

namespace {

// Deltas arrive as floats; a thousandth of a frame keeps 30 steps of 1/60 s on frame 30.
constexpr double kFrameEpsilon = 1e-3;

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

ActionTimeline* ActionTimeline::create() { return createWithInit<ActionTimeline>(); }

bool ActionTimeline::init() { return true; }

ActionTimeline::~ActionTimeline() {
    for (Timeline* timeline : _timelineList) timeline->setActionTimeline(nullptr);
}

// --- play head

void ActionTimeline::gotoFrameAndPlay(int startIndex) { gotoFrameAndPlay(startIndex, true); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop) { gotoFrameAndPlay(startIndex, _duration, loop); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop) {
    // The end is clamped against the clamped start, so a backward range shrinks to one frame: with
    // duration 60, 40-20 becomes 40-40 and 70-90 becomes 60-60.
    int start = clampInt(startIndex, 0, _duration);
    int end = clampInt(endIndex, start, _duration);
    if (start != startIndex || end != endIndex)
        logf(LogLevel::Debug, "engine", "%s: range %d-%d kept within 0-%d as %d-%d", __func__, startIndex, endIndex,
             _duration, start, end);
    _startFrame = start;
    _endFrame = end;
    _loop = loop;
    _playing = true;
    _time = start * kFrameInterval;
    jumpTo(start);
}

void ActionTimeline::gotoFrameAndPause(int startIndex) {
    int frame = clampInt(startIndex, 0, _duration);
    _startFrame = frame;
    if (_endFrame < frame) _endFrame = frame;
    _playing = false;
    _time = frame * kFrameInterval;
    jumpTo(frame);
}

void ActionTimeline::play(const std::string& animationName, bool loop) {
    const AnimationInfo* info = getAnimationInfo(animationName);
    if (!info) {
        logf(LogLevel::Debug, "engine", "%s: no animation '%s'", __func__, animationName.c_str());
        return;
    }
    AnimationInfo range = *info;  // the play may run callbacks that change the infos
    gotoFrameAndPlay(range.startIndex, range.endIndex, loop);
}

void ActionTimeline::setDuration(int duration) {
    _duration = duration < 0 ? 0 : duration;
    _endFrame = _duration;
    if (_startFrame > _duration) _startFrame = _duration;
    if (_currentFrame > _duration) _currentFrame = _duration;
}

void ActionTimeline::setCurrentFrame(int frameIndex) {
    if (frameIndex < _startFrame || frameIndex > _endFrame) {
        logf(LogLevel::Debug, "engine", "%s: frame %d is outside %d-%d", __func__, frameIndex, _startFrame, _endFrame);
        return;
    }
    _time = frameIndex * kFrameInterval;
    jumpTo(frameIndex);
}

bool ActionTimeline::isEndReached() const {
    return !_loop && _time / kFrameInterval + kFrameEpsilon >= _endFrame;
}

int ActionTimeline::frameAtTime() const {
    // The clamp catches the epsilon: in range 10-19, a time of 19.9995 frames plus 0.001 floors to
    // 20 and is brought back to 19.
    return clampInt(static_cast<int>(std::floor(_time / kFrameInterval + kFrameEpsilon)), _startFrame, _endFrame);
}

void ActionTimeline::jumpTo(int frameIndex) {
    // Bumped before gotoTimelines reads the counter, so this jump doesn't cancel itself, only the
    // loops it was called from.
    ++_generation;
    _lastFrameReached = false;
    gotoTimelines(frameIndex);
}

bool ActionTimeline::reachLastFrame() {
    if (_lastFrameReached) return true;
    // Set before the callback runs, because a jump inside it clears the flag for the new play and
    // a later write would undo that.
    _lastFrameReached = true;
    if (!_lastFrameCallback) return true;
    Node* target = getTarget();
    ActionManager* manager = target ? target->getActionManager() : nullptr;
    // Only a play that its target's manager runs can be removed from it (one inside a
    // sequence is run by the sequence).
    const bool managed = manager && manager->isRunning(this, target);
    const unsigned generation = _generation;
    const unsigned stops = _stops;
    LastFrameCallback callback = _lastFrameCallback;  // it may replace or clear itself
    callback();
    if (generation != _generation || stops != _stops || !_playing) return false;
    return !managed || manager->isRunning(this, target);
}

bool ActionTimeline::stepTimelines(int frameIndex) {
    const unsigned generation = _generation;
    _currentFrame = frameIndex;
    Vector<Timeline> timelines = _timelineList;  // callbacks may add or remove timelines
    for (Timeline* timeline : timelines) {
        timeline->stepToFrame(frameIndex);
        // The jump has already shown its own frame, so going on would put the remaining timelines
        // back on the older one.
        if (generation != _generation) return false;
    }
    return true;
}

bool ActionTimeline::gotoTimelines(int frameIndex) {
    const unsigned generation = _generation;
    _currentFrame = frameIndex;
    Vector<Timeline> timelines = _timelineList;
    for (Timeline* timeline : timelines) {
        timeline->gotoFrame(frameIndex);
        if (generation != _generation) return false;
    }
    return true;
}

void ActionTimeline::step(float delta) {
    if (!_playing) return;
    const double advance = static_cast<double>(delta) * _timeSpeed;
    // Written as a negated test so that NaN is rejected along with zero and negative advances; a
    // negative time speed therefore doesn't play backwards.
    if (!(advance > 0)) return;
    RefPtr<ActionTimeline> keep(this);  // a frame-event callback may stop and release us
    _time += advance;
    const double frames = _time / kFrameInterval + kFrameEpsilon;
    if (!_loop) {
        if (frames >= _endFrame) {
            _time = _endFrame * kFrameInterval;
            // Cleared before the timelines and callback run, so a replay started from either isn't
            // switched off afterwards.
            _playing = false;
            if (stepTimelines(_endFrame)) reachLastFrame();
            return;
        }
        stepTimelines(frameAtTime());
        return;
    }
    if (frames < _endFrame + 1) {
        const int frame = frameAtTime();
        if (stepTimelines(frame) && frame == _endFrame) reachLastFrame();
        return;
    }
    // Finish the pass, then go on from the start frame with the time left over; whole passes
    // beyond one are dropped, so a huge delta costs no more than one.
    const double passEnd = (_endFrame + 1) * kFrameInterval;
    const double period = (_endFrame - _startFrame + 1) * kFrameInterval;
    // Example with range 10-19: the pass ends at 20 frames and the period is 10, so a time of 43.5
    // frames leaves 3.5 over and play resumes at 13.5, showing frame 13.
    double over = std::fmod(_time - passEnd, period);
    // The epsilon can end a pass while _time is still just short of passEnd, which makes the
    // remainder negative.
    if (!(over > 0)) over = 0;
    if (!stepTimelines(_endFrame)) return;
    if (!reachLastFrame()) return;
    // Written only after the callbacks have let the step go on, since a jump made by one has set
    // its own _time.
    _time = _startFrame * kFrameInterval + over;
    _lastFrameReached = false;
    if (!gotoTimelines(_startFrame)) return;
    int frame = frameAtTime();
    if (frame == _startFrame) return;
    if (stepTimelines(frame) && frame == _endFrame) reachLastFrame();
}

void ActionTimeline::stop() {
    ++_stops;
    Action::stop();
}

// --- timelines

void ActionTimeline::addTimeline(Timeline* timeline) {
    if (!timeline || _timelineList.contains(timeline)) return;
    const int tag = timeline->getActionTag();
    // Walks back from the end past greater tags only: a new 3 among 1, 3, 3, 5 goes just before
    // the 5.
    std::size_t at = _timelineList.size();
    while (at > 0 && _timelineList.at(at - 1)->getActionTag() > tag) --at;
    _timelineList.insert(at, timeline);
    _timelineMap[tag].pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline) {
    if (!timeline || !_timelineList.contains(timeline)) return;
    RefPtr<Timeline> keep(timeline);
    timeline->setActionTimeline(nullptr);
    // Searches the groups instead of looking up the timeline's tag, so removal works even if that
    // tag has changed since it was added.
    for (auto it = _timelineMap.begin(); it != _timelineMap.end(); ++it) {
        if (!it->second.contains(timeline)) continue;
        it->second.eraseObject(timeline);
        if (it->second.empty()) _timelineMap.erase(it);
        break;
    }
    _timelineList.eraseObject(timeline);
}

const Vector<Timeline>* ActionTimeline::getTimelinesForTag(int actionTag) const {
    auto it = _timelineMap.find(actionTag);
    return it == _timelineMap.end() ? nullptr : &it->second;
}

// --- animation infos

void ActionTimeline::addAnimationInfo(const AnimationInfo& info) {
    if (!_animationInfos.emplace(info.name, info).second)
        logf(LogLevel::Debug, "engine", "%s: animation '%s' already exists", __func__, info.name.c_str());
}

void ActionTimeline::removeAnimationInfo(const std::string& name) { _animationInfos.erase(name); }

bool ActionTimeline::isAnimationInfoExists(const std::string& name) const {
    return _animationInfos.find(name) != _animationInfos.end();
}

const AnimationInfo* ActionTimeline::getAnimationInfo(const std::string& name) const {
    auto it = _animationInfos.find(name);
    return it == _animationInfos.end() ? nullptr : &it->second;
}

// --- frame events

void ActionTimeline::emitFrameEvent(Frame* frame) {
    if (!_frameEventCallback) return;
    FrameEventCallback callback = _frameEventCallback;  // it may replace itself while running
    callback(frame);
}

// --- binding to nodes

int ActionTimeline::getNodeActionTag(Node* node) const {
    // The tag is the number stored in the user-data pointer itself, which is never dereferenced;
    // null user data gives 0, the value the walk skips.
    return static_cast<int>(reinterpret_cast<intptr_t>(node->getUserData()));
}

bool ActionTimeline::shouldVisitChildren(Node* /*node*/) const { return true; }

void ActionTimeline::foreachNodeWithTimelines(Node* target,
                                              const std::function<void(Node*, const Vector<Timeline>&)>& fn) {
    if (!target) return;
    const int tag = getNodeActionTag(target);
    if (tag != 0) {
        auto it = _timelineMap.find(tag);
        if (it != _timelineMap.end() && !it->second.empty()) {
            // A copy, so that fn may add or remove timelines; the children are copied below so it
            // may also change the node tree.
            Vector<Timeline> timelines = it->second;
            fn(target, timelines);
        }
    }
    if (!shouldVisitChildren(target)) return;
    Vector<Node> children = target->getChildren();
    for (Node* child : children) foreachNodeWithTimelines(child, fn);
}

void ActionTimeline::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    // Unbinds all first, so a timeline whose tag isn't found below the new target doesn't keep a
    // node of the previous one. When several nodes share a tag, the last one visited wins.
    for (Timeline* timeline : _timelineList) timeline->setNode(nullptr);
    foreachNodeWithTimelines(target, [](Node* node, const Vector<Timeline>& timelines) {
        for (Timeline* timeline : timelines) timeline->setNode(node);
    });
}

bool ActionTimeline::isDone() const { return false; }

// --- copies

void ActionTimeline::cloneContentsInto(ActionTimeline* clone) const {
    // setDuration also makes the clone's end frame the full duration, whatever range this action
    // is playing.
    clone->setDuration(_duration);
    clone->setTimeSpeed(_timeSpeed);
    for (Timeline* timeline : _timelineList) clone->addTimeline(timeline->clone());
    for (const auto& entry : _animationInfos) clone->addAnimationInfo(entry.second);
    clone->setLastFrameCallFunc(_lastFrameCallback);
}

ActionTimeline* ActionTimeline::clone() const {
    ActionTimeline* copy = create();
    if (copy) cloneContentsInto(copy);
    return copy;
}

ActionTimeline* ActionTimeline::reverse() const {
    logf(LogLevel::Debug, "engine", "%s: a timeline action has no reverse", __func__);
    return nullptr;
}

}  // namespace engine::timeline
