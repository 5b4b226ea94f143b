/*
 * Decodes UTF-8 strictly into code points, encodes code points back to bytes, and sorts code
 * points by range for line breaking. Counting runs the same decoder, so a count matches what
 * decoding yields, broken bytes included. The functions share no state and can be called in any
 * order.
 */
#include "engine/nodes/utf8.h"

namespace engine {

namespace utf8 {

std::u32string toUtf32(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        int extra;
        char32_t cp;
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c & 0xe0) == 0xc0) { cp = c & 0x1f; extra = 1; }
        else if ((c & 0xf0) == 0xe0) { cp = c & 0x0f; extra = 2; }
        else if ((c & 0xf8) == 0xf0) { cp = c & 0x07; extra = 3; }
        else { out.push_back(0xfffd); ++i; continue; }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            // The bounds test comes first, so a sequence cut off by the end of the text is never
            // read past it.
            if (i + static_cast<size_t>(k) >= n || (s[i + static_cast<size_t>(k)] & 0xc0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (s[i + static_cast<size_t>(k)] & 0x3f);
        }
        // Smallest code point each sequence length may carry. C0 80 decodes to 0, below 0x80, and
        // is rejected as overlong.
        static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) {
            out.push_back(0xfffd);
            // Only the lead byte is consumed, so the next one gets its own chance: E4 41 gives
            // U+FFFD and then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// The lead byte holds the top bits and each following byte six more: U+20AC becomes E2 82 AC.
std::string fromUtf32(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xc0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xe0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xf0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        }
    }
    return out;
}

size_t length(const std::string& text) { return toUtf32(text).size(); }

bool isCJK(char32_t c) {
    // The ranges also take in CJK punctuation from U+3000 and the full-width forms from U+FF00, so
    // a full-width Latin letter counts too.
    return (c >= 0x4e00 && c <= 0x9fff) || (c >= 0x3400 && c <= 0x4dbf) || (c >= 0x3000 && c <= 0x30ff) ||
           (c >= 0xac00 && c <= 0xd7af) || (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x2ffff);
}

}  // namespace utf8

}  // namespace engine
