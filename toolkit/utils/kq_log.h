#pragma once
// KQUtils log lines: "where: what" under the library's log tag, so every subsystem writes
// the same shape of line for a missing file, node or row.
#include <string>

namespace KQUtils {

// A warning: something the caller needed is missing or unreadable and a default stands in.
void logWarning(const char* where, const std::string& what);
// A note for whoever follows the run: bad or missing input handled by its documented default.
void logDebug(const char* where, const std::string& what);

}  // namespace KQUtils
