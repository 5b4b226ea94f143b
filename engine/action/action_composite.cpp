/*
 * Builds actions out of other actions, run in order, side by side, repeatedly, at another speed or
 * on another node. Sequence, Spawn, Repeat and TargetedAction turn their own progress t into a
 * child's progress and pass it on through update, while RepeatForever and Speed forward the frame
 * time through step. A child has to get startWithTarget before its first update. _target doubles
 * as the running flag: stop clears it, and because a child's update can lead to that stop,
 * Sequence, Repeat and RepeatForever test it again after running a child.
 */
#include "engine/action/action_composite.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>

#include "engine/base/log.h"
#include "engine/scene/node.h"

namespace engine {
namespace {

// Reads until the first null, so the arguments must end with nullptr; a null in the middle
// silently drops those after it.
Vector<FiniteTimeAction> collect(FiniteTimeAction* first, va_list args) {
    Vector<FiniteTimeAction> list;
    for (FiniteTimeAction* a = first; a; a = va_arg(args, FiniteTimeAction*)) list.pushBack(a);
    return list;
}

// Clones (or reverses) every action of a list; false when one cannot be.
bool mapActions(const Vector<FiniteTimeAction>& in, Vector<FiniteTimeAction>& out, bool reversed) {
    for (FiniteTimeAction* a : in) {
        FiniteTimeAction* b = reversed ? a->reverse() : static_cast<FiniteTimeAction*>(a->clone());
        if (!b) return false;
        // Inserting at the front turns A, B, C into the reverses of C, B, A, the order a Sequence
        // needs to run backwards.
        if (reversed)
            out.insert(0, b);
        else
            out.pushBack(b);
    }
    return true;
}

}  // namespace

// ---- Sequence

Sequence* Sequence::create(FiniteTimeAction* first, ...) {
    va_list args;
    va_start(args, first);
    Vector<FiniteTimeAction> list = collect(first, args);
    va_end(args);
    return create(list);
}

Sequence* Sequence::create(const Vector<FiniteTimeAction>& actions) {
    auto* s = new Sequence();
    if (!s->initWithActions(actions)) {
        delete s;
        return nullptr;
    }
    return autoreleased(s);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) return nullptr;
    Vector<FiniteTimeAction> list;
    list.pushBack(one);
    list.pushBack(two);
    return create(list);
}

bool Sequence::initWithActions(const Vector<FiniteTimeAction>& actions) {
    if (actions.empty()) {
        logf(LogLevel::Error, "engine", "Sequence: no actions");
        return false;
    }
    // Places each part on the 0 to 1 scale of the whole. Durations 1, 0 and 3 make starts 0, 0.25,
    // 0.25 and spans 0.25, 0, 0.75. If the total is 0, starts and spans are all 0, which avoids
    // the division.
    float total = 0;
    for (FiniteTimeAction* a : actions) total += std::max(0.0f, a->getDuration());
    ActionInterval::initWithDuration(total);
    for (FiniteTimeAction* a : actions) a->retain();  // first: the old parts may hold the same
    releaseParts();
    float at = 0;
    for (FiniteTimeAction* a : actions) {
        float d = std::max(0.0f, a->getDuration());
        _parts.push_back({a, total > 0 ? at / total : 0, total > 0 ? d / total : 0, State::Idle});
        at += d;
    }
    return true;
}

Sequence::~Sequence() { releaseParts(); }

void Sequence::releaseParts() {
    for (Part& part : _parts) part.action->release();
    _parts.clear();
}

Vector<FiniteTimeAction> Sequence::getActions() const {
    Vector<FiniteTimeAction> list;
    for (const Part& part : _parts) list.pushBack(part.action);
    return list;
}

Sequence* Sequence::clone() const {
    Vector<FiniteTimeAction> list;
    return mapActions(getActions(), list, false) ? create(list) : nullptr;
}

Sequence* Sequence::reverse() const {
    Vector<FiniteTimeAction> list;
    return mapActions(getActions(), list, true) ? create(list) : nullptr;
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Parts are only marked here and start when time reaches them, so one that reads the node as
    // it starts sees what the parts before it left. A _current of -1 means none has been reached.
    for (Part& part : _parts) part.state = State::Idle;
    _current = -1;
}

