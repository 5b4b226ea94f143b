#pragma once
// Places the letters of a text in lines: word wrap at a width (CJK text may break between
// any two letters), explicit line breaks, horizontal and vertical alignment. Shared by the
// FreeType and the bitmap-font labels; coordinates have their origin at the bottom left.
#include <functional>
#include <string>
#include <vector>

#include "engine/math/geometry.h"

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

struct GlyphMetrics {
    bool valid = false;  // false: the font has no such letter (it takes no room)
    float advance = 0;
    // Ink box relative to the pen on the baseline: x to the right, top upwards.
    float offsetX = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

struct TextLayoutInput {
    std::u32string text;
    float lineHeight = 0;
    float ascender = 0;          // from the top of a line down to its baseline
    float maxLineWidth = 0;      // 0: lines break only at '\n'
    Size dimensions;             // 0 sides are computed from the text
    TextHAlignment hAlignment = TextHAlignment::LEFT;
    TextVAlignment vAlignment = TextVAlignment::TOP;
    float additionalKerning = 0;
    bool breakWithoutSpace = false;
    std::function<GlyphMetrics(char32_t)> metrics;
    std::function<float(char32_t, char32_t)> kerning;  // may be empty
};

struct LetterPlace {
    char32_t code = 0;
    bool visible = false;  // has ink (not a space, a line break or a missing letter)
    int line = 0;
    Vec2 pen;              // pen position on the baseline
    Rect rect;             // ink box in label space
};

struct TextLayoutResult {
    std::vector<LetterPlace> letters;  // one per code point of the text
    int lines = 0;
    Size contentSize;
};

TextLayoutResult layoutText(const TextLayoutInput& input);

}  // namespace engine
