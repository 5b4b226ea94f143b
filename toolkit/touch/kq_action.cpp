// The framework's custom actions.
#include "toolkit/touch/kq_action.h"

#include <climits>
#include <cmath>

#include "engine/audio/audio_engine.h"
#include "engine/base/log.h"
#include "toolkit/touch/kq_base.h"
#include "toolkit/utils/kq_utils.h"

using engine::autoreleased;

// ---- KQActionShow / KQActionHide ----

KQActionShow* KQActionShow::create(engine::Node* node) {
    auto* a = new KQActionShow();
    a->_node = node;
    return autoreleased(a);
}

void KQActionShow::update(float) {
    // Acts on the node given to create rather than on _target, and ignores the time argument, so
    // running it again changes nothing more.
    if (_node) _node->setVisible(true);
}

KQActionShow* KQActionShow::clone() const { return create(_node); }

KQActionHide* KQActionHide::create(engine::Node* node) {
    auto* a = new KQActionHide();
    a->_node = node;
    return autoreleased(a);
}

void KQActionHide::update(float) {
    if (_node) _node->setVisible(false);
}

KQActionHide* KQActionHide::clone() const { return create(_node); }

// ---- KQActionSetZOrder ----

KQActionSetZOrder* KQActionSetZOrder::create(int z) {
    auto* a = new KQActionSetZOrder();
    a->_z = z;
    return autoreleased(a);
}

void KQActionSetZOrder::update(float) {
    if (_target) _target->setLocalZOrder(_z);
}

KQActionSetZOrder* KQActionSetZOrder::clone() const { return create(_z); }

// ---- KQActionSetEnabled ----

KQActionSetEnabled* KQActionSetEnabled::create(bool enabled, bool recursive) {
    auto* a = new KQActionSetEnabled();
    a->_enabled = enabled;
    a->_recursive = recursive;
    return autoreleased(a);
}

void KQActionSetEnabled::update(float) {
    // The conversion is a dynamic_cast, which gives null both for a null target and for a node
    // without the mix-in, so either case is skipped.
    if (KQBase* base = KQBase::convertToKQBase(_target)) base->setEnabled(_enabled, _recursive);
}

KQActionSetEnabled* KQActionSetEnabled::clone() const { return create(_enabled, _recursive); }

// ---- KQActionSetUserTag ----

KQActionSetUserTag* KQActionSetUserTag::create(float tag) {
    auto* a = new KQActionSetUserTag();
    a->_tag = tag;
    return autoreleased(a);
}

void KQActionSetUserTag::update(float) {
    if (KQBase* base = KQBase::convertToKQBase(_target)) base->setUserTag(_tag);
}

KQActionSetUserTag* KQActionSetUserTag::clone() const { return create(_tag); }

// ---- KQActionStopEffect ----

KQActionStopEffect* KQActionStopEffect::create(unsigned soundId) {
    auto* a = new KQActionStopEffect();
    a->_soundId = soundId;
    return autoreleased(a);
}

void KQActionStopEffect::update(float) {
    engine::AudioEngine::stop(static_cast<int>(_soundId));
}

KQActionStopEffect* KQActionStopEffect::clone() const { return create(_soundId); }

// ---- KQActionDelayTimeRandom ----

KQActionDelayTimeRandom* KQActionDelayTimeRandom::create(float min, float max) {
    auto* a = new KQActionDelayTimeRandom();
    a->_min = min;
    a->_max = max;
    // This first draw gives the new action a duration right away; startWithTarget replaces it with
    // another draw when the action starts.
    a->initWithDuration(a->draw());
    return autoreleased(a);
}

float KQActionDelayTimeRandom::draw() const {
    // The span is counted in steps of 1/10000 second: min 1 and max 3 give 20000 steps. The
    // subtraction is done in double to keep precision.
    double steps = (static_cast<double>(_max) - _min) * 10000;
    // The step count is an int; out-of-range spans (or NaN) must not overflow it.
    int n = 0;
    // Converting an out-of-range double to int is undefined in C++, hence the limits come first.
    // NaN fails both comparisons, reaches the isnan test and leaves n at 0.
    if (steps >= INT_MAX)
        n = INT_MAX;
    else if (steps <= INT_MIN)
        n = INT_MIN;
    else if (!std::isnan(steps))
        n = static_cast<int>(steps);
    // Turns the drawn step back into seconds: with min 1, a draw of 5000 gives 1.5.
    return _min + static_cast<float>(KQUtils::randomInt(n)) / 10000.0f;
}

void KQActionDelayTimeRandom::startWithTarget(engine::Node* target) {
    float d = draw();
    // A draw below zero, possible with a negative min, becomes no delay at all. The duration is
    // set before the base class starts the action.
    setDuration(d > 0 ? d : 0);
    engine::DelayTime::startWithTarget(target);
}

KQActionDelayTimeRandom* KQActionDelayTimeRandom::clone() const { return create(_min, _max); }

// A wait is the same backwards, so the reverse is a new delay with the same bounds and its own
// draw.
KQActionDelayTimeRandom* KQActionDelayTimeRandom::reverse() const { return create(_min, _max); }
