/*
 * Runs callbacks in one pass per frame: first the per-frame updates by priority, then the interval
 * timers target by target. Two vectors own the entries, and a pointer index beside each finds a
 * target's current record. Removal only marks an entry dead during a pass, and the memory goes
 * afterwards, so the raw pointers held by the loops stay valid when a callback unschedules its own
 * target. Targets serve as keys only; they are neither retained nor dereferenced here.
 */
#include "engine/scene/scheduler.h"

#include <algorithm>

#include "engine/base/log.h"

namespace engine {

struct Scheduler::Timer {
    std::string key;
    Callback callback;
    float interval = 0;
    unsigned repeat = REPEAT_FOREVER;
    float delay = 0;
    bool useDelay = false;
    bool started = false;  // the first update only starts the count
    float elapsed = 0;
    unsigned runs = 0;
    bool dead = false;
    bool fresh = false;  // added during the current pass

    // A run is counted before its callback, so repeat 0 is exhausted after one run (1 > 0) and
    // repeat 2 after three (3 > 2).
    bool exhausted() const { return repeat != REPEAT_FOREVER && runs > repeat; }
};

// The pause flag sits on the target, so its timers stop and resume together.
struct Scheduler::TimerTarget {
    const void* target = nullptr;
    bool paused = false;
    bool dead = false;
    std::vector<std::unique_ptr<Timer>> timers;
};

struct Scheduler::UpdateEntry {
    const void* target = nullptr;
    int priority = 0;
    unsigned long long seq = 0;
    bool paused = false;
    bool dead = false;
    bool fresh = false;
    std::function<void(float)> callback;
};

Scheduler::Scheduler() = default;
// Defined here, where the nested structs are complete, because destroying the unique_ptr vectors
// needs their full types.
Scheduler::~Scheduler() = default;

Scheduler::TimerTarget* Scheduler::timerTarget(const void* target) const {
    TimerTarget* const* found = _timerIndex.find(target);
    return found ? *found : nullptr;
}

void Scheduler::schedule(const Callback& callback, void* target, float interval, unsigned repeat, float delay,
                         bool paused, const std::string& key) {
    if (!callback || !target) {
        logf(LogLevel::Error, "engine", "Scheduler::schedule: null callback or target for key '%s'", key.c_str());
        return;
    }
    TimerTarget* tt = timerTarget(target);
    if (!tt) {
        auto owned = std::make_unique<TimerTarget>();
        tt = owned.get();
        tt->target = target;
        // The flag is set when the record is made; a later timer of the same target joins in the
        // record's state and its own paused argument has no effect. A pause noted by pauseTarget
        // wins over paused = false.
        tt->paused = _pausedTargets.contains(target) || paused;
        _timerTargets.push_back(std::move(owned));
        _timerIndex[target] = tt;
    }
    for (auto& t : tt->timers) {
        // Skipping dead timers lets a key that was unscheduled and scheduled again within one pass
        // get a new timer with its count at zero.
        if (!t->dead && t->key == key) {
            t->interval = interval;
            return;
        }
    }
    auto timer = std::make_unique<Timer>();
    timer->key = key;
    timer->callback = callback;
    timer->interval = interval;
    timer->repeat = repeat;
    timer->delay = delay;
    timer->useDelay = delay > 0;
    timer->fresh = _updating;
    tt->timers.push_back(std::move(timer));
}

void Scheduler::schedule(const Callback& callback, void* target, float interval, bool paused, const std::string& key) {
    schedule(callback, target, interval, REPEAT_FOREVER, 0, paused, key);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    TimerTarget* tt = timerTarget(target);
    if (!tt) return;
    for (auto& t : tt->timers) {
        if (!t->dead && t->key == key) {
            t->dead = true;
        }
    }
    purgeTarget(tt);
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (TimerTarget* tt = timerTarget(target)) {
        for (auto& t : tt->timers) t->dead = true;
        purgeTarget(tt);
    }
    unscheduleUpdate(target);
    // The noted pause goes too, so what the target schedules next follows its paused argument
    // again.
    _pausedTargets.erase(target);
}

void Scheduler::unscheduleAll() {
    for (auto& tt : _timerTargets)
        for (auto& t : tt->timers) t->dead = true;
    for (auto& u : _updates) u->dead = true;
    _updateIndex.clear();
    _pausedTargets.clear();
    // The entries killed above are not added to _deadUpdates, so a sweep that goes by the counts
    // would miss them; the full purge does not use the counts.
    _needsPurge = true;
    if (!_updating) purgeDead();
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    TimerTarget* tt = timerTarget(target);
    if (!tt) return false;
    for (auto& t : tt->timers)
        if (!t->dead && t->key == key) return true;
    return false;
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, const std::function<void(float)>& update) {
    if (!target || !update) return;
    if (UpdateEntry** found = _updateIndex.find(target)) {
        // With an unchanged priority the entry keeps its place and its existing callback.
        if ((*found)->priority == priority) return;
        // A new priority re-enters the order.
        (*found)->dead = true;
        ++_deadUpdates;
        _updateIndex.erase(target);
    }
    auto entry = std::make_unique<UpdateEntry>();
    entry->target = target;
    entry->priority = priority;
    entry->seq = ++_updateSeq;
    TimerTarget* tt = timerTarget(target);
    entry->paused = _pausedTargets.contains(target) || (tt ? tt->paused : paused);
    entry->fresh = _updating;
    entry->callback = update;
    _updateIndex[target] = entry.get();
    // The new seq is the highest, so the entry lands behind its equals: among priorities 0, 0, 1 a
    // new 0 goes to index 2. Dead entries keep their priority and seq, so they don't disturb the
    // search.
    auto pos = std::upper_bound(_updates.begin(), _updates.end(), entry, [](const auto& a, const auto& b) {
        return a->priority != b->priority ? a->priority < b->priority : a->seq < b->seq;
    });
    if (_updating) {
        // Insertion would move entries under the running loop; append and re-sort after.
        _updates.push_back(std::move(entry));
        _needsPurge = true;
    } else {
        _updates.insert(pos, std::move(entry));
    }
}

void Scheduler::unscheduleUpdate(void* target) {
    UpdateEntry** found = _updateIndex.find(target);
    if (!found) return;
    (*found)->dead = true;
    _updateIndex.erase(target);
    ++_deadUpdates;
    if (!_updating) purgeDead();
}

bool Scheduler::isUpdateScheduled(const void* target) const { return _updateIndex.contains(target); }

void Scheduler::pauseTarget(void* target) {
    if (TimerTarget* tt = timerTarget(target)) tt->paused = true;
    if (UpdateEntry** found = _updateIndex.find(target)) (*found)->paused = true;
    // The mark outlives the entries: a target that drops its last timer and schedules another
    // while paused still starts paused.
    _pausedTargets.insert(target);
}

void Scheduler::resumeTarget(void* target) {
    if (TimerTarget* tt = timerTarget(target)) tt->paused = false;
    if (UpdateEntry** found = _updateIndex.find(target)) (*found)->paused = false;
    _pausedTargets.erase(target);
}

// The timer record answers first, then the update entry; the noted pause decides only for a target
// that has neither.
bool Scheduler::isTargetPaused(void* target) const {
    if (TimerTarget* tt = timerTarget(target)) return tt->paused;
    if (UpdateEntry* const* found = _updateIndex.find(target)) return (*found)->paused;
    return _pausedTargets.contains(target);
}

void Scheduler::update(float dt) {
    if (_updating) return;  // no nested frames
    dt *= _timeScale;
    _updating = true;

    // Per-frame updates by priority. The vector only grows at its end during the pass.
    for (size_t i = 0; i < _updates.size(); ++i) {
        UpdateEntry* e = _updates[i].get();
        // The size is read again on each turn, so entries appended by a callback are reached in
        // this same loop; fresh holds them back until the next frame.
        if (e->dead || e->paused || e->fresh) continue;
        auto callback = e->callback;  // the entry may be removed by its own call
        callback(dt);
    }

    // Timers, target by target in the order they first scheduled.
    for (size_t ti = 0; ti < _timerTargets.size(); ++ti) {
        TimerTarget* tt = _timerTargets[ti].get();
        for (size_t i = 0; i < tt->timers.size(); ++i) {
            Timer* t = tt->timers[i].get();
            if (t->dead || t->fresh || tt->paused) continue;
            // The starting frame adds no time. With frames of 0.5, a timer of interval 0.5
            // scheduled before frame 1 fires in frame 2; one added during frame 1 is started by
            // frame 2 and fires in frame 3.
            if (!t->started) {
                t->started = true;
                continue;
            }
            t->elapsed += dt;
            if (t->useDelay) {
                if (t->elapsed < t->delay) continue;
                ++t->runs;
                // The surplus carries into the interval loop of the same frame: with delay 1,
                // interval 0.5 and 1.75 elapsed, the delayed run gets 1, an interval run gets 0.5,
                // and 0.25 is kept.
                t->elapsed -= t->delay;
                t->useDelay = false;
                auto callback = t->callback;
                callback(t->delay);
                if (t->dead || tt->paused) continue;
                if (t->exhausted()) {
                    t->dead = true;
                    _needsPurge = true;
                    continue;
                }
            }
            // Interval 0 fires once a frame with the frame's time.
            float interval = t->interval > 0 ? t->interval : t->elapsed;
            // A long frame is caught up in whole steps: interval 0.5 with 1.25 elapsed fires twice
            // with 0.5 and leaves 0.25.
            while (t->elapsed >= interval) {
                ++t->runs;
                t->elapsed -= interval;
                auto callback = t->callback;
                callback(interval);
                if (t->dead || tt->paused) break;
                if (t->exhausted()) {
                    t->dead = true;
                    _needsPurge = true;
                    break;
                }
                // Interval 0 must leave here: elapsed and interval would both be 0 and the loop
                // condition would stay true.
                if (t->elapsed <= 0 || t->interval <= 0) break;
                // Read again because the callback may have scheduled its own key with another
                // interval.
                interval = t->interval;
            }
            if (t->interval <= 0 && !t->dead) t->elapsed = 0;
        }
    }

    // Must come before purgeDead, which returns at once while a pass is running.
    _updating = false;
    for (auto& e : _updates) e->fresh = false;
    for (auto& tt : _timerTargets)
        for (auto& t : tt->timers) t->fresh = false;
    purgeDead();
}

// The whole pass: after a frame's update, or after every timer was dropped at once.
void Scheduler::purgeDead() {
    if (_updating) return;
    if (!_needsPurge) {
        sweepDead();
        return;
    }
    _needsPurge = false;
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(), [](const auto& e) { return e->dead; }),
                   _updates.end());
    _deadUpdates = 0;
    // Entries added during the pass were appended out of order, and both the next frame and the
    // binary search in scheduleUpdate rely on (priority, seq).
    std::stable_sort(_updates.begin(), _updates.end(), [](const auto& a, const auto& b) {
        return a->priority != b->priority ? a->priority < b->priority : a->seq < b->seq;
    });
    for (auto& tt : _timerTargets) compactTarget(tt.get());
    _deadTimerTargets = _timerTargets.size();  // forces the sweep
    sweepDead();
}

