/*
 * Joins a place and a message into one line under a fixed tag; the two public functions differ
 * only in the level they pass.
 */
#include "toolkit/utils/kq_log.h"

#include "engine/base/log.h"

namespace KQUtils {
namespace {

// The library's one "where: what" line.
void logLine(engine::LogLevel level, const char* where, const std::string& what) {
    // The message is passed as an argument, so percent signs in it are printed as they are.
    engine::logf(level, "KQUtils", "%s: %s", where, what.c_str());
}

}  // namespace

void logWarning(const char* where, const std::string& what) { logLine(engine::LogLevel::Warn, where, what); }

void logDebug(const char* where, const std::string& what) { logLine(engine::LogLevel::Debug, where, what); }

}  // namespace KQUtils
