#pragma once
// Per-frame updates ordered by priority and keyed interval/repeat/delay timers, both per
// target (any pointer: nodes use themselves, other code its own object).
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/pointer_map.h"

namespace engine {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    // Repeat count of a timer that never stops.
    static constexpr unsigned REPEAT_FOREVER = UINT_MAX - 1;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // A timer fires each time its accumulated time reaches interval (0: every frame), with the
    // interval as its delta; repeat n means n + 1 runs; delay postpones the first run. The first
    // update a timer sees only starts its count. Scheduling an existing key on the same target
    // changes its interval only.
    void schedule(const Callback& callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void schedule(const Callback& callback, void* target, float interval, bool paused, const std::string& key);
    void unschedule(const std::string& key, void* target);
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    bool isScheduled(const std::string& key, const void* target) const;

    // Lower priorities run first; equal priorities in the order they were scheduled.
    void scheduleUpdate(void* target, int priority, bool paused, const std::function<void(float)>& update);
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(const void* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // One frame: updates by priority, then timers in the order their targets first scheduled.
    // Entries added during the frame first run in a later frame.
    void update(float dt);
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }

private:
    struct Timer;
    struct TimerTarget;
    struct UpdateEntry;

    TimerTarget* timerTarget(const void* target) const;
    void purgeDead();
    void purgeTarget(TimerTarget* tt);
    void compactTarget(TimerTarget* tt);
    void sweepDead();

    float _timeScale = 1.0f;
    bool _updating = false;
    unsigned long long _updateSeq = 0;
    std::vector<std::unique_ptr<UpdateEntry>> _updates;  // sorted by (priority, seq)
    PointerMap<UpdateEntry*> _updateIndex;
    std::vector<std::unique_ptr<TimerTarget>> _timerTargets;  // in order of first schedule
    PointerMap<TimerTarget*> _timerIndex;
    bool _needsPurge = false;
    size_t _deadUpdates = 0;       // dead entries still in _updates
    size_t _deadTimerTargets = 0;  // dead targets still in _timerTargets
    // Paused state of targets that have nothing scheduled yet.
    PointerSet _pausedTargets;
};

}  // namespace engine
