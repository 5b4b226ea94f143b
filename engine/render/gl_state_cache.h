#pragma once
// The GL state cache: skips GL calls that would set what is already set. It covers the
// program in use, the texture bound on each unit, the blend function and the enabled vertex
// attributes. Blend equations are never cached: code that changes one sets it back itself.
#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {
namespace GL {

enum : uint32_t {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX = VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

constexpr int kMaxTextureUnits = 16;

// Forgets everything cached (after a new context, or after raw GL calls of unknown effect).
void invalidateStateCache();

void useProgram(GLuint program);
void deleteProgram(GLuint program);

// Binds on unit 0 / on the given unit, then leaves that unit active.
void bindTexture2D(GLuint texture);
void bindTexture2DN(GLuint unit, GLuint texture);
// Deletes the texture and clears every unit that held it.
void deleteTexture(GLuint texture);
void activeTexture(GLenum unit);

// GL_ONE, GL_ZERO turns blending off; anything else turns it on.
void blendFunc(GLenum src, GLenum dst);
// Applies the cached blend function again (after a raw glBlendFunc).
void blendResetToCache();

// Enables exactly the attributes in flags (positions 0, 1, 2), disabling the others.
void enableVertexAttribs(uint32_t flags);

}  // namespace GL
}  // namespace engine
