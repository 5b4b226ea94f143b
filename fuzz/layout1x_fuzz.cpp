// Feeds arbitrary bytes to the layout loader as a layout file; seeded with the 1.x fixtures,
// so the 1.x reader gets most of the inputs. What loads runs in a scene: every animation is
// played both ways, stepped and stopped, with real scroll layers under the scroll widgets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/io/data.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/layout/kq_layout_scroll_hooks.h"
#include "toolkit/scroll/kq_scroll_layout.h"

namespace {

// The fixtures beside this file's folder, so that the seeds find their images and skeletons.
std::string fixtureFolder() {
    std::string source = __FILE__;
    return source.substr(0, source.find_last_of('/') + 1) + "../tests/fixtures/layout1x";
}

std::string setUp() {
    engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->addSearchPath(fixtureFolder(), true);
    KQLayoutScrollHooks hooks;
    hooks.create = KQScrollLayout::create;
    hooks.asScrollLayer = KQScrollLayout::asScrollLayer;
    hooks.isHorizontal = KQScrollLayout::isHorizontal;
    hooks.setPageMode = KQScrollLayout::setPageMode;
    hooks.initWithSubNodes = KQScrollLayout::initWithSubNodes;
    hooks.lockLayerJsonBackground = KQScrollLayout::lockLayerJsonBackground;
    KQLayoutScrollHooks::set(hooks);
    char folder[] = "/tmp/kq_layout1x_fuzz_XXXXXX";
    if (!mkdtemp(folder)) abort();
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    engine::Director::getInstance()->step(0);
    return std::string(folder) + "/input.json";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const std::string input = setUp();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files->writeDataToFile(engine::Data(std::vector<uint8_t>(bytes, bytes + size)), input)) abort();
    engine::Director* director = engine::Director::getInstance();
    engine::RefPtr<KQLayerJson> layout = KQLayerJson::create(input);
    if (layout) {
        director->getRunningScene()->addChild(layout);
        layout->playAllAnimation(false, false, nullptr, nullptr);
        director->step(0.25f);
        layout->playAllAnimation(true, true, nullptr, nullptr);
        director->step(0.25f);
        director->step(10.0f);
        layout->getAnimationDuration("move");
        layout->stopAllAnimation();
        layout->removeFromParent();
    }
    director->step(0);
    return 0;
}
