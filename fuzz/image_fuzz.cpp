// PNG and JPEG decoding of arbitrary bytes, with and without premultiplying.
#include <cstddef>
#include <cstdint>

#include "engine/base/log.h"
#include "engine/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    engine::Image image;
    if (image.initWithImageData(data, size, (size & 1) != 0)) {
        // Every pixel must be readable.
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < image.getDataLen(); i += 997) sum = static_cast<uint8_t>(sum + image.getData()[i]);
        image.reversePremultipliedAlpha();
    }
    return 0;
}
