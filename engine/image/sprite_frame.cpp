/*
 * Builds auto-released frames around a shared texture. The create overloads load through the
 * texture cache and end in the full createWithTexture, which hands out a frame only when
 * initWithTexture accepted the texture. A frame holds one reference to its texture from setTexture
 * until that texture is replaced or the frame is destroyed.
 */
#include "engine/image/sprite_frame.h"

#include "engine/image/texture_cache.h"

namespace engine {

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect) {
    // Untrimmed case: no offset, and the original size is the rectangle's own.
    return create(textureFile, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::create(const std::string& textureFile, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    return createWithTexture(TextureCache::getInstance()->addImage(textureFile), rect, rotated, offset, originalSize);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    auto* frame = new SpriteFrame();
    if (frame->initWithTexture(texture, rect, rotated, offset, originalSize)) {
        frame->autorelease();
        return frame;
    }
    delete frame;
    return nullptr;
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize) {
    if (!texture) return false;
    setTexture(texture);
    _rect = rect;
    _rotated = rotated;
    _offset = offset;
    _originalSize = originalSize;
    return true;
}

SpriteFrame::~SpriteFrame() {
    if (_texture) _texture->release();
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    // Retain comes before release, so the new texture survives even if the old one held its last
    // reference.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

SpriteFrame* SpriteFrame::clone() const {
    SpriteFrame* copy = createWithTexture(_texture, _rect, _rotated, _offset, _originalSize);
    // createWithTexture does not take the centre rectangle, so it is copied here; the texture
    // itself is shared.
    if (copy) copy->_centerRect = _centerRect;
    return copy;
}

}  // namespace engine
