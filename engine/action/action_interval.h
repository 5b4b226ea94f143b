#pragma once
// Interval actions, the include callers use: composition (action_composite.h) and the
// property actions (action_property.h).
#include "engine/action/action_composite.h"
#include "engine/action/action_property.h"
