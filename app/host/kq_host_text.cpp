/*
 * Builds the texts sent to the host: formatted values, separated fields and whole pixel numbers.
 */
#include "app/host/kq_host_text.h"

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <vector>

std::string KQHostText::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // vsnprintf uses up its argument list, so the measuring pass gets a copy and the writing pass
    // the original.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
        out.assign(buffer.data(), static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

std::string KQHostText::join(std::initializer_list<const char*> fields, char separator) {
    std::string out;
    bool first = true;
    for (const char* field : fields) {
        // Null fields still get their separator, so later fields keep their places: "a", null, "b"
        // gives "a||b".
        if (!first) out += separator;
        first = false;
        if (field) out += field;
    }
    return out;
}

int KQHostText::pixel(float value) {
    if (!(value == value)) return 0;
    // 2147483520 is the largest float below 2^31; casting anything larger to int would be
    // undefined.
    if (value >= 2147483520.0f) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
