#pragma once
// The framework's small actions for action sequences: show or hide a given node, set the
// target's z order, enabled flag or user tag, stop a sound effect, and a random delay.
// Every create returns an auto-released action.
#include "engine/action/action.h"
#include "engine/scene/node.h"

// Makes the node given at creation visible (not the action's target). The node is kept
// alive while the action exists.
class KQActionShow : public engine::ActionInstant {
public:
    static KQActionShow* create(engine::Node* node);
    void update(float t) override;
    KQActionShow* clone() const override;

private:
    engine::RefPtr<engine::Node> _node;
};

// Makes the node given at creation invisible; keeps it alive while the action exists.
class KQActionHide : public engine::ActionInstant {
public:
    static KQActionHide* create(engine::Node* node);
    void update(float t) override;
    KQActionHide* clone() const override;

private:
    engine::RefPtr<engine::Node> _node;
};

class KQActionSetZOrder : public engine::ActionInstant {
public:
    static KQActionSetZOrder* create(int z);
    void update(float t) override;
    KQActionSetZOrder* clone() const override;

private:
    int _z = 0;
};

// The target's mix-in setEnabled(enabled, recursive); a target without one is left alone.
class KQActionSetEnabled : public engine::ActionInstant {
public:
    static KQActionSetEnabled* create(bool enabled, bool recursive);
    void update(float t) override;
    KQActionSetEnabled* clone() const override;

private:
    bool _enabled = true;
    bool _recursive = false;
};

// Sets the target's mix-in user tag; a target without one is left alone.
class KQActionSetUserTag : public engine::ActionInstant {
public:
    static KQActionSetUserTag* create(float tag);
    void update(float t) override;
    KQActionSetUserTag* clone() const override;

private:
    float _tag = -1;
};

// Stops a playing sound effect by its id (the sound playback's stopEffect).
class KQActionStopEffect : public engine::ActionInstant {
public:
    static KQActionStopEffect* create(unsigned soundId);
    void update(float t) override;
    KQActionStopEffect* clone() const override;
    unsigned getSoundId() const { return _soundId; }

private:
    unsigned _soundId = 0;
};

// A delay of min + randomInt(int((max - min) * 10000)) / 10000 seconds, drawn at creation
// and again every time the action starts.
class KQActionDelayTimeRandom : public engine::DelayTime {
public:
    static KQActionDelayTimeRandom* create(float min, float max);
    void startWithTarget(engine::Node* target) override;
    KQActionDelayTimeRandom* clone() const override;
    KQActionDelayTimeRandom* reverse() const override;
    float getMin() const { return _min; }
    float getMax() const { return _max; }

private:
    float draw() const;
    float _min = 0, _max = 0;
};
