// Drawing of the colour and gradient layers: one quad on the white texture.
#include <cmath>

#include "engine/nodes/sprite.h"
#include "engine/render/gl_program_cache.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/renderer.h"
#include "engine/scene/layer.h"

namespace engine {

void LayerColor::cornerColors(Color4F corners[4]) const {
    Color4F c(_displayedColor, _displayedOpacity / 255.0f);
    for (int i = 0; i < 4; ++i) corners[i] = c;
}

void LayerGradient::cornerColors(Color4F corners[4]) const {
    const float opacity = _displayedOpacity / 255.0f;
    const Color4F start(_displayedColor, _startOpacity / 255.0f * opacity);
    const Color4F end(_endColor, _endOpacity / 255.0f * opacity);
    float h = _alongVector.length();
    if (h == 0) {
        for (int i = 0; i < 4; ++i) corners[i] = start;
        return;
    }
    const float c = std::sqrt(2.0f);
    Vec2 u = _alongVector / h;
    // Compressed: the corners along the vector reach the full start and end colours.
    if (_compressedInterpolation) u = u * (c / (std::fabs(u.x) + std::fabs(u.y)));
    // Share of the start colour at each corner (corner positions -1 or 1 on each axis).
    const Vec2 positions[4] = {Vec2(-1, -1), Vec2(1, -1), Vec2(-1, 1), Vec2(1, 1)};
    for (int i = 0; i < 4; ++i) {
        float t = clampf((c - u.x * positions[i].x - u.y * positions[i].y) / (2 * c), 0, 1);
        corners[i] = Color4F(end.r + (start.r - end.r) * t, end.g + (start.g - end.g) * t,
                             end.b + (start.b - end.b) * t, end.a + (start.a - end.a) * t);
    }
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    const float w = _contentSize.width, h = _contentSize.height;
    if (w <= 0 || h <= 0) return;
    Color4F corners[4];
    cornerColors(corners);
    // With a GL_ONE source factor the colours go in premultiplied.
    const bool premultiply = _blendFunc.src == GL_ONE;
    auto toBytes = [premultiply](const Color4F& c) {
        float k = premultiply ? c.a : 1;
        auto ch = [](float v) { return static_cast<uint8_t>(std::lround(clampf(v, 0, 1) * 255)); };
        return Color4B(ch(c.r * k), ch(c.g * k), ch(c.b * k), ch(c.a));
    };
    const Tex2F uv(0.5f, 0.5f);
    _quad.bl = {Vec3(0, 0, 0), toBytes(corners[0]), uv};
    _quad.br = {Vec3(w, 0, 0), toBytes(corners[1]), uv};
    _quad.tl = {Vec3(0, h, 0), toBytes(corners[2]), uv};
    _quad.tr = {Vec3(w, h, 0), toBytes(corners[3]), uv};
    static GLProgramState* state = nullptr;
    if (!state) {
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        if (state) state->retain();
    }
    _quadCommand.init(_globalZOrder, Sprite::getWhiteTexture()->getName(), state, _blendFunc, &_quad, 1, transform);
    _quadCommand.setOwner(this);
    renderer->addCommand(&_quadCommand);
}

}  // namespace engine