void Sequence::stop() {
    for (size_t i = 0; i < _parts.size(); ++i) {
        // Only a Running part is owed a stop: finishChild has stopped the Finished ones, and an
        // Idle one has no start to match.
        if (_parts[i].state == State::Running) {
            _parts[i].action->stop();
            _parts[i].state = State::Idle;
        }
    }
    ActionInterval::stop();
}

void Sequence::beginChild(size_t i) {
    _parts[i].action->startWithTarget(_target);
    _parts[i].state = State::Running;
}

// Brings a part to its end even if a long frame jumped over it: it is still started, updated to 1
// and stopped, so its effect is not lost. A Finished part is left alone, so a repeated call does
// not fire an instant action again.
void Sequence::finishChild(size_t i) {
    if (_parts[i].state == State::Finished) return;
    if (_parts[i].state == State::Idle) beginChild(i);
    FiniteTimeAction* a = _parts[i].action;
    a->update(1);
    a->stop();
    _parts[i].state = State::Finished;
}

void Sequence::update(float t) {
    if (!_target) return;
    // Most frames stay inside the running part: the same as the walk over the parts, without it.
    if (_current >= 0 && t < 1) {
        const size_t c = static_cast<size_t>(_current);
        Part& part = _parts[c];
        // A part with no span, which cannot be divided by, and a move into another part are left
        // to the full walk.
        if (part.state == State::Running && part.span > 0 && part.start <= t &&
            (c + 1 == _parts.size() || _parts[c + 1].start > t)) {
            part.action->update((t - part.start) / part.span);
            return;
        }
    }
    updateAcrossParts(t);
}

// Kept out of line, so that the common step above stays a short call.
__attribute__((noinline)) void Sequence::updateAcrossParts(float t) {
    // A child's call may stop this sequence: checked again below.
    const long n = static_cast<long>(_parts.size());
    long found = 0;
    if (t >= 1) {
        found = n - 1;
    } else {
        // Takes the last part whose start is not after t. With durations 1, 0 and 3, t = 0.25
        // picks part 2, and the loop below finishes parts 0 and 1 on the way. A negative t from an
        // easing stays on part 0.
        for (long i = 0; i < n && _parts[static_cast<size_t>(i)].start <= t; ++i) found = i;
    }

    if (found > _current) {
        // Everything before found reaches its end state, in order (zero durations included).
        for (long j = std::max(0L, _current); j < found; ++j) finishChild(static_cast<size_t>(j));
    } else if (found < _current) {
        // Time went back (easing): undo the later actions.
        for (long j = _current; j > found; --j) {
            size_t k = static_cast<size_t>(j);
            if (_parts[k].state == State::Running) {
                _parts[k].action->update(0);
                _parts[k].action->stop();
            }
            _parts[k].state = State::Idle;
        }
        State& at = _parts[static_cast<size_t>(found)].state;
        // A Finished part would be passed over below; time is inside it again, so it has to
        // restart.
        if (at == State::Finished) at = State::Idle;
    }
    _current = found;
    // One of the calls above may have stopped the sequence, and a part must not start on a null
    // target.
    if (!_target) return;

    size_t f = static_cast<size_t>(found);
    if (_parts[f].span <= 0) {
        finishChild(f);
        return;
    }
    if (_parts[f].state == State::Finished) return;
    if (_parts[f].state == State::Idle) beginChild(f);
    float local = (t - _parts[f].start) / _parts[f].span;
    // Sets 1 outright, as the division can round to just beside it. The part stays Running, and
    // its stop comes from Sequence::stop.
    if (t >= 1) local = 1;
    _parts[f].action->update(local);
}

// ---- Spawn

Spawn* Spawn::create(FiniteTimeAction* first, ...) {
    va_list args;
    va_start(args, first);
    Vector<FiniteTimeAction> list = collect(first, args);
    va_end(args);
    return create(list);
}

Spawn* Spawn::create(const Vector<FiniteTimeAction>& actions) {
    auto* s = new Spawn();
    if (!s->initWithActions(actions)) {
        delete s;
        return nullptr;
    }
    return autoreleased(s);
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) return nullptr;
    Vector<FiniteTimeAction> list;
    list.pushBack(one);
    list.pushBack(two);
    return create(list);
}

