/*
 * Keeps the names already warned about in one mutex-guarded set, and logs only when inserting a
 * name succeeds.
 */
#include "engine/audio/sound_file_warning.h"

#include <mutex>
#include <unordered_set>

#include "engine/base/log.h"

namespace engine {
namespace {

struct Warned {
    std::mutex mutex;
    std::unordered_set<std::string> names;
};

Warned& warned() {
    static Warned w;
    return w;
}

}  // namespace

bool warnSoundFileOnce(const std::string& name, const char* tag, const std::string& message) {
    {
        // The lock ends before the log call, so a sink that calls back into this code does not
        // deadlock.
        Warned& w = warned();
        std::lock_guard<std::mutex> lock(w.mutex);
        if (!w.names.insert(name).second) return false;
    }
    Log::write(LogLevel::Warn, tag, message);
    return true;
}

void resetSoundFileWarnings() {
    Warned& w = warned();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.names.clear();
}

}  // namespace engine
