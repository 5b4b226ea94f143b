#pragma once
// One warning per sound file name: a missing, unreadable or unknown sound file shows at the
// default log level the first time it is met, so a broken asset pack is seen at once, and
// does not flood the log on every play.
#include <string>

namespace engine {

// Logs message under tag as a warning unless a warning about name was logged before; true
// when it logged. Thread-safe.
bool warnSoundFileOnce(const std::string& name, const char* tag, const std::string& message);
// Forgets the names warned about (AudioEngine::end calls it).
void resetSoundFileWarnings();

}  // namespace engine
