#pragma once
// The layout editor's timeline action: timelines of every animated node on one frame axis,
// named ranges of that axis (animation infos), and a play head that the action manager steps.
#include <functional>
#include <map>
#include <string>

#include "engine/action/action.h"
#include "engine/base/ref.h"
#include "engine/timeline/timeline.h"

namespace engine::timeline {

struct AnimationInfo {
    std::string name;
    int startIndex = 0;
    int endIndex = 0;
    AnimationInfo() = default;
    AnimationInfo(std::string n, int start, int end) : name(std::move(n)), startIndex(start), endIndex(end) {}
};

class ActionTimeline : public Action {
public:
    using FrameEventCallback = std::function<void(Frame*)>;
    using LastFrameCallback = std::function<void()>;

    static ActionTimeline* create();
    virtual bool init();
    ~ActionTimeline() override;

    // --- play head. Frames are 1/60 s of timeline time; the time speed scales the step's delta.
    // Plays frames start to end. A looping play shows the end frame for one frame interval, then
    // goes on from the start frame; a play that does not loop stops on the end frame.
    void gotoFrameAndPlay(int startIndex);  // to the end of the duration, looping
    void gotoFrameAndPlay(int startIndex, bool loop);
    void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    // Shows startIndex and pauses there; it becomes the start frame.
    void gotoFrameAndPause(int startIndex);
    // Plays the range of the animation info of that name; an unknown name changes nothing.
    void play(const std::string& animationName, bool loop);
    void pause() { _playing = false; }
    void resume() { _playing = true; }
    bool isPlaying() const { return _playing; }

    void setTimeSpeed(float speed) { _timeSpeed = speed; }
    float getTimeSpeed() const { return _timeSpeed; }
    // The duration in frames; it also becomes the end frame.
    void setDuration(int duration);
    int getDuration() const { return _duration; }
    int getStartFrame() const { return _startFrame; }
    int getEndFrame() const { return _endFrame; }
    // Moves the play head to a frame between start and end and shows it.
    void setCurrentFrame(int frameIndex);
    int getCurrentFrame() const { return _currentFrame; }
    bool isLoop() const { return _loop; }
    // Seconds of timeline time from frame 0.
    float getCurrentTime() const { return static_cast<float>(_time); }
    float getFrameInterval() const { return static_cast<float>(kFrameInterval); }
    // Not looping and the time has reached the end frame.
    bool isEndReached() const;

    // --- timelines, grouped by action tag in ascending order (equal tags in the order added).
    void addTimeline(Timeline* timeline);
    void removeTimeline(Timeline* timeline);
    const Vector<Timeline>& getTimelines() const { return _timelineList; }
    // The timelines of one action tag, or null.
    const Vector<Timeline>* getTimelinesForTag(int actionTag) const;

    // --- animation infos, by name; the first one added under a name is kept.
    void addAnimationInfo(const AnimationInfo& info);
    void removeAnimationInfo(const std::string& name);
    bool isAnimationInfoExists(const std::string& name) const;
    // Null when there is none of that name.
    const AnimationInfo* getAnimationInfo(const std::string& name) const;
    const std::map<std::string, AnimationInfo>& getAnimationInfos() const { return _animationInfos; }

    // --- frame events: event frames hand themselves to this callback.
    void setFrameEventCallFunc(FrameEventCallback callback) { _frameEventCallback = std::move(callback); }
    void clearFrameEventCallFunc() { _frameEventCallback = nullptr; }
    void emitFrameEvent(Frame* frame);

    // --- last frame: called once each time the play reaches its end frame (once per pass of a
    // looping play), after that frame is shown; never by a jump, never after a stop. It may
    // stop, replay or release the timeline: the step in progress then ends.
    void setLastFrameCallFunc(LastFrameCallback callback) { _lastFrameCallback = std::move(callback); }
    void clearLastFrameCallFunc() { _lastFrameCallback = nullptr; }

    // Calls fn for target and every node below it (depth first, children in order) whose action
    // tag is not 0 and has timelines here.
    void foreachNodeWithTimelines(Node* target, const std::function<void(Node*, const Vector<Timeline>&)>& fn);

    // --- Action
    // Same duration, time speed, a clone of every timeline and every animation info, and the
    // last-frame callback; the play head at frame 0 and no frame-event callback.
    ActionTimeline* clone() const override;
    ActionTimeline* reverse() const override;
    // Binds each timeline to the node of its action tag below target (target included).
    void startWithTarget(Node* target) override;
    // Never done: the timeline stays on its runner until it is stopped.
    bool isDone() const override;
    void step(float delta) override;
    void stop() override;

protected:
    // A node's action tag: by default its user-data value.
    virtual int getNodeActionTag(Node* node) const;
    // Whether the walk of foreachNodeWithTimelines goes below node.
    virtual bool shouldVisitChildren(Node* node) const;
    // Fills clone with this action's duration, time speed, timeline clones and animation infos.
    void cloneContentsInto(ActionTimeline* clone) const;

    static constexpr double kFrameInterval = 1.0 / 60.0;

private:
    int frameAtTime() const;
    // Every timeline moves on to frameIndex; false when a callback moved the play head.
    bool stepTimelines(int frameIndex);
    bool gotoTimelines(int frameIndex);
    void jumpTo(int frameIndex);
    // Calls the last-frame callback once for the pass in progress; false when the callback
    // moved the play head, paused, stopped or removed the play, so the step must end.
    bool reachLastFrame();

    int _duration = 0;
    float _timeSpeed = 1.0f;
    double _time = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    int _currentFrame = 0;
    bool _loop = false;
    bool _playing = false;
    // Bumped by every jump so that stepping stops when a callback moved the play head.
    unsigned _generation = 0;
    unsigned _stops = 0;
    // The last-frame callback ran in the pass in progress.
    bool _lastFrameReached = false;

    std::map<int, Vector<Timeline>> _timelineMap;
    Vector<Timeline> _timelineList;
    std::map<std::string, AnimationInfo> _animationInfos;
    FrameEventCallback _frameEventCallback;
    LastFrameCallback _lastFrameCallback;
};

}  // namespace engine::timeline
