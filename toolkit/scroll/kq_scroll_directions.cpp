/*
 * Gives each direction its axis and sign: the horizontal strip scrolls to lower positions, the
 * vertical one to higher.
 */
#include "toolkit/scroll/kq_scroll_directions.h"

#include <algorithm>

KQHScrollLayer::KQHScrollLayer() { setScrollAxis(true); }

KQHScrollLayer* KQHScrollLayer::create() { return engine::createWithInit<KQHScrollLayer>(); }

float KQHScrollLayer::getItemScrollPosition(int index) {
    // Clamped like the vertical direction: never past the minimum position.
    return std::max(-slotSum(index) * getScaleX(), getMinPosition());
}

KQVScrollLayer::KQVScrollLayer() { setScrollAxis(false); }

KQVScrollLayer* KQVScrollLayer::create() { return engine::createWithInit<KQVScrollLayer>(); }

float KQVScrollLayer::getItemScrollPosition(int index) {
    // Slots of 100 and 120 without spacing at scale 1 give 220 for index 1, or the maximum
    // position when that is smaller.
    return std::min(getMaxPosition(), slotSum(index) * getScaleY());
}
