/*
 * Turns each kind of parameter into a heap value: the typed forms pass a tag and the matching
 * field to make, which sets both together, and the form without a parameter leaves the tag at
 * kEmpty.
 */
#include "play/utils/union_data.h"

std::unique_ptr<UnionData> UnionData::create() { return std::unique_ptr<UnionData>(new UnionData()); }
std::unique_ptr<UnionData> UnionData::create(int value) { return make(kInt, &UnionData::_int, value); }
std::unique_ptr<UnionData> UnionData::create(float value) { return make(kFloat, &UnionData::_float, value); }
std::unique_ptr<UnionData> UnionData::create(bool value) { return make(kBool, &UnionData::_bool, value); }

std::unique_ptr<UnionData> UnionData::create(const std::string& value) {
    return make(kString, &UnionData::_string, value);
}

// Null becomes an empty string that still has the string type, so isEmpty is false for it.
std::unique_ptr<UnionData> UnionData::create(const char* value) { return create(std::string(value ? value : "")); }

std::unique_ptr<UnionData> UnionData::create(const engine::Vec2& value) {
    return make(kVec2, &UnionData::_vec2, value);
}

std::unique_ptr<UnionData> UnionData::create(const engine::Size& value) {
    return make(kSize, &UnionData::_size, value);
}

std::unique_ptr<UnionData> UnionData::create(const engine::Rect& value) {
    return make(kRect, &UnionData::_rect, value);
}

std::unique_ptr<UnionData> UnionData::create(engine::CallFunc* value) {
    // The pointer is wrapped first because make deduces one type from both the field and the
    // value.
    return make(kCallFunc, &UnionData::_callFunc, engine::RefPtr<engine::CallFunc>(value));
}
