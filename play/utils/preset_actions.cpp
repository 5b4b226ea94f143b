/*
 * Small helpers for building actions and reading optional values, which accept null so that
 * callers can pass on missing steps, callbacks and values unchecked. runDelayed is stricter: it
 * needs a node, and joins its wait and its start step through sequence.
 */
#include "play/utils/preset_actions.h"

namespace presets {

engine::Sequence* sequence(std::initializer_list<engine::FiniteTimeAction*> actions) {
    engine::Vector<engine::FiniteTimeAction> list;
    for (engine::FiniteTimeAction* a : actions)
        if (a) list.pushBack(a);
    return engine::Sequence::create(list);
}

engine::CallFunc* call(engine::CallFunc* callback) {
    engine::CallFunc* copy = callback ? callback->clone() : nullptr;
    return copy ? copy : engine::CallFunc::create(nullptr);
}

engine::Action* runDelayed(engine::Node* node, float delay, engine::Action* action, int tag,
                           const std::function<void(engine::Node*)>& before) {
    // The action may have no other owner during the delay, so the start step keeps it alive and
    // lets it go when the starter is destroyed.
    engine::RefPtr<engine::Action> held(action);
    auto start = engine::CallFuncN::create([held, before](engine::Node* target) {
        if (!target) return;
        if (before) before(target);
        target->runAction(held.get());
    });
    engine::Action* starter = sequence({engine::DelayTime::create(delay), start});
    // The tag marks the starter alone: once the action runs, it is found under its own tag.
    starter->setTag(tag);
    return node->runAction(starter);
}

float floatOr(const UnionData* value, float fallback) {
    // The null test comes first, as in the readers below, so a missing value gives the fallback.
    return value && value->isFloat() ? value->getFloat() : fallback;
}

int intOr(const UnionData* value, int fallback) { return value && value->isInt() ? value->getInt() : fallback; }

bool boolOr(const UnionData* value, bool fallback) { return value && value->isBool() ? value->getBool() : fallback; }

std::string stringOr(const UnionData* value, const std::string& fallback) {
    return value && value->isString() ? value->getString() : fallback;
}

engine::Vec2 vec2Or(const UnionData* value, const engine::Vec2& fallback) {
    return value && value->isVec2() ? value->getVec2() : fallback;
}

engine::CallFunc* callbackOf(const UnionData* value) {
    return value && value->isCallFunc() ? value->getCallFunc() : nullptr;
}

}  // namespace presets
