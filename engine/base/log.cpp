/*
 * Formats messages and passes each to the installed sink, or to stderr when none is set. The
 * printf-style helpers build the whole text first and then go through the same write call, where
 * one mutex guards both the sink and the stderr level.
 */
#include "engine/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
LogSink& sink() {
    static LogSink s;
    return s;
}
LogLevel& stderrLevel() {
    static LogLevel level = LogLevel::Info;
    return level;
}
const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Verbose: return "V";
        case LogLevel::Debug: return "D";
        case LogLevel::Info: return "I";
        case LogLevel::Warn: return "W";
        case LogLevel::Error: return "E";
    }
    return "?";
}

std::string vformat(const char* format, va_list args) {
    va_list copy;
    // Measuring consumes an argument list, so the first pass uses a copy and leaves args intact
    // for the second.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // An empty result and a formatting error both give an empty string.
    if (n <= 0) return std::string();
    // One extra byte for the terminator that vsnprintf writes; the returned string leaves it out.
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace

void Log::setSink(LogSink s) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink() = std::move(s);
}

void Log::setStderrLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    stderrLevel() = level;
}

void Log::write(LogLevel level, const std::string& tag, const std::string& message) {
    LogSink current;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        current = sink();
        // The default output is written while the lock is held, so the level cannot change midway.
        if (!current) {
            if (level >= stderrLevel())
                std::fprintf(stderr, "%s/%s: %s\n", levelName(level), tag.c_str(), message.c_str());
            return;
        }
    }
    // Called on a copy after unlocking, so a sink may log or replace itself without deadlock. It
    // can therefore run on several threads at once.
    current(level, tag, message);
}

void logf(LogLevel level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    Log::write(level, tag ? tag : "", text);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    Log::write(LogLevel::Debug, "engine", text);
}

}  // namespace engine
