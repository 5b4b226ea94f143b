#pragma once
// UnionData: a small tagged value that carries one optional parameter to the animation
// presets (an int, float, bool, string, point, size, rectangle or call-function action).
// Only the field of its type is meaningful. Whoever creates a value owns it; the presets
// only read it. A callback value holds a reference to its action for its whole life, so a
// value kept past the frame of its creation still reaches a live action.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/action/action.h"
#include "engine/base/ref.h"
#include "engine/math/geometry.h"
#include "engine/math/vec.h"

class UnionData {
public:
    enum Type : int32_t {
        kEmpty = 0,
        kInt = 1,
        kFloat = 2,
        kBool = 3,
        kString = 4,
        kVec2 = 5,
        kSize = 6,
        kRect = 7,
        kCallFunc = 8,
    };

    static std::unique_ptr<UnionData> create();
    static std::unique_ptr<UnionData> create(int value);
    static std::unique_ptr<UnionData> create(float value);
    static std::unique_ptr<UnionData> create(bool value);
    static std::unique_ptr<UnionData> create(const std::string& value);
    // Without this a string literal would pick the bool form.
    static std::unique_ptr<UnionData> create(const char* value);
    static std::unique_ptr<UnionData> create(const engine::Vec2& value);
    static std::unique_ptr<UnionData> create(const engine::Size& value);
    static std::unique_ptr<UnionData> create(const engine::Rect& value);
    // A null action makes a callback value that holds nothing.
    static std::unique_ptr<UnionData> create(engine::CallFunc* value);

    int32_t getType() const { return _type; }
    bool isEmpty() const { return _type == kEmpty; }
    bool isInt() const { return _type == kInt; }
    bool isFloat() const { return _type == kFloat; }
    bool isBool() const { return _type == kBool; }
    bool isString() const { return _type == kString; }
    bool isVec2() const { return _type == kVec2; }
    bool isSize() const { return _type == kSize; }
    bool isRect() const { return _type == kRect; }
    bool isCallFunc() const { return _type == kCallFunc; }

    int getInt() const { return _int; }
    float getFloat() const { return _float; }
    bool getBool() const { return _bool; }
    std::string getString() const { return _string; }
    engine::Vec2 getVec2() const { return _vec2; }
    engine::Size getSize() const { return _size; }
    engine::Rect getRect() const { return _rect; }
    engine::CallFunc* getCallFunc() const { return _callFunc.get(); }

private:
    UnionData() = default;
    template <class T>
    static std::unique_ptr<UnionData> make(Type type, T UnionData::*field, const T& value) {
        std::unique_ptr<UnionData> data(new UnionData());
        data->_type = type;
        data.get()->*field = value;
        return data;
    }

    int32_t _type = kEmpty;
    int _int = 0;
    float _float = 0;
    bool _bool = false;
    std::string _string;
    engine::Vec2 _vec2;
    engine::Size _size;
    engine::Rect _rect;
    engine::RefPtr<engine::CallFunc> _callFunc;
};
