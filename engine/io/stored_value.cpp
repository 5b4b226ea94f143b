/*
 * Converts between typed values and the pair of type code and text that the store keeps. The
 * textOf overloads write the text; the to... functions switch on the stored type, parse the text
 * by that type's rules and then convert to the wanted type. The parse helpers take a text only as
 * a whole, and a failed conversion returns false with *out untouched. Nothing here keeps state
 * between calls.
 */
#include "engine/io/stored_value.h"

#include "engine/io/value.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <strings.h>

namespace engine {
namespace stored {
namespace {

bool parseInt(const std::string& text, int* out) {
    const char* first = text.data();
    const char* last = first + text.size();
    int v = 0;
    auto r = std::from_chars(first, last, v);
    // from_chars stops at the first character that does not fit, so "12x" leaves r.ptr short of
    // last and is refused. "2147483648" fails through r.ec.
    if (r.ec != std::errc() || r.ptr != last || text.empty()) return false;
    *out = v;
    return true;
}

// from_chars also reads "inf", "-inf" and "nan", so the special values written by shortest come
// back.
bool parseReal(const std::string& text, double* out) {
    const char* first = text.data();
    const char* last = first + text.size();
    double v = 0;
    auto r = std::from_chars(first, last, v);
    // Out of range (1e999) is refused like any other non-number text.
    if (r.ec != std::errc() || r.ptr != last || text.empty()) return false;
    *out = v;
    return true;
}

bool parseBool(const std::string& text, bool* out) {
    const char* s = text.c_str();
    // strcasecmp stops at a zero byte, so without this test "true" followed by a zero byte and
    // more text would read as true.
    if (text.size() != std::char_traits<char>::length(s)) return false;  // a zero byte inside
    if (strcasecmp(s, "true") == 0 || text == "1") {
        *out = true;
        return true;
    }
    if (strcasecmp(s, "false") == 0 || text == "0") {
        *out = false;
        return true;
    }
    return false;
}

template <typename T>
std::string shortest(T v) {
    // NaN gets one fixed spelling, since to_chars may add a sign or other detail to it.
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof(buf), v);
    return std::string(buf, r.ptr);
}

}  // namespace

// A range test is enough only while the enumerators run without a gap from Bool to String.
bool validType(int code) { return code >= static_cast<int>(Type::Bool) && code <= static_cast<int>(Type::String); }

std::string textOf(bool v) { return v ? "true" : "false"; }
std::string textOf(int v) { return std::to_string(v); }
// Must stay separate from the double overload: 0.1f is stored as "0.1", not as the longer digits
// of its widened value.
std::string textOf(float v) { return shortest(v); }
std::string textOf(double v) { return shortest(v); }

// An unknown code matches no case and ends at the last return. The cast itself is defined because
// Type has int as its fixed underlying type.
bool toBool(int type, const std::string& text, bool* out) {
    switch (static_cast<Type>(type)) {
        case Type::Bool:
        // A string is held to the bool spellings, so the string "2" fails although the integer 2
        // reads as true.
        case Type::String: return parseBool(text, out);
        case Type::Integer: {
            int v;
            if (!parseInt(text, &v)) return false;
            *out = v != 0;
            return true;
        }
        case Type::Float:
        case Type::Double: {
            double v;
            if (!parseReal(text, &v) || std::isnan(v)) return false;
            *out = v != 0;
            return true;
        }
    }
    return false;
}

// The stored type decides the rule: the double 3.7 gives 3, while the string "3.7" fails in
// parseInt.
bool toInt(int type, const std::string& text, int* out) {
    switch (static_cast<Type>(type)) {
        case Type::Integer:
        case Type::String: return parseInt(text, out);
        case Type::Bool: {
            bool b;
            if (!parseBool(text, &b)) return false;
            *out = b ? 1 : 0;
            return true;
        }
        case Type::Float:
        case Type::Double: {
            double v;
            // The range test keeps the truncation defined: |v| below 2^31 after trunc.
            if (!parseReal(text, &v) || !std::isfinite(v)) return false;
            // Truncating before the range test lets 2147483647.9 through as 2147483647.
            double t = std::trunc(v);
            if (t < static_cast<double>(INT_MIN) || t > static_cast<double>(INT_MAX)) return false;
            *out = static_cast<int>(t);
            return true;
        }
    }
    return false;
}

// Integer text is also valid real text, and a double holds any 32-bit int exactly.
bool toDouble(int type, const std::string& text, double* out) {
    switch (static_cast<Type>(type)) {
        case Type::Integer:
        case Type::Float:
        case Type::Double:
        case Type::String: return parseReal(text, out);
        case Type::Bool: {
            bool b;
            if (!parseBool(text, &b)) return false;
            *out = b ? 1.0 : 0.0;
            return true;
        }
    }
    return false;
}

bool toFloat(int type, const std::string& text, float* out) {
    if (type == static_cast<int>(Type::Float)) {
        // Read as a float directly, so a stored float comes back bit for bit.
        const char* first = text.data();
        const char* last = first + text.size();
        float v = 0;
        auto r = std::from_chars(first, last, v);
        if (r.ec == std::errc() && r.ptr == last && !text.empty()) {
            *out = v;
            return true;
        }
    }
    // Reached for the other types, and for float text the direct read refused: "1e39" is too large
    // for a float but parses as a double and is then narrowed.
    double d;
    if (!toDouble(type, text, &d)) return false;
    *out = narrowToFloat(d);
    return true;
}

bool toString(int type, const std::string& text, std::string* out) {
    // Only the code is checked. The text is handed over as stored, even if it would not parse as
    // its own type.
    if (!validType(type)) return false;
    *out = text;
    return true;
}

}  // namespace stored
}  // namespace engine
