// The bitmap-font reader on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/log.h"
#include "engine/nodes/bmfont_configuration.h"

// Text the reader accepts is followed by one kerning lookup for each character it defined, paired
// with 65 ('A' in ASCII); rejected text goes straight to the release, which both outcomes share.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    auto* config = new engine::BMFontConfiguration();
    if (config->initWithString(std::string(reinterpret_cast<const char*>(data), size), "/nonexistent-fuzz-folder/")) {
        for (const auto& entry : config->getFontDefs()) config->getKerning(entry.first, 65);
    }
    config->release();
    return 0;
}
