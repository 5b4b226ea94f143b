/*
 * Puts a recording scroll layer behind the layout loader for the length of one test. SetUp makes
 * the fixture folder searchable and installs the hooks, so both are ready before loadLayout is
 * called. What a reader asks through the hooks ends up in the fields of the FakeScroll it was
 * given, and TearDown resets the hooks for the next test.
 */
#include "support/layout_support.h"

#include "engine/base/ref.h"
#include "engine/io/file_utils.h"
#include "support/test_support.h"

namespace kqtest {

KQLayoutScrollHooks fakeScrollHooks() {
    KQLayoutScrollHooks hooks;
    hooks.create = [](bool horizontal) -> KQLayer* {
        FakeScroll* layer = engine::createWithInit<FakeScroll>();
        layer->horizontal = horizontal;
        return layer;
    };
    // The downcast here and in the hooks below relies on the create hook, which makes nothing but
    // FakeScroll layers.
    hooks.isHorizontal = [](KQLayer* layer) { return static_cast<FakeScroll*>(layer)->horizontal; };
    hooks.setPageMode = [](KQLayer* layer, bool paged) { static_cast<FakeScroll*>(layer)->paged = paged; };
    hooks.initWithSubNodes = [](KQLayer* layer, bool clip) {
        auto* fake = static_cast<FakeScroll*>(layer);
        ++fake->initCalls;
        fake->initClip = clip;
        // Copied at the moment of the call, so a test can tell what was in place before
        // initialisation from what was added or moved later.
        fake->childrenAtInit = layer->getChildrenCount();
        fake->positionAtInit = layer->getPosition();
        if (!layer->getChildren().empty()) fake->firstChildYAtInit = layer->getChildren().front()->getPositionY();
    };
    hooks.lockLayerJsonBackground = [](KQLayer* layer) { ++static_cast<FakeScroll*>(layer)->lockCalls; };
    return hooks;
}

void LayoutFixture::SetUp() {
    engine::FileUtils::getInstance()->addSearchPath(fixture(_folder), true);
    KQLayoutScrollHooks::set(fakeScrollHooks());
}

void LayoutFixture::TearDown() { KQLayoutScrollHooks::reset(); }

KQLayerJson* LayoutFixture::loadLayout(const std::string& file) {
    KQLayerJson* layout = KQLayerJson::create(file);
    if (layout) _held.emplace_back(layout);
    return layout;
}

}  // namespace kqtest
