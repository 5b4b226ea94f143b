// The property-list reader on arbitrary bytes: no crash, and every tree it gives is
// written back by the writer and read again unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/log.h"
#include "engine/io/plist.h"

using namespace engine;

namespace {

// Walks both trees in step and stops at the first difference. Types are compared first, so equal
// numbers held as different types do not match.
bool same(const Value& a, const Value& b) {
    if (a.getType() != b.getType()) return false;
    switch (a.getType()) {
        case Value::Type::DOUBLE:
            // NaN never equals itself, so without the first test a tree holding one would fail the
            // comparison even when read back correctly.
            return (std::isnan(a.asDouble()) && std::isnan(b.asDouble())) || a.asDouble() == b.asDouble();
        case Value::Type::VECTOR: {
            const ValueVector& x = a.asValueVector();
            const ValueVector& y = b.asValueVector();
            if (x.size() != y.size()) return false;
            for (size_t i = 0; i < x.size(); ++i)
                if (!same(x[i], y[i])) return false;
            return true;
        }
        case Value::Type::MAP: {
            const ValueMap& x = a.asValueMap();
            const ValueMap& y = b.asValueMap();
            if (x.size() != y.size()) return false;
            // With equal sizes and unique keys, finding each key of x in y proves the key sets
            // match, so y needs no pass of its own.
            for (const auto& entry : x) {
                auto it = y.find(entry.first);
                if (it == y.end() || !same(entry.second, it->second)) return false;
            }
            return true;
        }
        default: return a == b;
    }
}

// Text that XML carries unchanged: no control bytes but tab and newline, and not
// white space alone (the XML reader drops a text node of white space only).
bool plain(const std::string& s) {
    // Starts false for empty text, which therefore passes: "" and " a" are plain, " \t" is not.
    bool allSpace = !s.empty();
    // Unsigned, because where char is signed the bytes of UTF-8 letters would be negative and fall
    // below 0x20.
    for (unsigned char c : s) {
        if (c < 0x20 && c != '\t' && c != '\n') return false;
        if (c != ' ' && c != '\t' && c != '\n') allSpace = false;
    }
    return !allSpace;
}

bool plainTree(const Value& v) {
    switch (v.getType()) {
        case Value::Type::STRING: return plain(v.asString());
        case Value::Type::VECTOR:
            for (const Value& item : v.asValueVector())
                if (!plainTree(item)) return false;
            return true;
        case Value::Type::MAP:
            for (const auto& entry : v.asValueMap())
                if (!plain(entry.first) || !plainTree(entry.second)) return false;
            return true;
        default: return true;
    }
}

// The results are dropped; only the conversions matter. Both loops run for every type, so the
// container accessors are called on scalars too.
void convertAll(const Value& v) {
    (void)v.asInt();
    (void)v.asFloat();
    (void)v.asBool();
    (void)v.asString();
    for (const Value& item : v.asValueVector()) convertAll(item);
    for (const auto& entry : v.asValueMap()) convertAll(entry.second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        Log::setSink([](LogLevel, const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    const char* text = reinterpret_cast<const char*>(data);

    Value map(plist::parseMap(text, size));
    convertAll(map);
    // Other trees have still been converted above, but skip the round trip because XML may not
    // carry their text unchanged.
    if (plainTree(map)) {
        std::string out = plist::writeMap(map.asValueMap());
        if (!same(map, Value(plist::parseMap(out.data(), out.size())))) __builtin_trap();
    }

    // The same bytes again, now read with a list as the root.
    Value vector(plist::parseVector(text, size));
    convertAll(vector);
    if (plainTree(vector)) {
        std::string out = plist::writeVector(vector.asValueVector());
        if (!same(vector, Value(plist::parseVector(out.data(), out.size())))) __builtin_trap();
    }
    return 0;
}
