// Feeds arbitrary bytes to the layout loader as a layout file; seeded with the 1.x fixtures,
// so the 1.x reader gets most of the inputs. What loads runs in a scene: every animation is
// played both ways, stepped and stopped, with scroll layers under the scroll widgets. Files
// the layout names are read only from the 1.x fixtures (images, sheets, fonts, skeletons).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "fuzz/fixture_files.h"
#include "toolkit/layout/kq_layer_json.h"

namespace {

struct Setup {
    std::string input;
    Setup() {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        input = kqfuzz::useFixtureFiles("layout1x");
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        engine::Director::getInstance()->step(0);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    kqfuzz::writeInput(setup.input, data, size);
    engine::Director* director = engine::Director::getInstance();
    {
        // By name, so that the file's sprite sheets are looked up beside the fixtures.
        engine::RefPtr<KQLayerJson> layout = KQLayerJson::create(kqfuzz::kInputName);
        if (layout) {
            director->getRunningScene()->addChild(layout);
            layout->playAllAnimation(false, false, nullptr, nullptr);
            director->step(0.25f);
            layout->playAllAnimation(true, true, nullptr, nullptr);
            director->step(0.25f);
            director->step(10.0f);
            layout->stopAllAnimation();
            layout->removeFromParent();
        }
    }
    director->step(0);
    return 0;
}
