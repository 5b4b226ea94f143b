/*
 * Draws one textured rectangle from a single stored quad. The init functions for files, frames and
 * textures lead to the three-argument initWithTexture, which resets the sprite, sets the texture
 * and then the rectangle. That order matters, because setTextureCoords divides by the size of the
 * current texture. Later changes go through the same few steps: setTextureRect refreshes positions
 * and texture coordinates, updateColor refreshes the vertex colours, and draw queues the quad as
 * it stands.
 */
#include "engine/nodes/sprite.h"

#include "engine/base/log.h"
#include "engine/image/sprite_frame_cache.h"
#include "engine/image/texture_cache.h"
#include "engine/render/gl_program_cache.h"
#include "engine/render/renderer.h"

namespace engine {

Texture2D* Sprite::getWhiteTexture() {
    static Texture2D* white = nullptr;
    static const uint8_t pixels[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    // One shared texture stands in wherever a sprite is given none. This static pointer keeps its
    // first reference, so sprites releasing theirs do not destroy it.
    if (!white) white = new Texture2D();
    // Made again in place once a context exists, so sprites holding it keep it.
    if (white->getPixelsWide() == 0 || (Renderer::hasGL() && white->getName() == 0)) {
        white->initWithData(pixels, sizeof pixels, Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2));
        white->setPremultipliedAlpha(true);
    }
    return white;
}

Sprite::Sprite() = default;

Sprite::~Sprite() {
    if (_texture) _texture->release();
    if (_glProgramState) _glProgramState->release();
}

Sprite* Sprite::create() { return createWithInit<Sprite>(); }

Sprite* Sprite::create(const std::string& file) {
    auto* sprite = new Sprite();
    if (sprite->initWithFile(file)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
    auto* sprite = new Sprite();
    if (sprite->initWithFile(file, rect)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    auto* sprite = new Sprite();
    if (sprite->initWithTexture(texture)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    auto* sprite = new Sprite();
    if (sprite->initWithTexture(texture, rect, rotated)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    auto* sprite = new Sprite();
    if (frame && sprite->initWithSpriteFrame(frame)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        logf(LogLevel::Warn, "engine", "Sprite: no sprite frame named \"%s\"", name.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

// Calls the three-argument form directly, because the one-argument form refuses a null texture.
// The result is an empty rectangle on the white texture.
bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO, false); }

bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture) return false;
    Rect rect(0, 0, texture->getContentSize().width, texture->getContentSize().height);
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

// Can run again on a live sprite: flips, offsets and the batch node are cleared, while a program
// state already set is kept. They are cleared before setTextureRect, which reads the flips and the
// offset to place the quad.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!Node::init()) return false;
    _batchNode = nullptr;
    _flippedX = _flippedY = false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _offsetPosition = Vec2::ZERO;
    _unflippedOffsetPositionFromCenter = Vec2::ZERO;
    _quad = V3F_C4B_T2F_Quad();
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = Color4B::WHITE;
    if (!_glProgramState)
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithFile(const std::string& file) {
    if (file.empty()) {
        log("Sprite: empty file name");
        return false;
    }
    Texture2D* texture = TextureCache::getInstance()->addImage(file);
    if (texture) return initWithTexture(texture);
    // A name that is not a file may be a sprite frame.
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(file)) return initWithSpriteFrame(frame);
    logf(LogLevel::Warn, "engine", "Sprite: cannot load \"%s\"", file.c_str());
    return false;
}

// Unlike the form without a rectangle, this one does not try the name as a sprite frame.
bool Sprite::initWithFile(const std::string& file, const Rect& rect) {
    Texture2D* texture = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
    if (!texture) {
        logf(LogLevel::Warn, "engine", "Sprite: cannot load \"%s\"", file.c_str());
        return false;
    }
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return false;
    frame->retain();  // the frame may be released by the cache while we re-initialise
    // This pass treats the frame as untrimmed, with no offset and its rectangle as the content
    // size. setSpriteFrame then applies the real offset and original size.
    bool ok = initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated());
    if (ok) setSpriteFrame(frame);
    frame->release();
    return ok;
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        logf(LogLevel::Warn, "engine", "Sprite: no sprite frame named \"%s\"", name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

void Sprite::setTexture(const std::string& file) {
    if (Texture2D* texture = TextureCache::getInstance()->addImage(file)) setTexture(texture);
}

// Null selects the white texture. Blending is refreshed even when the texture is unchanged, so a
// new premultiplied flag is picked up. The rectangle and texture coordinates stay as they were; a
// caller that switches to a texture of another size follows with setTextureRect.
void Sprite::setTexture(Texture2D* texture) {
    if (!texture) texture = getWhiteTexture();
    if (texture != _texture) {
        texture->retain();
        if (_texture) _texture->release();
        _texture = texture;
    }
    updateBlendFunc();
}

// Replaces whatever blend function was set before. Node's setter is called directly, so the colour
// is recomputed once, at the end, and also when the flag did not change.
void Sprite::updateBlendFunc() {
    if (_texture && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        Node::setOpacityModifyRGB(false);
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        Node::setOpacityModifyRGB(true);
    }
    updateColor();
}

void Sprite::setOpacityModifyRGB(bool modify) {
    if (modify == isOpacityModifyRGB()) return;
    Node::setOpacityModifyRGB(modify);
    updateColor();
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

// Places a trimmed rectangle inside the untrimmed content size, with the offset measured between
// their centres. For a 60 x 40 rectangle in 100 x 100 with offset (5, -10), the lower-left corner
// is at (5 + 20, -10 + 30) = (25, 20). Flipped in x it starts at -5 + 20 = 15, which was the gap
// on the right. _rectRotated is set first because setTextureCoords reads it.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);
    Vec2 relative = _unflippedOffsetPositionFromCenter;
    if (_flippedX) relative.x = -relative.x;
    if (_flippedY) relative.y = -relative.y;
    _offsetPosition.x = relative.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relative.y + (_contentSize.height - _rect.size.height) / 2;
    updateQuadVertices();
}

void Sprite::updateQuadVertices() {
    float x1 = _offsetPosition.x, y1 = _offsetPosition.y;
    float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::setTextureCoords(const Rect& rect) {
    if (!_texture) return;
    const float w = static_cast<float>(_texture->getPixelsWide());
    const float h = static_cast<float>(_texture->getPixelsHigh());
    if (w <= 0 || h <= 0) return;
    if (_rectRotated) {
        // The packer turned the frame a quarter clockwise: its width runs down the atlas.
        float left = rect.origin.x / w, right = (rect.origin.x + rect.size.height) / w;
        // The rectangle keeps its upright width and height, so they trade places here: (100, 50)
        // with size 20 x 10 covers x 100 to 110 and y 50 to 70 in the atlas. The sprite's x axis
        // runs along atlas y, which is why flipping in x swaps top and bottom.
        float top = rect.origin.y / h, bottom = (rect.origin.y + rect.size.width) / h;
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
    } else {
        float left = rect.origin.x / w, right = (rect.origin.x + rect.size.width) / w;
        float top = rect.origin.y / h, bottom = (rect.origin.y + rect.size.height) / h;
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
}

void Sprite::setSpriteFrame(const std::string& name) {
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) setSpriteFrame(frame);
    else logf(LogLevel::Warn, "engine", "Sprite: no sprite frame named \"%s\"", name.c_str());
}

// The offset is stored first because setTextureRect uses it, and the texture is set before the
// coordinates that are scaled by its size.
void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    _unflippedOffsetPositionFromCenter = frame->getOffset();
    if (frame->getTexture() != _texture) setTexture(frame->getTexture());
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

// Builds a frame from the current state on each call, so its pointer cannot tell whether a given
// frame is shown. isFrameDisplayed compares texture and rectangle instead.
SpriteFrame* Sprite::getSpriteFrame() const {
    return SpriteFrame::createWithTexture(_texture, _rect, _rectRotated, _unflippedOffsetPositionFromCenter,
                                          _contentSize);
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    return frame && frame->getTexture() == _texture && frame->getRect() == _rect;
}

// A flip changes both the texture coordinates and the trim offset, so the whole rectangle is
// applied again with its current values.
void Sprite::setFlippedX(bool flipped) {
    if (_flippedX == flipped) return;
    _flippedX = flipped;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setFlippedY(bool flipped) {
    if (_flippedY == flipped) return;
    _flippedY = flipped;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setGLProgram(GLProgram* program) {
    if (program) setGLProgramState(GLProgramState::getOrCreateWithGLProgram(program));
}

// Null is ignored, so a sprite keeps its working state. The new state is retained before the old
// one is released.
void Sprite::setGLProgramState(GLProgramState* state) {
    if (!state || state == _glProgramState) return;
    state->retain();
    if (_glProgramState) _glProgramState->release();
    _glProgramState = state;
}

// When opacity modifies RGB, the channels are scaled to match premultiplied texels: 255 at opacity
// 128 becomes 128. Otherwise opacity goes into alpha alone.
void Sprite::updateColor() {
    Color4B c(_displayedColor, _displayedOpacity);
    if (isOpacityModifyRGB()) {
        c.r = static_cast<uint8_t>(c.r * _displayedOpacity / 255);
        c.g = static_cast<uint8_t>(c.g * _displayedOpacity / 255);
        c.b = static_cast<uint8_t>(c.b * _displayedOpacity / 255);
    }
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = c;
}

// A sprite with a batch node queues nothing itself. The command and the quad are members, so the
// pointers passed on stay valid after this call while the sprite lives.
void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (_batchNode || !_texture) return;
    _quadCommand.init(_globalZOrder, _texture->getName(), _glProgramState, _blendFunc, &_quad, 1, transform);
    _quadCommand.setOwner(this);
    renderer->addCommand(&_quadCommand);
}

}  // namespace engine
