#pragma once
// KQSpriteTile: a framework sprite whose texture repeats over its rectangle, so a rect
// larger than the image tiles it.
#include <string>

#include "toolkit/sprites/kq_sprite.h"

class KQSpriteTile : public KQSprite {
public:
    // Null when the file does not load. The texture's wrapping is shared by every sprite
    // that shows the same cached texture.
    static KQSpriteTile* create(const std::string& file, const engine::Rect& rect);
};
