#pragma once
// A stand-in for the scroll layer that the layout readers build through their scroll hooks:
// it records what a reader asks of it.
#include <cstddef>

#include "engine/math/vec.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layout_scroll_hooks.h"

namespace kqtest {

class FakeScroll : public KQLayer {
public:
    bool horizontal = true;
    bool paged = false;
    int initCalls = 0;
    bool initClip = false;
    size_t childrenAtInit = 0;
    engine::Vec2 positionAtInit;
    float firstChildYAtInit = 0;
    int lockCalls = 0;
};

KQLayoutScrollHooks fakeScrollHooks();

}  // namespace kqtest
