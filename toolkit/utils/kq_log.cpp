#include "toolkit/utils/kq_log.h"

#include "engine/base/log.h"

namespace KQUtils {

void logWarning(const char* where, const std::string& what) {
    engine::logf(engine::LogLevel::Warn, "KQUtils", "%s: %s", where, what.c_str());
}

void logDebug(const char* where, const std::string& what) {
    engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s", where, what.c_str());
}

}  // namespace KQUtils
