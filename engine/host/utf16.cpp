/*
 * Converts between the two encodings one code point at a time: each direction decodes to a
 * char32_t and an append helper writes it in the other form. Malformed input never stops a
 * conversion, it only puts replacement characters in the output. A null pointer gives an empty
 * string, and lengths are explicit, so NUL characters pass through.
 */
#include "engine/host/utf16.h"

#include <cstdint>

namespace engine {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The branch sets the byte count; U+20AC takes three: 0xE0|2, 0x80|2 and 0x80|0x2C, that is E2 82
// AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Above 0xFFFF a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, whose high ten bits
// 0x3D give D83D and low ten bits 0x200 give DE00.
void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Decodes one character at text[i], moving i past it; a bad sequence takes one byte.
char32_t decodeUtf8(const unsigned char* s, size_t length, size_t& i) {
    unsigned char b = s[i];
    if (b < 0x80) { ++i; return b; }
    size_t need;
    char32_t c;
    char32_t min;
    if ((b & 0xE0) == 0xC0) { need = 1; c = b & 0x1F; min = 0x80; }
    else if ((b & 0xF0) == 0xE0) { need = 2; c = b & 0x0F; min = 0x800; }
    else if ((b & 0xF8) == 0xF0) { need = 3; c = b & 0x07; min = 0x10000; }
    else { ++i; return kReplacement; }
    // i is below length here, so the subtraction cannot wrap; E2 82 at the end has 2 bytes left,
    // need is 2, and it is rejected before reading past the buffer.
    if (length - i <= need) { ++i; return kReplacement; }
    for (size_t k = 1; k <= need; ++k) {
        unsigned char t = s[i + k];
        if ((t & 0xC0) != 0x80) { ++i; return kReplacement; }
        c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, encoded surrogates and values past the last plane are malformed.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) { ++i; return kReplacement; }
    i += need + 1;
    return c;
}

}  // namespace

std::u16string utf8ToUtf16(const char* text, size_t length) {
    std::u16string out;
    if (!text) return out;
    out.reserve(length);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) appendUtf16(out, decodeUtf8(s, length, i));
    return out;
}

std::u16string utf8ToUtf16(const std::string& text) { return utf8ToUtf16(text.data(), text.size()); }

std::string utf16ToUtf8(const char16_t* text, size_t length) {
    std::string out;
    if (!text) return out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra ++i skips the
            // low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& text) { return utf16ToUtf8(text.data(), text.size()); }

}  // namespace engine
