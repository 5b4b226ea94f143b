/*
 * Plays animations on numbered tracks, each with a current entry, a queue behind it and perhaps an
 * outgoing entry that is being mixed out. update() moves the clocks, starts queued entries and
 * collects what happened as events; apply() only poses the skeleton from those clocks. Events go
 * into one queue, and drain() hands them to the listeners once the tracks are consistent. Entries
 * that leave a track are kept aside until a later update, because queued events still point to
 * them.
 */
#include "engine/skeleton/animation_state.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/base/log.h"

namespace engine {
namespace skel {

namespace {

// Track indices are small in practice; a wild index must not allocate millions of tracks.
constexpr int kMaxTracks = 1024;

// Converting a double beyond the int range is undefined, so large counts are capped first.
int loopCountOf(double loops) {
    if (loops >= static_cast<double>(INT_MAX)) return INT_MAX;
    return loops <= 0 ? 0 : static_cast<int>(loops);
}

}  // namespace

bool AnimationStateData::setMix(const std::string& fromName, const std::string& toName, float duration) {
    const Animation* from = _skeletonData->findAnimation(fromName);
    const Animation* to = _skeletonData->findAnimation(toName);
    if (!from || !to) {
        logf(LogLevel::Debug, "engine", "skeleton mix: animation not found: %s", !from ? fromName.c_str() : toName.c_str());
        return false;
    }
    setMix(from, to, duration);
    return true;
}

void AnimationStateData::setMix(const Animation* from, const Animation* to, float duration) {
    // The pair is ordered: a mix from walk to run says nothing about run to walk. Setting a pair
    // again replaces its duration.
    _mixes[std::make_pair(from, to)] = duration;
}

float AnimationStateData::getMix(const Animation* from, const Animation* to) const {
    auto it = _mixes.find(std::make_pair(from, to));
    return it == _mixes.end() ? _defaultMix : it->second;
}

void TrackEntry::setTime(float time) {
    _time = time;
    // Makes the next step include its starting point, so an event keyed exactly at the new time
    // still fires.
    _fromStart = true;
}

AnimationState::AnimationState(const AnimationStateData& data) : _data(&data) {}

AnimationState::~AnimationState() {
    for (TrackEntry* current : _tracks) {
        if (!current) continue;
        // Everything still linked is first moved to _disposed, which then holds each entry once
        // for deletion. No events are sent here.
        disposeChain(current->_next);
        current->_next = nullptr;
        dispose(current);
    }
    for (TrackEntry* e : _disposed) delete e;
}

TrackEntry* AnimationState::newEntry(int trackIndex, const Animation* animation, bool loop) {
    auto* entry = new TrackEntry();
    entry->_animation = animation;
    entry->_trackIndex = trackIndex;
    entry->_loop = loop;
    return entry;
}

void AnimationState::expandTo(int trackIndex) {
    if (trackIndex >= static_cast<int>(_tracks.size())) _tracks.resize(static_cast<size_t>(trackIndex) + 1, nullptr);
}

// Retires an entry together with the one it was mixing from. Nothing is deleted yet, since the
// queue may still refer to it. Entries linked by _next are not followed; callers must detach or
// dispose them.
void AnimationState::dispose(TrackEntry* entry) {
    if (TrackEntry* previous = entry->_previous) {
        entry->_previous = nullptr;
        dispose(previous);
    }
    _disposed.push_back(entry);
}

void AnimationState::disposeChain(TrackEntry* entry) {
    while (entry) {
        TrackEntry* next = entry->_next;
        entry->_next = nullptr;
        dispose(entry);
        entry = next;
    }
}

// Makes the entry current on a track that must already exist, and decides what it mixes from. The
// events are only queued; the caller drains them.
void AnimationState::setCurrent(int trackIndex, TrackEntry* entry) {
    TrackEntry* current = _tracks[static_cast<size_t>(trackIndex)];
    if (current) {
        TrackEntry* mixingFrom = current->_previous;
        // Detached so that disposing current does not take along an entry that may be kept as the
        // mix source.
        current->_previous = nullptr;
        _queue.push_back({current, EventType::End, nullptr, 0});
        entry->_mixDuration = _data->getMix(current->_animation, entry->_animation);
        entry->_mixTime = 0;
        if (entry->_mixDuration > 0) {
            // Mixing again in the middle of a mix: go on from whichever pose weighs more.
            if (mixingFrom && current->_mixDuration > 0 && current->_mixTime / current->_mixDuration < 0.5f) {
                // Say A to B mixes over 0.4 and C arrives. At 0.1 B weighs 0.25, so C mixes from A
                // and B is dropped; at 0.3 B weighs 0.75, so C mixes from B and A is dropped.
                entry->_previous = mixingFrom;
                mixingFrom = current;
            } else {
                entry->_previous = current;
            }
            // The outgoing entry only fades away now, so it must not keep a queue of its own.
            disposeChain(entry->_previous->_next);
            entry->_previous->_next = nullptr;
            if (mixingFrom) dispose(mixingFrom);
        } else {
            dispose(current);
            if (mixingFrom) dispose(mixingFrom);
        }
    }
    _tracks[static_cast<size_t>(trackIndex)] = entry;
    _queue.push_back({entry, EventType::Start, nullptr, 0});
}

TrackEntry* AnimationState::setAnimation(int trackIndex, const std::string& name, bool loop) {
    const Animation* animation = _data->getSkeletonData().findAnimation(name);
    if (!animation) {
        logf(LogLevel::Debug, "engine", "skeleton animation not found: %s", name.c_str());
        return nullptr;
    }
    return setAnimation(trackIndex, animation, loop);
}

TrackEntry* AnimationState::setAnimation(int trackIndex, const Animation* animation, bool loop) {
    if (!animation || trackIndex < 0 || trackIndex >= kMaxTracks) return nullptr;
    expandTo(trackIndex);
    if (TrackEntry* current = _tracks[static_cast<size_t>(trackIndex)]) {
        // A new animation set directly discards whatever was queued on the track, without events
        // for those entries.
        disposeChain(current->_next);
        current->_next = nullptr;
    }
    TrackEntry* entry = newEntry(trackIndex, animation, loop);
    setCurrent(trackIndex, entry);
    // Listeners hear End and Start before this returns, so a listener put on the returned entry
    // misses its Start. Called from within a listener, this does nothing and the running drain
    // delivers them later.
    drain();
    return entry;
}

TrackEntry* AnimationState::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    const Animation* animation = _data->getSkeletonData().findAnimation(name);
    if (!animation) {
        logf(LogLevel::Debug, "engine", "skeleton animation not found: %s", name.c_str());
        return nullptr;
    }
    return addAnimation(trackIndex, animation, loop, delay);
}

TrackEntry* AnimationState::addAnimation(int trackIndex, const Animation* animation, bool loop, float delay) {
    // An infinite or NaN delay would never compare sensibly with a clock.
    if (!animation || trackIndex < 0 || trackIndex >= kMaxTracks || !std::isfinite(delay)) return nullptr;
    expandTo(trackIndex);
    TrackEntry* entry = newEntry(trackIndex, animation, loop);
    TrackEntry* last = _tracks[static_cast<size_t>(trackIndex)];
    if (!last) {
        // Nothing to wait for: the entry's own clock starts delay seconds early.
        entry->_time = -std::max(0.0f, delay);
        setCurrent(trackIndex, entry);
        drain();
        return entry;
    }
    while (last->_next) last = last->_next;
    last->_next = entry;
    if (delay <= 0) {
        // Start when the last entry ends: at the end of its current loop when it loops.
        double duration = last->getEndTime();
        double end = duration;
        // Looping with duration 2 and clock 5, floor(2.5) is 2 and the current loop ends at 6.
        if (duration > 0 && last->_loop) end = duration * (1 + std::max(0.0, std::floor(last->_time / duration)));
        else if (!last->_loop) end = std::max(duration, last->_time);
        // Starting earlier by the mix lets it finish at that end: end 6 and mix 0.5 give a delay
        // of 5.5. A negative delay moves the start earlier still.
        delay += static_cast<float>(end) - _data->getMix(last->_animation, animation);
    }
    // The delay is read on the clock of the entry before it, not as time from now.
    entry->_delay = delay;
    drain();
    return entry;
}

void AnimationState::clearTrack(int trackIndex) {
    if (trackIndex < 0 || trackIndex >= static_cast<int>(_tracks.size())) return;
    TrackEntry* current = _tracks[static_cast<size_t>(trackIndex)];
    if (!current) return;
    // The End event is queued although the entry is disposed below; it stays allocated until the
    // event has been delivered.
    _queue.push_back({current, EventType::End, nullptr, 0});
    _tracks[static_cast<size_t>(trackIndex)] = nullptr;
    disposeChain(current->_next);
    current->_next = nullptr;
    dispose(current);
    drain();
}

void AnimationState::clearTracks() {
    // When a listener calls this the flag is already set and must stay set, so the old value is
    // restored instead of false.
    bool wasDraining = _draining;
    _draining = true;  // one drain for all tracks
    for (int i = 0; i < static_cast<int>(_tracks.size()); ++i) clearTrack(i);
    _draining = wasDraining;
    drain();
}

TrackEntry* AnimationState::getCurrent(int trackIndex) const {
    if (trackIndex < 0 || trackIndex >= static_cast<int>(_tracks.size())) return nullptr;
    return _tracks[static_cast<size_t>(trackIndex)];
}

// Queues the keys met between two clock values. The start is left out unless _fromStart is set, as
// the previous step already reported it; the end is included. When looping, a key fires at most
// once per step, even if the step spans several loops.
void AnimationState::fireEvents(TrackEntry& entry, double from, double to) {
    const EventTimeline* timeline = entry._animation->getEventTimeline();
    if (!timeline) return;
    double duration = entry._animation->getDuration();
    bool cyclic = entry._loop && duration > 0;
    bool inclusive = entry._fromStart;
    bool forward = to >= from;
    std::vector<std::pair<double, const Event*>> passed;
    for (const Event& e : timeline->events) {
        double at = e.time;
        if (cyclic) {
            // The key's first occurrence (in loop 0 or later) met when playing on from 'from'.
            if (forward) {
                // With duration 2, a key at 0.5 and a step from 1.9 to 2.6, n is ceil(0.7) = 1 and
                // the key is met at 2.5.
                double n = std::max(0.0, std::ceil((from - at) / duration));
                at += n * duration;
                // A key exactly at the start was fired by the step before, so its next occurrence
                // is one loop later.
                if (at < from || (!inclusive && at <= from)) at += duration;
            } else {
                double n = std::floor((from - at) / duration);
                at += n * duration;
                if (at > from || (!inclusive && at >= from)) {
                    at -= duration;
                    --n;
                }
                // Before loop 0 the entry had not begun, so there is no key to meet there.
                if (n < 0) continue;
            }
        } else if (forward ? (inclusive ? at < from : at <= from) : (inclusive ? at > from : at >= from)) {
            continue;
        }
        if (forward ? at <= to : at >= to) passed.emplace_back(at, &e);
    }
    // Fire in the order the keys were passed.
    std::stable_sort(passed.begin(), passed.end(), [forward](const auto& a, const auto& b) {
        // Sorting matters when a step wraps: with duration 2 and a step from 1.8 to 2.2, the key
        // at 1.9 comes before the one at 0.1, now at 2.1. Keys at the same time keep their
        // timeline order.
        return forward ? a.first < b.first : a.first > b.first;
    });
    for (const auto& p : passed) _queue.push_back({&entry, EventType::Event, p.second, 0});
}

void AnimationState::fireCompletion(TrackEntry& entry, double from, double to) {
    double duration = entry._animation->getDuration();
    bool inclusive = entry._fromStart;
    if (duration <= 0) {
        // An empty animation is complete as soon as it is played.
        if (!entry._completedEmpty && to >= 0) {
            entry._completedEmpty = true;
            _queue.push_back({&entry, EventType::Complete, nullptr, 1});
        }
        return;
    }
    if (to >= from) {
        if (entry._loop) {
            double k0 = std::floor(from / duration), k1 = std::floor(to / duration);
            // A long step sends one Complete with the latest count: with duration 1, going from
            // 0.5 to 3.2 reports 3. k1 >= 1 keeps a clock that rises from below 0 from completing
            // loop 0 at its start.
            if (k1 > k0 && k1 >= 1) _queue.push_back({&entry, EventType::Complete, nullptr, loopCountOf(k1)});
        } else if ((inclusive ? from <= duration : from < duration) && to >= duration) {
            _queue.push_back({&entry, EventType::Complete, nullptr, 1});
        }
        return;
    }
    if (entry._loop) {
        // Backwards, a loop is complete when its start is passed.
        double n = inclusive ? std::floor(from / duration) : std::ceil(from / duration) - 1;
        // With duration 2, going from 4.5 back to 3.9 gives n = 2, and the boundary at 4 is
        // passed. A step that starts exactly on 4 takes n = 1, so that boundary is not reported
        // twice.
        if (n >= 0 && n * duration >= to) _queue.push_back({&entry, EventType::Complete, nullptr, loopCountOf(n)});
    } else if ((inclusive ? from >= 0 : from > 0) && to <= 0) {
        _queue.push_back({&entry, EventType::Complete, nullptr, 1});
    }
}

void AnimationState::advance(TrackEntry& entry, double delta) {
    double from = entry._time, to = from + delta;
    entry._time = to;
    fireEvents(entry, from, to);
    fireCompletion(entry, from, to);
    // Cleared last, because both calls above read it.
    entry._fromStart = false;
}

void AnimationState::update(float delta) {
    if (!std::isfinite(delta)) return;
    // When a listener calls update, the queue being drained may still point to disposed entries,
    // so they are kept.
    if (!_draining) {
        for (TrackEntry* e : _disposed) delete e;
        _disposed.clear();
    }
    double d = static_cast<double>(delta) * _timeScale;
    for (size_t i = 0; i < _tracks.size(); ++i) {
        TrackEntry* current = _tracks[i];
        if (!current) continue;
        double own = d * current->_timeScale;
        // A finished entry ends one update after it reached its end, so that its last pose
        // has been applied; a paused or reversed one stays.
        if (!current->_loop && !current->_next && !current->_fromStart && own > 0 && current->_time >= current->getEndTime()) {
            _queue.push_back({current, EventType::End, nullptr, 0});
            _tracks[i] = nullptr;
            dispose(current);
            continue;
        }
        advance(*current, own);
        if (TrackEntry* previous = current->_previous) {
            // Only the clock of the outgoing entry moves; it does not go through advance, so it
            // fires no more events.
            previous->_time += d * previous->_timeScale;
            // The absolute value lets a mix finish even when time runs backwards.
            current->_mixTime += static_cast<float>(std::fabs(d));
            if (current->_mixTime >= current->_mixDuration) {
                current->_previous = nullptr;
                dispose(previous);
            }
        }
        // Queued entries start once the current entry's clock passes their delay.
        while (TrackEntry* next = current->_next) {
            // With a delay of 2 and the clock at 2.3, the next entry starts 0.3 into its
            // animation, so no time is lost. The loop can start several short entries in one
            // update.
            double overshoot = current->_time - next->_delay;
            if (overshoot < 0) break;
            // Unlinked first, since setCurrent may dispose whatever still follows the outgoing
            // entry, and that would be this one.
            current->_next = nullptr;
            setCurrent(static_cast<int>(i), next);
            advance(*next, overshoot);
            current = next;
        }
    }
    // Listeners run after the loop, so their changes to tracks cannot disturb it.
    drain();
}

void AnimationState::apply(Skeleton& skeleton) const {
    // Tracks are applied by rising index, so a higher track is mixed over the lower ones.
    for (TrackEntry* current : _tracks) {
        if (!current) continue;
        float alpha = current->_mix;
        if (const TrackEntry* previous = current->_previous) {
            previous->_animation->apply(skeleton, previous->_time, previous->_loop, previous->_mix);
            // The outgoing pose is laid down first and the current one covers it with growing
            // weight: 0.1 into a mix of 0.4 gives a quarter of its own mix.
            if (current->_mixDuration > 0) alpha *= std::min(1.0f, current->_mixTime / current->_mixDuration);
        }
        current->_animation->apply(skeleton, current->_time, current->_loop, alpha);
    }
}

void AnimationState::drain() {
    if (_draining) return;
    _draining = true;
    // Listeners may queue more (set or clear tracks); those run in the same pass.
    for (size_t k = 0; k < _queue.size(); ++k) {
        // Copied, because a listener that queues more events can reallocate the vector.
        Queued q = _queue[k];
        if (q.entry->_listener) {
            AnimationStateListener listener = q.entry->_listener;  // it may replace itself
            listener(*this, q.entry->_trackIndex, q.type, q.event, q.loopCount);
        }
        if (_listener) {
            AnimationStateListener listener = _listener;
            listener(*this, q.entry->_trackIndex, q.type, q.event, q.loopCount);
        }
    }
    _queue.clear();
    _draining = false;
}

}  // namespace skel
}  // namespace engine
