/*
 * Gives actions their base behaviour: in intervals and instants, step turns frame time into
 * progress up to 1, update applies it, and isDone reports a flag that step sets. startWithTarget
 * resets clock and flag, so a finished action can be run again. A base without a reverse logs and
 * returns null, which callers must check.
 */
#include "engine/action/action.h"

#include <atomic>
#include <cfloat>

#include "engine/base/log.h"
#include "engine/scene/node.h"

namespace engine {
namespace {
std::atomic<int> g_alive{0};
}

int Action::aliveCount() { return g_alive.load(); }

Action::Action() { ++g_alive; }
Action::~Action() { --g_alive; }

Action* Action::clone() const {
    log("Action::clone: this action cannot be copied");
    return nullptr;
}

Action* Action::reverse() const {
    log("Action::reverse: this action has no reverse");
    return nullptr;
}

bool Action::isDone() const { return true; }

void Action::startWithTarget(Node* target) { _originalTarget = _target = target; }

void Action::stop() { _target = nullptr; }

void Action::step(float) {}

void Action::update(float) {}

FiniteTimeAction* FiniteTimeAction::reverse() const {
    log("FiniteTimeAction::reverse: this action has no reverse");
    return nullptr;
}

bool ActionInterval::initWithDuration(float d) {
    _duration = d > 0 ? d : 0;
    _elapsed = 0;
    _firstTick = true;
    _done = false;
    return true;
}

bool ActionInterval::isDone() const { return _done; }

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0;
    _firstTick = true;
    _done = false;
}

void ActionInterval::step(float dt) {
    // The first step drops its dt, which passed before the action began: with a duration of 1 and
    // frames of 0.5, t goes 0, 0.5, 1.
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0;
    } else {
        _elapsed += dt;
    }
    float t;
    if (_duration <= FLT_EPSILON) {
        t = 1;  // zero duration: the end state at once
    } else {
        t = _elapsed / _duration;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
    }
    update(t);
    // _elapsed is not cut at the duration, since RepeatForever carries the surplus into its next
    // round.
    _done = _elapsed >= _duration;
}

ActionInterval* ActionInterval::reverse() const {
    log("ActionInterval::reverse: this action has no reverse");
    return nullptr;
}

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float) {
    update(1);
    _done = true;
}

ActionInstant* ActionInstant::reverse() const {
    log("ActionInstant::reverse: this action has no reverse");
    return nullptr;
}

}  // namespace engine
