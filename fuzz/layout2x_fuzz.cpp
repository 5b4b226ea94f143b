// Feeds arbitrary bytes to the layout loader as a layout file; what loads is looked up by every
// registered name and its animations are played and stepped, inner actions included. Files the
// layout names are read only from the layout fixtures (images, nested layouts, skeletons).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/log.h"
#include "engine/base/ref.h"
#include "engine/io/data.h"
#include "engine/io/file_utils.h"
#include "toolkit/layout/kq_action_timeline.h"
#include "toolkit/layout/kq_layer_json.h"

namespace {

// Reads only below the fixture folder and the fuzz input itself (no devices, no huge files).
class FixtureFiles : public engine::FileUtils {
public:
    FixtureFiles(std::string fixtures, std::string input) : _fixtures(std::move(fixtures)), _input(std::move(input)) {}
    engine::Data getDataFromFile(const std::string& file) const override {
        if (file != _input && file.compare(0, _fixtures.size(), _fixtures) != 0) return engine::Data();
        return engine::FileUtils::getDataFromFile(file);
    }

private:
    std::string _fixtures;
    std::string _input;
};

struct Setup {
    std::string input;
    Setup() {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        const std::string fixtures =
            (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "fixtures" / "layout").string() + "/";
        std::string pattern = (std::filesystem::temp_directory_path() / "kq-layout-fuzz-XXXXXX").string();
        input = std::string(mkdtemp(pattern.data()) ? pattern.c_str() : "/tmp") + "/input.json";
        engine::FileUtils::setDelegate(new FixtureFiles(fixtures, input));
        engine::FileUtils::getInstance()->addSearchPath(fixtures, true);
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
    if (FILE* out = std::fopen(setup.input.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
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
