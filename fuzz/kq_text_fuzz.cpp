// KQUtils' small text formats and file-name helpers on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "toolkit/utils/kq_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);

    float x = 0, y = 0;
    KQUtils::parsePositionString(text, x, y);
    KQUtils::parsePositionCString(text.c_str(), x, y);
    KQUtils::parseColorString(text);
    std::vector<int> ints;
    KQUtils::parseIntString(text, ints);
    std::vector<std::string> pieces;
    KQUtils::split(text, ",|:", pieces);

    // The first piece names a suffix for the file-name helpers of the rest.
    const std::string suffix = pieces.empty() ? std::string() : pieces.front().substr(0, 8);
    KQUtils::addFileSuffix(KQUtils::removeFileSuffix(text, suffix), suffix, "x");
    KQUtils::getFileNameNo(text);
    KQUtils::getFilePath(text);
    KQUtils::getFileName(text);

    // Replacements of the kinds callers make: a fixed text removed, and one that contains
    // what it replaces (a single pass).
    std::string copy = text;
    KQUtils::replaceAll(copy, "/", "");
    copy = text;
    KQUtils::replaceAll(copy, suffix, suffix + suffix);
    return 0;
}
