#include "play/utils/union_data.h"

std::unique_ptr<UnionData> UnionData::create() { return std::unique_ptr<UnionData>(new UnionData()); }

std::unique_ptr<UnionData> UnionData::create(int value) {
    auto d = create();
    d->_type = kInt;
    d->_int = value;
    return d;
}

std::unique_ptr<UnionData> UnionData::create(float value) {
    auto d = create();
    d->_type = kFloat;
    d->_float = value;
    return d;
}

std::unique_ptr<UnionData> UnionData::create(bool value) {
    auto d = create();
    d->_type = kBool;
    d->_bool = value;
    return d;
}

std::unique_ptr<UnionData> UnionData::create(const std::string& value) {
    auto d = create();
    d->_type = kString;
    d->_string = value;
    return d;
}

std::unique_ptr<UnionData> UnionData::create(const char* value) { return create(std::string(value ? value : "")); }

std::unique_ptr<UnionData> UnionData::create(const engine::Vec2& value) {
    auto d = create();
    d->_type = kVec2;
    d->_vec2 = value;
    return d;
}

std::unique_ptr<UnionData> UnionData::create(const engine::Size& value) {
    auto d = create();
    d->_type = kSize;
    d->_size = value;
    return d;
}

std::unique_ptr<UnionData> UnionData::create(const engine::Rect& value) {
    auto d = create();
    d->_type = kRect;
    d->_rect = value;
    return d;
}

std::unique_ptr<UnionData> UnionData::create(engine::CallFunc* value) {
    auto d = create();
    d->_type = kCallFunc;
    d->_callFunc = value;
    return d;
}
