#pragma once
// Umbrella header of the platform stand-in. Folders add their headers here as they land.
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/base/ref.h"
#include "engine/math/color.h"
#include "engine/math/geometry.h"
#include "engine/math/transform.h"
#include "engine/math/vec.h"
