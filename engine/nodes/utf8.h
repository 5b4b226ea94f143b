#pragma once
// UTF-8 to code points. Letters of labels are counted in code points.
#include <string>

namespace engine {

namespace utf8 {

// Broken sequences become U+FFFD each, so every byte is accounted for.
std::u32string toUtf32(const std::string& text);
std::string fromUtf32(const std::u32string& text);
size_t length(const std::string& text);
// CJK ideographs, kana and hangul, where a line may break without a space.
bool isCJK(char32_t c);

}  // namespace utf8

}  // namespace engine
