#pragma once
// A tagged value tree: what property lists read into and what readers pass around.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;

class Value {
public:
    enum class Type { NONE, BOOLEAN, INTEGER, FLOAT, DOUBLE, STRING, VECTOR, MAP };

    static const Value Null;

    Value() = default;
    explicit Value(bool v);
    explicit Value(int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(const char* v);  // null gives an empty string
    explicit Value(std::string v);
    explicit Value(ValueVector v);
    explicit Value(ValueMap v);
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::NONE; }

    // Conversions. Numbers convert between each other (a real truncates toward zero
    // and saturates at the int range; NaN gives 0); a bool is 0 or 1; a string is
    // read by its leading number (as atoi/atof do, 0 when there is none). asBool:
    // numbers are true when not 0; a string is false when it is empty, "0", "false"
    // or "no" (any letter case), otherwise true. asString: numbers in decimal (a
    // float with 7, a double with 17 significant digits), "true"/"false" for bools.
    // A vector, a map or null converts to 0, false or "".
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // The held vector or map; an empty one for any other type.
    const ValueVector& asValueVector() const;
    const ValueMap& asValueMap() const;
    // Mutable access: turns the value into an empty vector or map first when it is not one.
    ValueVector& asValueVector();
    ValueMap& asValueMap();

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    void reset();
    void copyFrom(const Value& other);
    void moveFrom(Value& other) noexcept;

    Type _type = Type::NONE;
    union {
        bool b;
        int i;
        float f;
        double d;
        std::string* s;
        ValueVector* v;
        ValueMap* m;
    } _u{};
};

// double to float without leaving the defined range: beyond it gives infinity.
float narrowToFloat(double d);

}  // namespace engine
