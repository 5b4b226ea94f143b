/*
 * Draws a pen's stamp by one of two routes, chosen by the canvas's mode flag each time draw runs.
 * In queued mode the engine's sprite code handles it; otherwise the quad goes to GL at once, after
 * the renderer has been flushed. The shader program is first picked when the sprite is created and
 * checked again in direct drawing, because the flag can change during the sprite's life.
 */
#include "toolkit/canvas/kq_pen_sprite.h"

#include <cstddef>

#include "engine/render/gl_program.h"
#include "engine/render/gl_program_cache.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/gl_state_cache.h"
#include "engine/render/renderer.h"
#include "toolkit/canvas/kq_canvas.h"

using engine::GLProgram;
using engine::GLProgramState;

KQPenSprite* KQPenSprite::create(const std::string& file) {
    auto* sprite = new KQPenSprite();
    if (!sprite->initWithFile(file)) {
        delete sprite;
        return nullptr;
    }
    sprite->pickProgramForMode();
    sprite->autorelease();
    return sprite;
}

KQPenSprite* KQPenSprite::createWithTexture(engine::Texture2D* texture) {
    auto* sprite = new KQPenSprite();
    if (!sprite->initWithTexture(texture)) {
        delete sprite;
        return nullptr;
    }
    sprite->pickProgramForMode();
    sprite->autorelease();
    return sprite;
}

// Looks at the mode once, at creation. In queued mode the program set up by the sprite's init is
// left in place.
void KQPenSprite::pickProgramForMode() {
    if (!KQCanvas::s_useRenderQueueMode)
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
}

void KQPenSprite::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    if (KQCanvas::s_useRenderQueueMode) {
        Sprite::draw(renderer, transform, flags);
        return;
    }
    drawNow(renderer, transform);
}

void KQPenSprite::drawNow(engine::Renderer* renderer, const engine::Mat4& transform) {
    if (!_texture || !engine::Renderer::hasGL()) return;
    // Whatever is batched lands first, so the stamps keep their order.
    renderer->flush();
    GLProgramState* state = _glProgramState;
    // The queue's program expects vertices already in world space; a stamp made while
    // the canvas queued its drawing takes the program that applies the transform.
    GLProgram* worldSpace =
        engine::GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // The replacement goes into the local variable only. The sprite's own program state is
    // untouched, so the same sprite still suits the queue if that mode comes back.
    if (!state || state->getGLProgram() == worldSpace)
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    if (!state) return;
    state->apply(transform);
    engine::GL::enableVertexAttribs(engine::GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    engine::GL::bindTexture2D(_texture->getName());
    engine::GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Client-side vertices: no buffer object may stay bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // With no buffer bound, GL takes these pointers as plain memory addresses inside _quad. The
    // draw call reads the vertices before it returns, so the same sprite can be moved or
    // recoloured right afterwards for the next stamp.
    const auto* base = reinterpret_cast<const char*>(&_quad);
    const auto stride = static_cast<GLsizei>(sizeof(engine::V3F_C4B_T2F));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(engine::V3F_C4B_T2F, vertices));
    // Colour bytes are normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(engine::V3F_C4B_T2F, colors));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(engine::V3F_C4B_T2F, texCoords));
    // The quad's corners tl, bl, tr, br make a strip.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Direct drawing bypasses the queue, so its one batch and four vertices are added to the
    // renderer's counts by hand.
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
}
