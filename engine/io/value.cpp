/*
 * Holds one value of several kinds as a type tag and a union, and converts it on request. Numbers
 * and bools sit in the union itself, while a string, vector or map is a heap object that this
 * value alone owns. Copies duplicate that object in depth, moves hand over the pointer and leave
 * the source null, and both assignments secure the new content before reset() frees the old. The
 * conversions switch on the tag and change nothing; only the non-const vector and map access may
 * replace what is held.
 */
#include "engine/io/value.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace engine {
namespace {

// Casting NaN or an out-of-range double to int is undefined, so those cases are settled first: 3e9
// gives INT_MAX, and -2.7 reaches the cast and gives -2.
int saturatingInt(double d) {
    if (std::isnan(d)) return 0;
    if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(d);
}

int leadingInt(const std::string& s) {
    errno = 0;
    // strtoll stops at its own limits, so even a 30-digit number arrives as a huge long long and
    // is then cut to the int range.
    long long n = std::strtoll(s.c_str(), nullptr, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

template <typename T>
std::string shortest(T value) {
    char buf[64];
    // Without a format, to_chars writes the fewest digits that read back to the same T. Keeping T
    // matters: 0.1f gives "0.1", but widened to double it would show its rounding error. No
    // terminator is written, so result.ptr marks the end.
    auto result = std::to_chars(buf, buf + sizeof(buf), value);
    return std::string(buf, result.ptr);
}

const ValueVector& emptyVector() {
    static const ValueVector v;
    return v;
}
const ValueMap& emptyMap() {
    static const ValueMap m;
    return m;
}

}  // namespace

// NaN fails both comparisons and stays NaN through the cast.
float narrowToFloat(double d) {
    if (d > static_cast<double>(FLT_MAX)) return HUGE_VALF;
    if (d < -static_cast<double>(FLT_MAX)) return -HUGE_VALF;
    return static_cast<float>(d);
}

const Value Value::Null;

Value::Value(bool v) : _type(Type::BOOLEAN) { _u.b = v; }
Value::Value(int v) : _type(Type::INTEGER) { _u.i = v; }
Value::Value(float v) : _type(Type::FLOAT) { _u.f = v; }
Value::Value(double v) : _type(Type::DOUBLE) { _u.d = v; }
Value::Value(const char* v) : _type(Type::STRING) { _u.s = new std::string(v ? v : ""); }
Value::Value(std::string v) : _type(Type::STRING) { _u.s = new std::string(std::move(v)); }
Value::Value(ValueVector v) : _type(Type::VECTOR) { _u.v = new ValueVector(std::move(v)); }
Value::Value(ValueMap v) : _type(Type::MAP) { _u.m = new ValueMap(std::move(v)); }

Value::Value(const Value& other) { copyFrom(other); }
Value::Value(Value&& other) noexcept { moveFrom(other); }

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // If this copy throws, the value still has its old content.
        Value copy(other);  // copy first: other may live inside this value
        reset();
        moveFrom(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        Value taken(std::move(other));  // other may live inside this value
        reset();
        moveFrom(taken);
    }
    return *this;
}

Value::~Value() { reset(); }

// Deleting a vector or map destroys its nested values too. The tag goes back to NONE so that a
// later reset() does not delete again.
void Value::reset() {
    switch (_type) {
        case Type::STRING: delete _u.s; break;
        case Type::VECTOR: delete _u.v; break;
        case Type::MAP: delete _u.m; break;
        default: break;
    }
    _type = Type::NONE;
    _u.d = 0;
}

// Expects a value that owns nothing, since it overwrites the union without freeing it.
void Value::copyFrom(const Value& other) {
    _type = other._type;
    switch (_type) {
        case Type::STRING: _u.s = new std::string(*other._u.s); break;
        case Type::VECTOR: _u.v = new ValueVector(*other._u.v); break;
        case Type::MAP: _u.m = new ValueMap(*other._u.m); break;
        default: _u = other._u; break;
    }
}

// Also expects an empty target. The source must become NONE, or both destructors would delete the
// same object.
void Value::moveFrom(Value& other) noexcept {
    _type = other._type;
    _u = other._u;
    other._type = Type::NONE;
    other._u.d = 0;
}

int Value::asInt() const {
    switch (_type) {
        case Type::BOOLEAN: return _u.b ? 1 : 0;
        case Type::INTEGER: return _u.i;
        case Type::FLOAT: return saturatingInt(_u.f);
        case Type::DOUBLE: return saturatingInt(_u.d);
        // Reading stops at the first character that is not part of an integer, so "1e3" gives 1
        // here but 1000 from asDouble().
        case Type::STRING: return leadingInt(*_u.s);
        default: return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
        case Type::FLOAT: return _u.f;
        case Type::STRING: return std::strtof(_u.s->c_str(), nullptr);
        default: return narrowToFloat(asDouble());
    }
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BOOLEAN: return _u.b ? 1.0 : 0.0;
        case Type::INTEGER: return _u.i;
        case Type::FLOAT: return _u.f;
        case Type::DOUBLE: return _u.d;
        case Type::STRING: return std::strtod(_u.s->c_str(), nullptr);
        default: return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BOOLEAN: return _u.b;
        case Type::INTEGER: return _u.i != 0;
        case Type::FLOAT: return _u.f != 0.0f;
        case Type::DOUBLE: return _u.d != 0.0;
        case Type::STRING: {
            const char* s = _u.s->c_str();
            // Only the exact text "0" counts as a zero, so "0.0" and "00" are true.
            return !(_u.s->empty() || *_u.s == "0" || strcasecmp(s, "false") == 0 || strcasecmp(s, "no") == 0);
        }
        default: return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
        case Type::BOOLEAN: return _u.b ? "true" : "false";
        case Type::INTEGER: return std::to_string(_u.i);
        case Type::FLOAT: return shortest(_u.f);
        case Type::DOUBLE: return shortest(_u.d);
        case Type::STRING: return *_u.s;
        default: return std::string();
    }
}

const ValueVector& Value::asValueVector() const { return _type == Type::VECTOR ? *_u.v : emptyVector(); }
const ValueMap& Value::asValueMap() const { return _type == Type::MAP ? *_u.m : emptyMap(); }

// The previous content is lost when the type differs. The reference lasts until the value is
// assigned, moved from or destroyed.
ValueVector& Value::asValueVector() {
    if (_type != Type::VECTOR) *this = Value(ValueVector());
    return *_u.v;
}

ValueMap& Value::asValueMap() {
    if (_type != Type::MAP) *this = Value(ValueMap());
    return *_u.m;
}

bool Value::operator==(const Value& other) const {
    // Numbers of different types are never equal, so an INTEGER 1 differs from a DOUBLE 1.0.
    if (_type != other._type) return false;
    switch (_type) {
        case Type::NONE: return true;
        case Type::BOOLEAN: return _u.b == other._u.b;
        case Type::INTEGER: return _u.i == other._u.i;
        case Type::FLOAT: return _u.f == other._u.f;
        case Type::DOUBLE: return _u.d == other._u.d;
        case Type::STRING: return *_u.s == *other._u.s;
        case Type::VECTOR: return *_u.v == *other._u.v;
        case Type::MAP: return *_u.m == *other._u.m;
    }
    return false;
}

}  // namespace engine
