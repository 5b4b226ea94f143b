#pragma once
// The one log sink. Lines carry a level and a tag; tests capture them.
#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Verbose = 0, Debug, Info, Warn, Error };

using LogSink = std::function<void(LogLevel level, const std::string& tag, const std::string& message)>;

class Log {
public:
    // Replaces the sink (an empty function restores the default, which writes to stderr).
    static void setSink(LogSink sink);
    // Lines below this level are dropped by the default sink only; a set sink sees all.
    static void setStderrLevel(LogLevel level);
    static void write(LogLevel level, const std::string& tag, const std::string& message);
};

// printf-style helpers.
void logf(LogLevel level, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The engine's own log function (tag "engine", debug level).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
