#include "toolkit/layout/kq_layout_scroll_hooks.h"

namespace {

// The scroll layer (KQHScrollLayer, KQVScrollLayer) plugs its functions in here.
KQLayoutScrollHooks builtInHooks() { return KQLayoutScrollHooks(); }

KQLayoutScrollHooks& current() {
    static KQLayoutScrollHooks hooks = builtInHooks();
    return hooks;
}

}  // namespace

const KQLayoutScrollHooks& KQLayoutScrollHooks::get() { return current(); }

void KQLayoutScrollHooks::set(const KQLayoutScrollHooks& hooks) { current() = hooks; }

void KQLayoutScrollHooks::reset() { current() = builtInHooks(); }
