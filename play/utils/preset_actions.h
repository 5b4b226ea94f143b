#pragma once
// Building blocks shared by the animation presets and the hint arrow: sequences without
// their null steps, copies of callbacks, delayed starts that own what they will start, and
// the readers of optional values. Internal to play/utils.
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/action/action.h"
#include "engine/math/vec.h"
#include "engine/scene/node.h"
#include "play/utils/union_data.h"

namespace presets {

// The actions in order; null entries are left out.
engine::Sequence* sequence(std::initializer_list<engine::FiniteTimeAction*> actions);
// A copy of the callback for one place in a sequence (an action runs in one place at a
// time); a null callback gives a call that does nothing.
engine::CallFunc* call(engine::CallFunc* callback);
// Runs "wait delay, then run action on the node" under tag and returns it. The starter
// holds the action: stopping the starter, or the node going away first, lets it go, and
// nothing starts on a node that is gone. before runs just before the action starts.
engine::Action* runDelayed(engine::Node* node, float delay, engine::Action* action, int tag,
                           const std::function<void(engine::Node*)>& before = nullptr);

// An optional value of the one type it should have, else the default.
float floatOr(const UnionData* value, float fallback);
int intOr(const UnionData* value, int fallback);
bool boolOr(const UnionData* value, bool fallback);
std::string stringOr(const UnionData* value, const std::string& fallback);
engine::Vec2 vec2Or(const UnionData* value, const engine::Vec2& fallback);
// The callback of a type-8 value; null for anything else.
engine::CallFunc* callbackOf(const UnionData* value);

}  // namespace presets
