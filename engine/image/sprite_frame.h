#pragma once
// A rectangle of a texture that a sprite shows: the rectangle (pixels, top-left origin),
// whether the packer rotated it, and the trimmed offset and untrimmed size.
#include <string>

#include "engine/base/ref.h"
#include "engine/image/texture2d.h"
#include "engine/math/geometry.h"

namespace engine {

class SpriteFrame : public Ref {
public:
    // Auto-released; null for a null texture (or a texture file that does not load).
    static SpriteFrame* create(const std::string& textureFile, const Rect& rect);
    static SpriteFrame* create(const std::string& textureFile, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);

    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    ~SpriteFrame() override;
    SpriteFrame* clone() const;

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect) { _rect = rect; }
    const Rect& getRectInPixels() const { return _rect; }
    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setOriginalSize(const Size& size) { _originalSize = size; }
    const Size& getOriginalSizeInPixels() const { return _originalSize; }
    // Cap insets a nine-slice sprite made from this frame starts with.
    const Rect& getCenterRect() const { return _centerRect; }
    void setCenterRectInPixels(const Rect& rect) { _centerRect = rect; }
    bool hasCenterRect() const { return _centerRect.size.width > 0 || _centerRect.size.height > 0; }

private:
    Texture2D* _texture = nullptr;
    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
    Rect _centerRect;
};

}  // namespace engine
