#pragma once
// UTF-8 <-> UTF-16 for the JNI strings. The host's strings are UTF-16; JNI's own "modified
// UTF-8" differs from UTF-8 (NUL, characters beyond the basic plane), so we never use it.
// Malformed input becomes U+FFFD, one per bad byte or lone surrogate.
#include <cstddef>
#include <string>

namespace engine {

std::u16string utf8ToUtf16(const char* text, size_t length);
std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const char16_t* text, size_t length);
std::string utf16ToUtf8(const std::u16string& text);

}  // namespace engine