bool Spawn::initWithActions(const Vector<FiniteTimeAction>& actions) {
    if (actions.empty()) {
        logf(LogLevel::Error, "engine", "Spawn: no actions");
        return false;
    }
    _actions = actions;
    float longest = 0;
    for (FiniteTimeAction* a : _actions) longest = std::max(longest, a->getDuration());
    ActionInterval::initWithDuration(longest);
    _finished.assign(_actions.size(), false);
    return true;
}

Spawn* Spawn::clone() const {
    Vector<FiniteTimeAction> list;
    return mapActions(_actions, list, false) ? create(list) : nullptr;
}

Spawn* Spawn::reverse() const {
    Vector<FiniteTimeAction> list;
    if (!mapActions(_actions, list, true)) return nullptr;
    // Keep the original order: all start together anyway.
    std::reverse(list.raw().begin(), list.raw().end());
    return create(list);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _finished.assign(_actions.size(), false);
    for (FiniteTimeAction* a : _actions) a->startWithTarget(target);
}

void Spawn::stop() {
    // Stops the parts that ended early too, as update only marks them finished.
    for (FiniteTimeAction* a : _actions) a->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    if (!_target) return;
    // A part's update may drop the last outside reference to this action; hold keeps it and its
    // lists alive until the loop ends.
    RefPtr<Spawn> hold(this);
    for (size_t i = 0; i < _actions.size(); ++i) {
        if (_finished[i]) continue;
        FiniteTimeAction* a = _actions.at(i);
        float d = a->getDuration();
        float local;
        if (d <= FLT_EPSILON || _duration <= FLT_EPSILON) {
            local = 1;
        } else if (d < _duration) {
            // Stretches t to the shorter part's own time: with lengths 1 and 4, t = 0.125 gives it
            // 0.5, and from t = 0.25 on it is at 1.
            local = std::min(1.0f, t * _duration / d);
        } else {
            // A part as long as the whole is not marked finished below, so it can follow an easing
            // past 1 and back.
            local = t;
        }
        a->update(local);
        // Shorter actions are left at their end state.
        if (local >= 1 && (d < _duration || d <= FLT_EPSILON)) _finished[i] = true;
    }
}

// ---- Repeat

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    auto* r = new Repeat();
    if (!r->initWithAction(action, times)) {
        delete r;
        return nullptr;
    }
    return autoreleased(r);
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned times) {
    if (!action) return false;
    _inner = action;
    _times = times;
    ActionInterval::initWithDuration(action->getDuration() * static_cast<float>(times));
    return true;
}

Repeat* Repeat::clone() const {
    auto* inner = static_cast<FiniteTimeAction*>(_inner->clone());
    return inner ? create(inner, _times) : nullptr;
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* inner = _inner->reverse();
    return inner ? create(inner, _times) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _completed = 0;
    _innerRunning = false;
    if (_times > 0) {
        _inner->startWithTarget(target);
        _innerRunning = true;
    }
}

void Repeat::stop() {
    if (_innerRunning) _inner->stop();
    _innerRunning = false;
    ActionInterval::stop();
}

void Repeat::update(float t) {
    if (!_target || _times == 0) return;
    RefPtr<Repeat> hold(this);
    // k counts rounds. With 4 times, t = 0.6 gives k = 2.4: two rounds are completed in the loop
    // and the third gets 0.4. Clipping at 0 matters because a negative float has no defined
    // conversion to unsigned.
    float k = std::max(0.0f, t) * static_cast<float>(_times);
    unsigned reached = t >= 1 ? _times : std::min(_times, static_cast<unsigned>(std::floor(k)));
    while (_completed < reached) {
        // On a frame that jumps several rounds, each still gets its own start, update(1) and stop.
        if (!_innerRunning) _inner->startWithTarget(_target);
        _inner->update(1);
        _inner->stop();
        _innerRunning = false;
        ++_completed;
        if (!_target) return;
    }
    if (_completed < _times) {
        if (!_innerRunning) {
            _inner->startWithTarget(_target);
            _innerRunning = true;
        }
        _inner->update(k - static_cast<float>(_completed));
    }
}

