/*
 * Holds the one set of functions through which the layout readers reach the scroll layer, filled
 * from KQScrollLayout at first use. set and reset assign over that same object, so a reference
 * taken earlier from get sees the new functions.
 */
#include "toolkit/layout/kq_layout_scroll_hooks.h"

#include "toolkit/scroll/kq_scroll_layout.h"

namespace {

// The scroll layer's own functions (KQHScrollLayer, KQVScrollLayer).
KQLayoutScrollHooks builtInHooks() {
    KQLayoutScrollHooks hooks;
    hooks.create = &KQScrollLayout::create;
    hooks.asScrollLayer = &KQScrollLayout::asScrollLayer;
    hooks.isHorizontal = &KQScrollLayout::isHorizontal;
    hooks.setPageMode = &KQScrollLayout::setPageMode;
    hooks.initWithSubNodes = &KQScrollLayout::initWithSubNodes;
    hooks.lockLayerJsonBackground = &KQScrollLayout::lockLayerJsonBackground;
    return hooks;
}

KQLayoutScrollHooks& current() {
    // A function-local static is ready whenever first asked for, even during static initialisation
    // elsewhere.
    static KQLayoutScrollHooks hooks = builtInHooks();
    return hooks;
}

}  // namespace

const KQLayoutScrollHooks& KQLayoutScrollHooks::get() { return current(); }

void KQLayoutScrollHooks::set(const KQLayoutScrollHooks& hooks) { current() = hooks; }

void KQLayoutScrollHooks::reset() { current() = builtInHooks(); }
