/*
 * Remembers the last GL state set through these functions and drops calls that would repeat it.
 * One static State serves the whole process, so it describes one context at a time and must be
 * invalidated when that changes. Raw GL calls bypass it and leave it out of date.
 */
#include "engine/render/gl_state_cache.h"

namespace engine {
namespace GL {

namespace {

// The defaults match the initial state of a new GL context.
struct State {
    GLuint program = 0;
    GLuint textures[kMaxTextureUnits] = {};
    GLenum activeUnit = GL_TEXTURE0;
    GLenum blendSrc = GL_ONE;
    GLenum blendDst = GL_ZERO;
    uint32_t attribs = 0;
};

State& state() {
    static State s;
    return s;
}

void setBlending(GLenum src, GLenum dst) {
    if (src == GL_ONE && dst == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(src, dst);
    }
}

}  // namespace

void invalidateStateCache() {
    State& s = state();
    s = State();
    // All bits set stands for unknown: it equals no value in normal use, so the next call reaches
    // GL.
    s.program = static_cast<GLuint>(-1);
    for (GLuint& t : s.textures) t = static_cast<GLuint>(-1);
    s.activeUnit = static_cast<GLenum>(-1);
    s.blendSrc = s.blendDst = static_cast<GLenum>(-1);
    s.attribs = 0xffffffffu;
}

void useProgram(GLuint program) {
    State& s = state();
    if (s.program == program) return;
    s.program = program;
    glUseProgram(program);
}

void deleteProgram(GLuint program) {
    State& s = state();
    // GL may give the same number to a new program, and useProgram must not skip that one.
    if (s.program == program) s.program = static_cast<GLuint>(-1);
    glDeleteProgram(program);
}

void activeTexture(GLenum unit) {
    State& s = state();
    if (s.activeUnit == unit) return;
    s.activeUnit = unit;
    glActiveTexture(unit);
}

void bindTexture2D(GLuint texture) { bindTexture2DN(0, texture); }

void bindTexture2DN(GLuint unit, GLuint texture) {
    State& s = state();
    // The unit is switched even when the binding is already right, since callers rely on it being
    // active.
    activeTexture(GL_TEXTURE0 + unit);
    if (unit < static_cast<GLuint>(kMaxTextureUnits)) {
        if (s.textures[unit] == texture) return;
        s.textures[unit] = texture;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
}

void deleteTexture(GLuint texture) {
    State& s = state();
    for (GLuint& t : s.textures)
        if (t == texture) t = 0;
    glDeleteTextures(1, &texture);
}

void blendFunc(GLenum src, GLenum dst) {
    State& s = state();
    if (s.blendSrc == src && s.blendDst == dst) return;
    s.blendSrc = src;
    s.blendDst = dst;
    setBlending(src, dst);
}

void blendResetToCache() {
    State& s = state();
    if (s.blendSrc == static_cast<GLenum>(-1)) {
        s.blendSrc = GL_ONE;
        s.blendDst = GL_ZERO;
    }
    setBlending(s.blendSrc, s.blendDst);
}

void enableVertexAttribs(uint32_t flags) {
    State& s = state();
    for (GLuint i = 0; i < 3; ++i) {
        uint32_t bit = 1u << i;
        bool want = (flags & bit) != 0;
        bool have = (s.attribs & bit) != 0;
        // With attribs unknown, all three are set; otherwise going from 7 to 1 only disables 1 and
        // 2.
        if (s.attribs != 0xffffffffu && want == have) continue;
        if (want) glEnableVertexAttribArray(i);
        else glDisableVertexAttribArray(i);
    }
    s.attribs = flags;
}

}  // namespace GL
}  // namespace engine
