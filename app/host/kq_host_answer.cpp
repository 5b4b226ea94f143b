/*
 * Reads numbers and number pairs out of text answers with the C conversion functions, falling back
 * to zero when no digits can be read.
 */
#include "app/host/kq_host_answer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

float readNumber(const std::string& text) {
    if (text.empty()) return 0.0f;
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    // Magnitudes above 1e9 count as unreadable too, and trailing text is ignored: "50px" gives 50.
    if (end == text.c_str() || !std::isfinite(d) || std::fabs(d) > 1e9) return 0.0f;
    return static_cast<float>(d);
}

}  // namespace

int64_t KQHostAnswer::readInteger(const std::string& answer) {
    if (answer.empty()) return 0;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(answer.c_str(), &end, 10);
    if (end == answer.c_str()) return 0;
    return static_cast<int64_t>(v);  // strtoll saturates at the limits on overflow
}

bool KQHostAnswer::readBracedPair(const std::string& answer, engine::Size& size) {
    size = engine::Size();
    if (answer.size() < 2) return false;
    // "{320,50}" becomes "320,50" and splits into width 320 and height 50. The outer characters
    // are dropped unchecked, whatever they are.
    std::string inner = answer.substr(1, answer.size() - 2);
    size_t comma = inner.find(',');
    if (comma == std::string::npos) return false;
    size.width = readNumber(inner.substr(0, comma));
    size.height = readNumber(inner.substr(comma + 1));
    return true;
}
