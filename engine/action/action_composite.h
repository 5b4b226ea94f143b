#pragma once
// Composition of actions: sequence, spawn, repeat, repeat-forever, speed, targeted and delay.
#include <vector>

#include "engine/action/action.h"
#include "engine/base/small_vector.h"

namespace engine {

// Runs its actions one after the other. Consecutive zero-duration actions are applied
// within one step.
class Sequence : public ActionInterval {
public:
    // The list ends with nullptr.
    static Sequence* create(FiniteTimeAction* first, ...);
    static Sequence* create(const Vector<FiniteTimeAction>& actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    bool initWithActions(const Vector<FiniteTimeAction>& actions);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ~Sequence() override;
    Vector<FiniteTimeAction> getActions() const;

private:
    enum class State { Idle, Running, Finished };
    void finishChild(size_t i);
    void beginChild(size_t i);
    void updateAcrossParts(float t);

    // What a step reads, kept inside the sequence for up to two actions (the common case);
    // each part holds a reference to its action.
    struct Part {
        FiniteTimeAction* action = nullptr;
        float start = 0;  // normalized start of the action
        float span = 0;   // normalized length of the action
        State state = State::Idle;
    };
    void releaseParts();
    SmallVector<Part, 2> _parts;
    long _current = -1;
};

// Runs its actions together; lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    static Spawn* create(FiniteTimeAction* first, ...);
    static Spawn* create(const Vector<FiniteTimeAction>& actions);
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    bool initWithActions(const Vector<FiniteTimeAction>& actions);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    Vector<FiniteTimeAction> _actions;
    std::vector<bool> _finished;
};

// Runs an action times times.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    bool initWithAction(FiniteTimeAction* action, unsigned times);
    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    FiniteTimeAction* getInnerAction() const { return _inner; }

private:
    RefPtr<FiniteTimeAction> _inner;
    unsigned _times = 1;
    unsigned _completed = 0;
    bool _innerRunning = false;
};

// Restarts an interval action each time it ends; never done.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    bool initWithAction(ActionInterval* action);
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    ActionInterval* getInnerAction() const { return _inner; }

private:
    RefPtr<ActionInterval> _inner;
};

// Changes the pace of an action (2 runs it twice as fast).
class Speed : public Action {
public:
    static Speed* create(ActionInterval* action, float speed);
    bool initWithAction(ActionInterval* action, float speed);
    Speed* clone() const override;
    Speed* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _inner; }

private:
    RefPtr<ActionInterval> _inner;
    float _speed = 1;
};

// Runs an action on another node than the one it was run on.
class TargetedAction : public ActionInterval {
public:
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    bool initWithTarget(Node* target, FiniteTimeAction* action);
    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Node* getForcedTarget() const { return _forcedTarget; }

private:
    RefPtr<FiniteTimeAction> _action;
    RefPtr<Node> _forcedTarget;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float d);
    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override;
};

}  // namespace engine
