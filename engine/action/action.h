#pragma once
// Actions: the base classes. Including this header brings in every concrete action and
// easing too, so users need only this one.
#include <string>

#include "engine/base/ref.h"

namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // A copy in its initial state (null for actions that cannot be copied).
    virtual Action* clone() const;
    // The action that undoes this one (null, with a log line, when there is none).
    virtual Action* reverse() const;
    virtual bool isDone() const;
    // Called by the action manager when the action starts on target.
    virtual void startWithTarget(Node* target);
    // Called once after the action is done or removed through stop by the manager.
    virtual void stop();
    // One frame of dt seconds.
    virtual void step(float dt);
    // t in [0, 1] (easing may leave the range).
    virtual void update(float t);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* target) { _originalTarget = target; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    unsigned getFlags() const { return _flags; }
    void setFlags(unsigned flags) { _flags = flags; }

    // Number of actions alive (leak checks in tests).
    static int aliveCount();

protected:
    Action();
    ~Action() override;

    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
    unsigned _flags = 0;
};

// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override;

protected:
    float _duration = 0;
};

// Runs over its duration; the first step consumes no time, and a zero duration reaches
// the end state on the first step.
class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float d);
    float getElapsed() const { return _elapsed; }
    bool isDone() const override;
    void step(float dt) override;
    void startWithTarget(Node* target) override;
    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override;

protected:
    float _elapsed = 0;
    bool _firstTick = true;
    bool _done = false;
};

// Acts at once: its one step calls update(1) and the action is done.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return _done; }
    void step(float dt) override;
    void startWithTarget(Node* target) override;
    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override;

protected:
    bool _done = false;
};

}  // namespace engine

#include "engine/action/action_ease.h"
#include "engine/action/action_instant.h"
#include "engine/action/action_interval.h"
#include "engine/action/action_progress.h"
