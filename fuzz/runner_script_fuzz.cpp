// The runner's script reader and command line on arbitrary bytes: a script that parses has
// only finite times, positions and bounds inside their ranges; the same bytes split at NULs
// as arguments never get past the option checks with a number out of range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/script/runner_options.h"
#include "desktop/script/script.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool inRange(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kqdesktop::Script script;
    std::string error;
    if (kqdesktop::parseScript(text, script, error)) {
        for (const kqdesktop::ScriptEvent& e : script.events) {
            check(inRange(e.time, 0, kqdesktop::kMaxSeconds) && e.id >= 0);
            check(inRange(e.x, -kqdesktop::kMaxCoordinate, kqdesktop::kMaxCoordinate));
            check(inRange(e.y, -kqdesktop::kMaxCoordinate, kqdesktop::kMaxCoordinate));
        }
        for (const kqdesktop::ScriptStep& s : script.steps) {
            check(inRange(s.seconds, 0, kqdesktop::kMaxSeconds) && s.code >= 0 && s.scene >= 0);
            check(s.frames >= 0 && s.frames <= kqdesktop::kMaxDragFrames);
            check(!s.target.isPoint || inRange(s.target.point.x, -kqdesktop::kMaxCoordinate, kqdesktop::kMaxCoordinate));
        }
    } else {
        check(!error.empty());
    }

    std::vector<std::string> words{"kqplay-desktop"};
    size_t start = 0;
    for (size_t i = 0; i <= text.size() && words.size() < 64; ++i)
        if (i == text.size() || text[i] == '\0') {
            words.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    kqdesktop::Options options;
    if (kqdesktop::parseOptions(static_cast<int>(argv.size()), argv.data(), options, error)) {
        check(inRange(options.seconds, 0, kqdesktop::kMaxSeconds));
        check(options.frameWidth >= 1 && options.frameWidth <= kqdesktop::kMaxFrameSide);
        check(options.frameHeight >= 1 && options.frameHeight <= kqdesktop::kMaxFrameSide);
        for (const kqdesktop::Shot& shot : options.shots) check(inRange(shot.time, 0, kqdesktop::kMaxSeconds));
    }
    return 0;
}
