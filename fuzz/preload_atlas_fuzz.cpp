// Feeds arbitrary bytes to the preloader's atlas page scan, which reads atlas files the
// layouts name before any skeleton reader has looked at them. The fixture atlas folder is on
// the search path, so page names of the seeds are found and listed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/io/file_utils.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/preload/kq_preload_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const bool ready = [] {
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_FIXTURES) + "/preload/atlas/"});
        return true;
    }();
    (void)ready;
    PreloadJsonResourceInfo info;
    KQLayerJsonPreload::parseAtlasText(reinterpret_cast<const char*>(bytes), size, "", info);
    // A listed page is one whole line: never empty, no line break, no carriage return at its end.
    for (const std::string& image : info.images)
        if (image.empty() || image.find('\n') != std::string::npos || image.back() == '\r') __builtin_trap();
    return 0;
}
