#include "support/layout_support.h"

#include "engine/base/ref.h"

namespace kqtest {

KQLayoutScrollHooks fakeScrollHooks() {
    KQLayoutScrollHooks hooks;
    hooks.create = [](bool horizontal) -> KQLayer* {
        FakeScroll* layer = engine::createWithInit<FakeScroll>();
        layer->horizontal = horizontal;
        return layer;
    };
    hooks.isHorizontal = [](KQLayer* layer) { return static_cast<FakeScroll*>(layer)->horizontal; };
    hooks.setPageMode = [](KQLayer* layer, bool paged) { static_cast<FakeScroll*>(layer)->paged = paged; };
    hooks.initWithSubNodes = [](KQLayer* layer, bool clip) {
        auto* fake = static_cast<FakeScroll*>(layer);
        ++fake->initCalls;
        fake->initClip = clip;
        fake->childrenAtInit = layer->getChildrenCount();
        fake->positionAtInit = layer->getPosition();
        if (!layer->getChildren().empty()) fake->firstChildYAtInit = layer->getChildren().front()->getPositionY();
    };
    hooks.lockLayerJsonBackground = [](KQLayer* layer) { ++static_cast<FakeScroll*>(layer)->lockCalls; };
    return hooks;
}

}  // namespace kqtest
