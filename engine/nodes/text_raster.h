#pragma once
// Draws laid-out text with a FreeType face into one premultiplied RGBA image: shadow first,
// then the outline, then the letters. The image has margins for outline and shadow, so it
// may be larger than the layout; origin tells where the layout's (0, 0) lies in it.
#include "engine/image/image.h"
#include "engine/math/color.h"
#include "engine/nodes/font_freetype.h"
#include "engine/nodes/text_layout.h"

namespace engine {

struct TextStyle {
    Color4B textColor = Color4B::WHITE;
    bool outline = false;
    Color4B outlineColor = Color4B::BLACK;
    int outlineSize = 0;
    bool shadow = false;
    Color4B shadowColor = Color4B::BLACK;
    Vec2 shadowOffset{2, -2};
};

// outlineFont: the same face made with the outline size (may be null without outline).
// Null when the layout holds no ink at all and is empty.
Image* rasterizeText(FontFreeType* font, FontFreeType* outlineFont, const TextLayoutResult& layout,
                     const TextStyle& style, Vec2* origin);

}  // namespace engine
