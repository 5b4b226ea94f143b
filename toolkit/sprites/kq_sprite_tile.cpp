/*
 * Loads a sprite over the given rectangle, then switches its texture to repeat wrapping; without a
 * texture the caller gets null.
 */
#include "toolkit/sprites/kq_sprite_tile.h"

KQSpriteTile* KQSpriteTile::create(const std::string& file, const engine::Rect& rect) {
    auto* sprite = new KQSpriteTile();
    if (!sprite->initWithFile(file, rect, true) || !sprite->getTexture()) {
        delete sprite;
        return nullptr;
    }
    sprite->getTexture()->setTexParameters(GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT);
    sprite->autorelease();
    return sprite;
}