// ---- RepeatForever

RepeatForever* RepeatForever::create(ActionInterval* action) {
    auto* r = new RepeatForever();
    if (!r->initWithAction(action)) {
        delete r;
        return nullptr;
    }
    return autoreleased(r);
}

bool RepeatForever::initWithAction(ActionInterval* action) {
    if (!action) return false;
    _inner = action;
    // The length stays 0 and step does not go through ActionInterval::step, so _done stays false
    // and repeating ends only through stop.
    _duration = 0;
    return true;
}

RepeatForever* RepeatForever::clone() const {
    auto* inner = _inner->clone();
    return inner ? create(inner) : nullptr;
}

RepeatForever* RepeatForever::reverse() const {
    auto* inner = _inner->reverse();
    return inner ? create(inner) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    if (!_target) return;
    _inner->step(dt);
    if (!_target || !_inner->isDone()) return;
    float d = _inner->getDuration();
    // Read before the restart below, which sets the elapsed time back to 0.
    float over = _inner->getElapsed() - d;
    _inner->startWithTarget(_target);
    // The time past the end carries into the next round (zero durations run once a frame).
    if (d > FLT_EPSILON) {
        // With d = 0.5 and 0.7 left over, 0.2 is carried on; whole rounds missed in a long frame
        // are dropped, not played.
        if (over > d) over = std::fmod(over, d);
        // Uses up the first tick, which ignores its dt; otherwise the carried time would be lost.
        _inner->step(0);
        _inner->step(over);
    }
}

// ---- Speed

Speed* Speed::create(ActionInterval* action, float speed) {
    auto* s = new Speed();
    if (!s->initWithAction(action, speed)) {
        delete s;
        return nullptr;
    }
    return autoreleased(s);
}

bool Speed::initWithAction(ActionInterval* action, float speed) {
    if (!action) return false;
    _inner = action;
    _speed = speed;
    return true;
}

Speed* Speed::clone() const {
    auto* inner = _inner->clone();
    return inner ? create(inner, _speed) : nullptr;
}

Speed* Speed::reverse() const {
    auto* inner = _inner->reverse();
    return inner ? create(inner, _speed) : nullptr;
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _inner->startWithTarget(target);
}

void Speed::stop() {
    _inner->stop();
    Action::stop();
}

// Speed keeps no clock of its own: at speed 2 a frame of 0.1 moves the inner action by 0.2, at 0
// it stands still, and isDone asks the inner action.
void Speed::step(float dt) { _inner->step(dt * _speed); }

bool Speed::isDone() const { return _inner->isDone(); }

// ---- TargetedAction

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
    auto* t = new TargetedAction();
    if (!t->initWithTarget(target, action)) {
        delete t;
        return nullptr;
    }
    return autoreleased(t);
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action) {
    if (!target || !action) return false;
    _forcedTarget = target;
    _action = action;
    ActionInterval::initWithDuration(action->getDuration());
    return true;
}

TargetedAction* TargetedAction::clone() const {
    auto* inner = static_cast<FiniteTimeAction*>(_action->clone());
    return inner ? create(_forcedTarget, inner) : nullptr;
}

TargetedAction* TargetedAction::reverse() const {
    auto* inner = _action->reverse();
    return inner ? create(_forcedTarget, inner) : nullptr;
}

void TargetedAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The inner action works on the forced node, while _target stays the node this action was run
    // on.
    _action->startWithTarget(_forcedTarget);
}

void TargetedAction::stop() {
    _action->stop();
    ActionInterval::stop();
}

void TargetedAction::update(float t) { _action->update(t); }

// ---- DelayTime

DelayTime* DelayTime::create(float d) {
    auto* a = new DelayTime();
    a->initWithDuration(d);
    return autoreleased(a);
}
DelayTime* DelayTime::clone() const { return create(_duration); }
DelayTime* DelayTime::reverse() const { return create(_duration); }
// There is nothing to apply: the wait is the duration itself, which takes up a share of an
// enclosing Sequence.
void DelayTime::update(float) {}

}  // namespace engine
