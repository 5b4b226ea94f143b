// KQUtils: the time of the engine's one clock and the click debounce by key.
#include <map>
#include <string>

#include "engine/base/clock.h"
#include "toolkit/utils/kq_utils.h"

namespace {

// Last accepted click per key; entries are never removed.
std::map<std::string, int64_t> s_canClickLastTimeMap;

}  // namespace

int64_t KQUtils::millisecond() { return engine::Clock::millisecond(); }

bool KQUtils::canClick(const std::string& key, int64_t intervalMs) {
    int64_t now = millisecond();
    auto it = s_canClickLastTimeMap.find(key);
    if (it == s_canClickLastTimeMap.end()) {
        s_canClickLastTimeMap.emplace(key, now);
        return true;
    }
    // A refused call leaves the reference time alone, so refusals never extend the wait.
    if (now - it->second > intervalMs) {
        it->second = now;
        return true;
    }
    return false;
}
