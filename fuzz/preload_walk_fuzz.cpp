// Feeds arbitrary bytes, parsed as JSON, to the preload walks of both layout formats. Files
// the tree names are looked up under the preload fixtures; only files there are read, so a
// fuzzed atlas name never reaches a device or a large file elsewhere.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/io/file_utils.h"
#include "engine/io/json.h"
#include "toolkit/preload/kq_layer_json_preload_walk.h"
#include "toolkit/preload/kq_preload_info.h"

namespace {

const std::string kRoot = std::string(KQ_FIXTURES) + "/preload/";

class FixtureFiles : public engine::FileUtils {
public:
    engine::Data getDataFromFile(const std::string& file) const override {
        const std::string full = fullPathForFilename(file);
        if (full.compare(0, kRoot.size(), kRoot) != 0 || full.find("/../") != std::string::npos) return engine::Data();
        return engine::FileUtils::getDataFromFile(full);
    }
};

bool setUp() {
    engine::FileUtils::setDelegate(new FixtureFiles());
    engine::FileUtils::getInstance()->setSearchPaths({kRoot});
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    cJSON* root = engine::jsonParseRaw(reinterpret_cast<const char*>(bytes), size, nullptr);
    if (!root) return 0;
    PreloadJsonResourceInfo as2x;
    KQLayerJson2xPreload::parseJsonPreloadRoot(root, as2x);
    PreloadJsonResourceInfo as1x;
    KQLayerJson1xPreload::parseJsonPreloadRoot(root, "json1x/layout.json", as1x);
    cJSON_Delete(root);
    return 0;
}
