// Feeds arbitrary bytes to the photo dialog as its layout: a layout that loads is set up
// around a small picture in the running scene, wired, played through its flash and show,
// closed (which runs the owner's callback and the close animation) and stepped until it
// has removed itself. Files the layout names are read only from the dialog's fixtures.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/image/image.h"
#include "engine/image/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "fuzz/fixture_files.h"
#include "play/dialog/rh_snapshot_layer_json.h"

namespace {

struct Setup {
    std::string input;
    engine::RefPtr<engine::Texture2D> picture;
    Setup() {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        input = kqfuzz::useFixtureFiles("play/snapshot");
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        engine::Director::getInstance()->step(0);
        std::vector<uint8_t> pixels(64 * 36 * 4, 200);
        auto* image = new engine::Image();
        image->initWithRawData(pixels.data(), pixels.size(), 64, 36, false);
        picture = engine::TextureCache::getInstance()->addImage(image, "fuzzPicture");
        image->release();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    kqfuzz::writeInput(setup.input, data, size);
    engine::Director* director = engine::Director::getInstance();
    {
        engine::RefPtr<RHSnapshotLayerJson> dialog =
            RHSnapshotLayerJson::snapShow(kqfuzz::kInputName, setup.picture.get(), nullptr, 0);
        if (dialog) {
            int heard = 0;
            dialog->setOnButtonClick([&heard](engine::Node*, KQTouchEvent*) { ++heard; });
            dialog->setButtonLabelString("text1", "fuzz");
            for (float dt : {0.0f, 0.25f, 0.5f, 10.0f}) director->step(dt);
            dialog->close(-1);
            for (float dt : {0.0f, 0.25f, 10.0f}) director->step(dt);
            dialog->setOnButtonClick(nullptr);
            dialog->removeFromParent();
        }
    }
    director->step(0);
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
