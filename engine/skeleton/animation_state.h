#pragma once
// Plays animations on tracks: each track has a current entry, entries queued behind it and,
// while a mix runs, the entry it is mixing out of. update() moves time and fires
// listeners; apply() poses a skeleton.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/skeleton/animation.h"

namespace engine {
namespace skel {

class AnimationState;
class Skeleton;
class TrackEntry;

enum class EventType { Start, End, Complete, Event };

// One callback for every kind: event is set for Event only, loopCount for Complete only.
using AnimationStateListener =
    std::function<void(AnimationState& state, int trackIndex, EventType type, const Event* event, int loopCount)>;

// Mix durations by (from, to) animation pair; shared by the states that use it.
class AnimationStateData {
public:
    explicit AnimationStateData(const SkeletonData& skeletonData) : _skeletonData(&skeletonData) {}
    const SkeletonData& getSkeletonData() const { return *_skeletonData; }

    // False when either animation is missing.
    bool setMix(const std::string& fromName, const std::string& toName, float duration);
    void setMix(const Animation* from, const Animation* to, float duration);
    float getMix(const Animation* from, const Animation* to) const;
    void setDefaultMix(float duration) { _defaultMix = duration; }
    float getDefaultMix() const { return _defaultMix; }

private:
    const SkeletonData* _skeletonData;
    std::map<std::pair<const Animation*, const Animation*>, float> _mixes;
    float _defaultMix = 0;
};

class TrackEntry {
public:
    const Animation* getAnimation() const { return _animation; }
    int getTrackIndex() const { return _trackIndex; }
    bool getLoop() const { return _loop; }
    void setLoop(bool loop) { _loop = loop; }
    // Seconds on the current entry's clock before a queued entry starts.
    float getDelay() const { return _delay; }
    void setDelay(float delay) { _delay = delay; }
    // Seconds since the entry started (not wrapped by loops). Setting it seeks: no event or
    // completion between the old and the new time fires.
    float getTime() const { return static_cast<float>(_time); }
    void setTime(float time);
    float getEndTime() const { return _animation ? _animation->getDuration() : 0; }
    // Multiplies the state's delta for this entry; 0 pauses, negative plays backwards.
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }
    // Strength the entry is applied with (0-1).
    float getMix() const { return _mix; }
    void setMix(float mix) { _mix = mix; }
    float getMixDuration() const { return _mixDuration; }
    void setMixDuration(float duration) { _mixDuration = duration; }
    float getMixTime() const { return _mixTime; }
    TrackEntry* getNext() const { return _next; }
    TrackEntry* getMixingFrom() const { return _previous; }

    // Called for this entry's events before the state's listener.
    void setListener(AnimationStateListener listener) { _listener = std::move(listener); }
    const AnimationStateListener& getListener() const { return _listener; }
    // Free for the owner (a node keeps its per-entry callbacks here).
    void* userData = nullptr;

private:
    friend class AnimationState;
    TrackEntry() = default;

    const Animation* _animation = nullptr;
    int _trackIndex = 0;
    bool _loop = false;
    float _delay = 0;
    double _time = 0;
    float _timeScale = 1;
    float _mix = 1;
    float _mixDuration = 0;
    float _mixTime = 0;
    // The next update fires what lies exactly at the current time too.
    bool _fromStart = true;
    bool _completedEmpty = false;
    TrackEntry* _next = nullptr;
    TrackEntry* _previous = nullptr;
    AnimationStateListener _listener;
};

class AnimationState {
public:
    explicit AnimationState(const AnimationStateData& data);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    const AnimationStateData& getData() const { return *_data; }

    // Moves every track by delta (times the state's and each entry's time scale). Any delta
    // costs the same: a listener fires at most once per update for each key, and a
    // completion once with the loop count reached.
    void update(float delta);
    // Poses the skeleton from every track, in track order (later tracks win).
    void apply(Skeleton& skeleton) const;

    // Replaces the track's entry (and drops what was queued); null when the name is unknown.
    TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    TrackEntry* setAnimation(int trackIndex, const Animation* animation, bool loop);
    // Queues after the track's last entry. delay <= 0 means: when the last entry ends
    // (its duration minus the mix to this one, plus delay).
    TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay);
    TrackEntry* addAnimation(int trackIndex, const Animation* animation, bool loop, float delay);
    void clearTrack(int trackIndex);
    void clearTracks();

    TrackEntry* getCurrent(int trackIndex) const;
    // One more than the highest track index used so far.
    int getTrackCount() const { return static_cast<int>(_tracks.size()); }

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // Called for every track's events after the entry's own listener.
    void setListener(AnimationStateListener listener) { _listener = std::move(listener); }

private:
    struct Queued {
        TrackEntry* entry;
        EventType type;
        const Event* event;
        int loopCount;
    };

    TrackEntry* newEntry(int trackIndex, const Animation* animation, bool loop);
    void setCurrent(int trackIndex, TrackEntry* entry);
    void advance(TrackEntry& entry, double delta);
    void fireEvents(TrackEntry& entry, double from, double to);
    void fireCompletion(TrackEntry& entry, double from, double to);
    void dispose(TrackEntry* entry);
    void disposeChain(TrackEntry* entry);
    void drain();
    void expandTo(int trackIndex);

    const AnimationStateData* _data;
    std::vector<TrackEntry*> _tracks;
    float _timeScale = 1;
    AnimationStateListener _listener;
    std::vector<Queued> _queue;
    std::vector<TrackEntry*> _disposed;
    bool _draining = false;
};

}  // namespace skel
}  // namespace engine
