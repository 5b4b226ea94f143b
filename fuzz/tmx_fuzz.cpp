// The TMX reader on arbitrary text (no tileset files are read: the folder is empty).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/log.h"
#include "engine/nodes/tmx_map_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The initialiser runs on the first input only; the empty sink then drops the log lines of
    // every later run.
    static bool quiet = [] {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    auto* info = new engine::TMXMapInfo();
    if (info->initWithXML(std::string(reinterpret_cast<const char*>(data), size), "/nonexistent-fuzz-folder/")) {
        for (engine::TMXLayerInfo* layer : info->getLayers()) {
            // A 3 by 2 layer must hold exactly 6 tiles. Each side is cast before multiplying, so
            // the product is a whole number.
            size_t expected = static_cast<size_t>(layer->_layerSize.width) * static_cast<size_t>(layer->_layerSize.height);
            if (layer->_tiles.size() != expected) __builtin_trap();
        }
        // A first id of 1 asks for id 8. The rectangle is dropped; the call itself is the test.
        for (engine::TMXTilesetInfo* tileset : info->getTilesets()) tileset->getRectForGID(tileset->_firstGid + 7);
    }
    // Gives back the reference from new, whether or not the text parsed.
    info->release();
    return 0;
}
