/*
 * Cuts one sprite frame into up to nine quads sized to the node and queues them as a single
 * command. The init functions that take an image end in setSpriteFrame, which stores the frame and
 * picks blending to suit its texture. Changes to frame, insets, size, flips or slicing call
 * rebuild, which replaces the shared quad list and colours it through updateColor. draw uses that
 * list as it stands, so a setter that affects geometry has to rebuild first.
 */
#include "engine/nodes/scale9_sprite.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/image/sprite_frame_cache.h"
#include "engine/image/texture_cache.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

// Runs the given init on a new sprite. Success hands it to the autorelease pool, so a caller that
// keeps it must retain it; failure deletes it and gives null.
template <class F>
Scale9Sprite* make(F init) {
    auto* s = new Scale9Sprite();
    if (init(s)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

}  // namespace

Scale9Sprite* Scale9Sprite::create() { return make([](Scale9Sprite* s) { return s->init(); }); }

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    return make([&](Scale9Sprite* s) { return s->initWithFile(file); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return make([&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    return make([&](Scale9Sprite* s) { return s->initWithFile(file, Rect::ZERO, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return make([&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return make([&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name, capInsets); });
}

Scale9Sprite::~Scale9Sprite() {
    if (_frame) _frame->release();
    if (_normalState) _normalState->release();
    if (_grayState) _grayState->release();
}

bool Scale9Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    if (!_normalState) {
        _normalState =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        if (_normalState) _normalState->retain();
    }
    return true;
}

bool Scale9Sprite::initWithFile(const std::string& file) { return initWithFile(file, Rect::ZERO, Rect::ZERO); }

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    // If no texture loads, the same string is looked up as a sprite frame name. In that case rect
    // is ignored, since the cached frame brings its own.
    Texture2D* texture = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
    SpriteFrame* frame = nullptr;
    if (texture) {
        Rect r = rect.size.width > 0 && rect.size.height > 0 ? rect : Rect(Vec2::ZERO, texture->getContentSize());
        frame = SpriteFrame::createWithTexture(texture, r);
    } else {
        frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(file);
    }
    if (!frame) {
        logf(LogLevel::Warn, "engine", "Scale9Sprite: cannot load \"%s\"", file.c_str());
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        logf(LogLevel::Warn, "engine", "Scale9Sprite: no sprite frame named \"%s\"", name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame || !init()) return false;
    return setSpriteFrame(frame, capInsets, false);
}

// Retains the new frame before releasing the old one, so passing the frame already shown is
// harmless. The blend function is chosen again, replacing one set through setBlendFunc.
bool Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets, bool keepSize) {
    if (!frame) return false;
    frame->retain();
    if (_frame) _frame->release();
    _frame = frame;
    _originalSize = frame->getOriginalSize();
    Texture2D* texture = frame->getTexture();
    _blendFunc = texture && !texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_NON_PREMULTIPLIED
                                                              : BlendFunc::ALPHA_PREMULTIPLIED;
    Node::setOpacityModifyRGB(texture && texture->hasPremultipliedAlpha());
    _capInsets = capInsets;
    // Calls Node's version because the override would rebuild here and again below.
    if (!keepSize || _contentSize.width <= 0 || _contentSize.height <= 0) Node::setContentSize(_originalSize);
    rebuild();
    return true;
}

float Scale9Sprite::getInsetRight() const {
    return _frame ? _frame->getRect().size.width - _capInsets.origin.x - _capInsets.size.width : 0;
}

float Scale9Sprite::getInsetBottom() const {
    return _frame ? _frame->getRect().size.height - _capInsets.origin.y - _capInsets.size.height : 0;
}

void Scale9Sprite::setCapInsets(const Rect& insets) {
    _capInsets = insets;
    rebuild();
}

// Moves the left edge of the centre and holds its right edge still, starting from the insets in
// use. With a centre at x 10 and width 20, an inset of 5 gives x 5 and width 20 + 10 - 5 = 25, so
// the right edge stays at 30.
void Scale9Sprite::setInsetLeft(float v) {
    Rect r = _usedInsets;
    r.size.width += r.origin.x - v;
    r.origin.x = v;
    setCapInsets(r);
}

void Scale9Sprite::setInsetTop(float v) {
    Rect r = _usedInsets;
    r.size.height += r.origin.y - v;
    r.origin.y = v;
    setCapInsets(r);
}

void Scale9Sprite::setInsetRight(float v) {
    if (!_frame) return;
    Rect r = _usedInsets;
    r.size.width = _frame->getRect().size.width - r.origin.x - v;
    setCapInsets(r);
}

void Scale9Sprite::setInsetBottom(float v) {
    if (!_frame) return;
    Rect r = _usedInsets;
    r.size.height = _frame->getRect().size.height - r.origin.y - v;
    setCapInsets(r);
}

void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    rebuild();
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    rebuild();
}

void Scale9Sprite::setFlippedX(bool flipped) {
    _flippedX = flipped;
    rebuild();
}

void Scale9Sprite::setFlippedY(bool flipped) {
    _flippedY = flipped;
    rebuild();
}

// Needs no rebuild, since both states share the quads and draw picks the program. The grey state
// is fetched on first use; if that yields null, draw falls back to the normal one.
void Scale9Sprite::setState(State state) {
    _state = state;
    if (state == State::GRAY && !_grayState) {
        _grayState = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE);
        if (_grayState) _grayState->retain();
    }
}

// The caller must have checked the frame and its texture. A rotated frame lies in the atlas with
// its height running across and its width running down: a 20 x 10 frame at (100, 50) has its
// top-left at (110, 50) and its bottom-right at (100, 70), before the division by the texture
// size.
Tex2F Scale9Sprite::texCoord(float u, float v) const {
    Texture2D* texture = _frame->getTexture();
    const float tw = static_cast<float>(texture->getPixelsWide()), th = static_cast<float>(texture->getPixelsHigh());
    if (tw <= 0 || th <= 0) return Tex2F();
    const Rect& r = _frame->getRect();
    if (_frame->isRotated()) return Tex2F((r.origin.x + (r.size.height - v)) / tw, (r.origin.y + u) / th);
    return Tex2F((r.origin.x + u) / tw, (r.origin.y + v) / th);
}

void Scale9Sprite::rebuild() {
    _quads.clear();
    if (!_frame || !_frame->getTexture()) return;
    const float imgW = _frame->getRect().size.width, imgH = _frame->getRect().size.height;
    Rect c = _capInsets;
    if (c.size.width <= 0 && c.size.height <= 0 && c.origin.x <= 0 && c.origin.y <= 0)
        c = Rect(imgW / 3, imgH / 3, imgW / 3, imgH / 3);
    // Origins are clamped first because the room left for the size depends on them: in an image 30
    // wide, x 25 and width 20 become x 25 and width 5.
    c.origin.x = clampf(c.origin.x, 0, imgW);
    c.origin.y = clampf(c.origin.y, 0, imgH);
    c.size.width = clampf(c.size.width, 0, imgW - c.origin.x);
    c.size.height = clampf(c.size.height, 0, imgH - c.origin.y);
    // Stored before the size check, so the inset setters have a centre to start from even while
    // the node has no size.
    _usedInsets = c;
    const float W = _contentSize.width, H = _contentSize.height;
    if (W <= 0 || H <= 0) return;

    std::vector<float> xs, us, ys, vs;
    if (!_scale9Enabled) {
        xs = {0, W};
        us = {0, imgW};
        ys = {0, H};
        // Node y runs up while v runs down from the frame's top, so the row at y 0 takes v = imgH.
        vs = {imgH, 0};
    } else {
        float L = c.origin.x, R = imgW - c.origin.x - c.size.width;
        float T = c.origin.y, B = imgH - c.origin.y - c.size.height;
        // Borders wider than the node shrink by one factor, so they meet instead of crossing.
        // Borders of 10 and 10 in a width of 12 give 0.6: each is 6 wide and the middle column
        // vanishes. At width 100 the factor is 1 and the columns split at 10 and 90.
        float sx = W < L + R && L + R > 0 ? W / (L + R) : 1;
        float sy = H < T + B && T + B > 0 ? H / (T + B) : 1;
        xs = {0, L * sx, W - R * sx, W};
        us = {0, L, imgW - R, imgW};
        ys = {0, B * sy, H - T * sy, H};
        vs = {imgH, imgH - B, T, 0};
    }
    for (size_t row = 0; row + 1 < ys.size(); ++row) {
        for (size_t col = 0; col + 1 < xs.size(); ++col) {
            if (xs[col + 1] - xs[col] <= 0 || ys[row + 1] - ys[row] <= 0) continue;
            V3F_C4B_T2F_Quad q;
            float x1 = xs[col], x2 = xs[col + 1], y1 = ys[row], y2 = ys[row + 1];
            // Flipping mirrors positions and leaves texture coordinates alone: a left border 10
            // wide in a node 100 wide is drawn from 100 back to 90.
            if (_flippedX) {
                x1 = W - x1;
                x2 = W - x2;
            }
            if (_flippedY) {
                y1 = H - y1;
                y2 = H - y2;
            }
            q.bl = {Vec3(x1, y1, 0), Color4B::WHITE, texCoord(us[col], vs[row])};
            q.br = {Vec3(x2, y1, 0), Color4B::WHITE, texCoord(us[col + 1], vs[row])};
            q.tl = {Vec3(x1, y2, 0), Color4B::WHITE, texCoord(us[col], vs[row + 1])};
            q.tr = {Vec3(x2, y2, 0), Color4B::WHITE, texCoord(us[col + 1], vs[row + 1])};
            _quads.push_back(q);
        }
    }
    updateColor();
}

// Premultiplied blending needs the opacity in the colour channels as well: 200 at opacity 128
// becomes 200 * 128 / 255 = 100, rounded down.
void Scale9Sprite::updateColor() {
    Color4B c(_displayedColor, _displayedOpacity);
    if (isOpacityModifyRGB()) {
        c.r = static_cast<uint8_t>(c.r * _displayedOpacity / 255);
        c.g = static_cast<uint8_t>(c.g * _displayedOpacity / 255);
        c.b = static_cast<uint8_t>(c.b * _displayedOpacity / 255);
    }
    for (auto& q : _quads) q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = c;
}

void Scale9Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    // Quads are made after rebuild has found a frame, so this test also guards the _frame access
    // below.
    if (_quads.empty()) return;
    GLProgramState* state = _state == State::GRAY && _grayState ? _grayState : _normalState;
    _quadCommand.init(_globalZOrder, _frame->getTexture()->getName(), state, _blendFunc, _quads.data(), _quads.size(),
                      transform);
    _quadCommand.setOwner(this);
    renderer->addCommand(&_quadCommand);
}

}  // namespace engine
