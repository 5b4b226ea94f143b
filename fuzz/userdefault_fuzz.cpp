// The key-value store's value conversions on arbitrary bytes, directly and through
// set/get on an in-memory store. Input: one byte of type code, the key up to the first
// zero byte, the value text after it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/base/log.h"
#include "engine/io/stored_value.h"
#include "engine/io/user_default.h"
#include "engine/io/value.h"

using namespace engine;

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool sameReal(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

const int kString = static_cast<int>(stored::Type::String);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static UserDefault* ud = [] {
        Log::setSink([](LogLevel, const std::string&, const std::string&) {});
        UserDefault::setStorePath(":memory:");
        return UserDefault::getInstance();
    }();
    if (size == 0) return 0;
    const int type = data[0] % 8;  // 0, 6 and 7 are not valid codes
    const char* rest = reinterpret_cast<const char*>(data + 1);
    size_t restSize = size - 1;
    const void* zero = std::memchr(rest, 0, restSize);
    size_t keySize = zero ? static_cast<size_t>(static_cast<const char*>(zero) - rest) : restSize;
    const std::string key(rest, keySize);
    const std::string text = zero ? std::string(rest + keySize + 1, restSize - keySize - 1) : std::string();

    // Conversions straight from a stored (type, text); whatever reads must read again
    // from its own text form.
    bool b;
    int i;
    float f;
    double d;
    std::string s;
    if (stored::toBool(type, text, &b)) check(stored::toBool(1, stored::textOf(b), &b));
    if (stored::toInt(type, text, &i)) {
        int again = 0;
        check(stored::toInt(2, stored::textOf(i), &again) && again == i);
    }
    if (stored::toFloat(type, text, &f)) {
        float again = 0;
        check(stored::toFloat(3, stored::textOf(f), &again) && sameReal(again, f));
    }
    if (stored::toDouble(type, text, &d)) {
        double again = 0;
        check(stored::toDouble(4, stored::textOf(d), &again) && sameReal(again, d));
    }
    check(stored::toString(type, text, &s) == stored::validType(type));

    // Through the store: a string comes back byte for byte, and each typed getter
    // answers what the conversion rules say, or its default.
    const char* k = key.c_str();
    ud->setStringForKey(k, text);
    check(ud->getStringForKey(k, "\x01") == text);
    check(ud->getIntegerForKey(k, -7) == (stored::toInt(kString, text, &i) ? i : -7));
    check(ud->getBoolForKey(k, true) == (stored::toBool(kString, text, &b) ? b : true));
    check(sameReal(ud->getDoubleForKey(k, -7.0), stored::toDouble(kString, text, &d) ? d : -7.0));
    check(sameReal(ud->getFloatForKey(k, -7.0f), stored::toFloat(kString, text, &f) ? f : -7.0f));
    if (stored::toInt(kString, text, &i)) {
        ud->setIntegerForKey(k, i);
        check(ud->getIntegerForKey(k, i + 1) == i);
    }
    if (stored::toDouble(kString, text, &d)) {
        ud->setDoubleForKey(k, d);
        check(sameReal(ud->getDoubleForKey(k), d));
        ud->setFloatForKey(k, narrowToFloat(d));
        check(sameReal(ud->getFloatForKey(k), narrowToFloat(d)));
    }
    ud->deleteValueForKey(k);
    check(ud->getStringForKey(k, "\x01gone") == "\x01gone");
    return 0;
}
