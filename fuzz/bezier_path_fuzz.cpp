// The Bezier path readers on arbitrary files: no crash, and the three readers agree on what
// they accept (one list per curve, one action per index, the points within their bound).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "toolkit/utils/kq_utils_bezier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        engine::Log::setSink([](engine::LogLevel, const std::string&, const std::string&) {});
        return "/tmp/kq_bezier_fuzz_" + std::to_string(getpid()) + ".plist";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    auto curves = KQUtils::preReadBezierPlist(path);
    auto points = KQUtils::readBezierPonitsFromPlist(path, 4, 16);
    auto open = KQUtils::readBezierActionPlist(path, 0.5f, false);
    auto closed = KQUtils::readBezierActionPlist(path, 0.5f, true);

    size_t total = 0;
    for (const auto& list : points) total += list.size();
    if (total > KQUtils::kMaxBezierPathPoints) __builtin_trap();
    if (!points.empty() && points.size() != curves.size()) __builtin_trap();
    // The action reader accepts no more than the pre-reader, curve for curve.
    for (const auto* actions : {&open, &closed}) {
        if (actions->empty()) continue;
        if (actions->size() != curves.size()) __builtin_trap();
        for (size_t c = 0; c < curves.size(); ++c)
            if ((*actions)[c].size() != curves[c].size()) __builtin_trap();
    }
    if (!open.empty() && closed.empty()) __builtin_trap();  // closing only relaxes the rules
    return 0;
}
