// Feeds arbitrary bytes to the layout loader as a layout file; what loads is looked up by every
// registered name and its animations are played and stepped, inner actions included. Files the
// layout names are read only from the layout fixtures (images, nested layouts, skeletons).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "fuzz/fixture_files.h"
#include "toolkit/layout/kq_action_timeline.h"
#include "toolkit/layout/kq_layer_json.h"

namespace {

struct Setup {
    std::string input;
    Setup() {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        input = kqfuzz::useFixtureFiles("layout");
    }
};

void exercise(KQLayerJson* layout) {
    for (int i = 0; i < layout->getSubNodeCount(); ++i) {
        const char* name = layout->getSubKeyByIndex(i);
        if (layout->getSubNode(name) == nullptr && layout->getSubNodeByIndex(i) != nullptr) __builtin_trap();
        layout->getSubSprite(name);
        layout->getSubLayerJson(name);
    }
    KQActionTimeline* master = layout->getActionTimeline();
    if (!master) return;
    const float steps[] = {0.0f, 1.0f / 60, 0.5f, 3.0f, 1e6f};
    auto run = [&](KQActionTimeline* clone) {
        if (!clone) return;
        for (float dt : steps) clone->step(dt);
    };
    run(layout->playAllAnimation(true, true, nullptr, nullptr));
    for (const auto& info : master->getAnimationInfos()) {
        run(layout->playAnimationOnly(info.first.c_str(), false, false, nullptr, nullptr));
        run(layout->playAnimationFramesOnly(info.first.c_str(), true, true, nullptr, nullptr));
        layout->getAnimationDuration(info.first.c_str());
    }
    if (layout->getSubNodeCount() > 0)
        run(layout->playAnimationRelative(layout->getSubNodeByIndex(0), nullptr, true, false, nullptr));
    layout->stopAllAnimation();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    kqfuzz::writeInput(setup.input, data, size);
    {
        engine::RefPtr<KQLayerJson> layout = KQLayerJson::create(setup.input);
        if (layout) {
            exercise(layout);
            // As when a scene lets the layout go: inner actions on nested layouts stop too.
            layout->cleanup();
        }
    }
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
