#pragma once
// Building the texts of host actions: bounded formatting and field joins.
#include <initializer_list>
#include <string>

class KQHostText {
public:
    // printf into a string of whatever length the result needs.
    static std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    // The fields joined by separator; a null field is empty.
    static std::string join(std::initializer_list<const char*> fields, char separator);
    // Booleans travel as "0" or "1".
    static const char* flag(bool value) { return value ? "1" : "0"; }
    static std::string orEmpty(const char* text) { return text ? text : ""; }
    // A coordinate as the host's whole pixels: truncated, NaN as 0, clamped to the int range.
    static int pixel(float value);
};
