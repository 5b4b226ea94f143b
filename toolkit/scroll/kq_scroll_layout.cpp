/*
 * Narrows each layer it is given with one shared cast and forwards the call only when that cast
 * succeeds, so layers of another kind are left untouched.
 */
#include "toolkit/scroll/kq_scroll_layout.h"

#include "toolkit/scroll/kq_scroll_directions.h"

namespace KQScrollLayout {

KQLayer* create(bool horizontal) {
    if (horizontal) return KQHScrollLayer::create();
    return KQVScrollLayer::create();
}

// dynamic_cast turns a null pointer into null, so the functions below can test the result alone.
KQScrollLayer* asScrollLayer(engine::Node* node) { return dynamic_cast<KQScrollLayer*>(node); }

bool isHorizontal(KQLayer* layer) {
    KQScrollLayer* scroll = asScrollLayer(layer);
    return scroll && scroll->isHScrollbox();
}

void setPageMode(KQLayer* layer, bool paged) {
    if (KQScrollLayer* scroll = asScrollLayer(layer)) scroll->setIsPageScroll(paged);
}

void initWithSubNodes(KQLayer* layer, bool clip) {
    if (KQScrollLayer* scroll = asScrollLayer(layer)) scroll->initWithSubNodes(clip);
}

void lockLayerJsonBackground(KQLayer* layer) {
    if (KQScrollLayer* scroll = asScrollLayer(layer)) scroll->lockLayerJsonBackground();
}

}  // namespace KQScrollLayout
