/*
 * Animates a percentage on nodes that implement ProgressTarget. startWithTarget has to run before
 * update: it checks the target and, in ProgressTo, records the starting percentage. Each update
 * then writes a linear mix of _from and _to; on other nodes it does nothing.
 */
#include "engine/action/action_progress.h"

#include "engine/base/log.h"
#include "engine/scene/node.h"

namespace engine {
namespace {

// Called at start only, so an unsuitable target is logged once per start; update does its own
// silent cast. A null node gives null without a log.
ProgressTarget* progressOf(Node* node) {
    auto* p = dynamic_cast<ProgressTarget*>(node);
    if (!p && node) log("ProgressTo: the target shows no percentage");
    return p;
}

}  // namespace

ProgressTo* ProgressTo::create(float duration, float percent) {
    auto* a = new ProgressTo();
    a->initWithDuration(duration, percent);
    a->autorelease();
    return a;
}

bool ProgressTo::initWithDuration(float duration, float percent) {
    ActionInterval::initWithDuration(duration);
    _to = percent;
    return true;
}

ProgressTo* ProgressTo::clone() const { return create(_duration, _to); }
// Callers must expect null: the percentage to return to is unknown until a run starts.
ProgressTo* ProgressTo::reverse() const {
    log("ProgressTo::reverse: no reverse");
    return nullptr;
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    ProgressTarget* p = progressOf(target);
    _from = p ? p->getPercentage() : 0;
}

void ProgressTo::update(float t) {
    if (auto* p = dynamic_cast<ProgressTarget*>(_target)) p->setPercentage(_from + (_to - _from) * t);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercent, float toPercent) {
    auto* a = new ProgressFromTo();
    a->initWithDuration(duration, fromPercent, toPercent);
    a->autorelease();
    return a;
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercent, float toPercent) {
    ActionInterval::initWithDuration(duration);
    _from = fromPercent;
    _to = toPercent;
    return true;
}

ProgressFromTo* ProgressFromTo::clone() const { return create(_duration, _from, _to); }
ProgressFromTo* ProgressFromTo::reverse() const { return create(_duration, _to, _from); }

void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Called for its log alone; _from was already set by initWithDuration.
    progressOf(target);
}

// From 20 to 80, t = 0.25 gives 20 + 60 * 0.25 = 35.
void ProgressFromTo::update(float t) {
    if (auto* p = dynamic_cast<ProgressTarget*>(_target)) p->setPercentage(_from + (_to - _from) * t);
}

}  // namespace engine
