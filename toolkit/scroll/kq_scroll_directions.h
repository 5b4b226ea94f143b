#pragma once
// The two directions of the scroll layer. KQHScrollLayer: the first item at the left, the
// strip moving left as the child reads on. KQVScrollLayer: the first item at the top, the
// strip moving up.
#include "toolkit/scroll/kq_scroll_layer.h"

class KQHScrollLayer : public KQScrollLayer {
public:
    KQHScrollLayer();
    static KQHScrollLayer* create();
    bool isHScrollbox() const override { return true; }
    // The strip offset that brings the end of item index to the window's left edge, no
    // further than the last page.
    float getItemScrollPosition(int index) override;
};

class KQVScrollLayer : public KQScrollLayer {
public:
    KQVScrollLayer();
    static KQVScrollLayer* create();
    bool isHScrollbox() const override { return false; }
    // The strip offset that brings the end of item index to the window's top edge, no
    // further than the last page.
    float getItemScrollPosition(int index) override;
};
