// Feeds arbitrary bytes to the text atlas reader, then makes a region attachment from every
// region it finds.
#include <cstddef>
#include <cstdint>

#include "engine/skeleton/atlas.h"
#include "engine/skeleton/attachment.h"

using namespace engine::skel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    AtlasTextureLoader loader;
    loader.load = [](AtlasPage& page, const std::string& path) {
        if (page.width <= 0) page.width = 64;
        if (page.height <= 0) page.height = 64;
        return !path.empty();
    };
    std::string error;
    auto atlas = Atlas::createFromText(reinterpret_cast<const char*>(bytes), size, "pages", loader, &error);
    if (!atlas) return 0;
    for (const auto& region : atlas->getRegions()) {
        RegionAttachment attachment(region->name, region->name);
        attachment.width = 10;
        attachment.height = 10;
        attachment.setRegion(atlas->findRegion(region->name));
        attachment.updateOffset();
    }
    return 0;
}