// A removal outside the update touches its own target only, so that unscheduling every
// node of a tree stays linear in the number of nodes.
void Scheduler::purgeTarget(TimerTarget* tt) {
    // Even this target's own list must wait, since update may be walking it by index.
    if (_updating) {
        _needsPurge = true;
        return;
    }
    compactTarget(tt);
    sweepDead();
}

void Scheduler::compactTarget(TimerTarget* tt) {
    auto& timers = tt->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [](const auto& t) { return t->dead; }), timers.end());
    // A dead record can still be in the list after its target scheduled again; without the dead
    // test, compacting it a second time would erase the index entry of the newer record.
    if (timers.empty() && !tt->dead) {
        tt->dead = true;
        _timerIndex.erase(tt->target);
        ++_deadTimerTargets;
    }
}

// Dead entries are dropped in one sweep once they are half of their list.
void Scheduler::sweepDead() {
    // It takes more than half: of 4 entries, 2 dead ones stay and a third triggers the sweep. Each
    // sweep thus drops most of what it walks, which keeps the average cost of a removal constant.
    if (_deadUpdates * 2 > _updates.size()) {
        _updates.erase(std::remove_if(_updates.begin(), _updates.end(), [](const auto& e) { return e->dead; }),
                       _updates.end());
        _deadUpdates = 0;
    }
    if (_deadTimerTargets * 2 > _timerTargets.size()) {
        _timerTargets.erase(std::remove_if(_timerTargets.begin(), _timerTargets.end(),
                                           [](const auto& tt) { return tt->dead; }),
                            _timerTargets.end());
        _deadTimerTargets = 0;
    }
}

}  // namespace engine
