/*
 * Keeps shader programs by name, holding a reference on each, and builds the built-in ones from
 * the sources below. The first getInstance fills the map from kBuiltins. Without a current GL
 * context those entries stay unbuilt, and contextCreated later compiles them into the same
 * objects, so pointers handed out earlier still name the same programs. addGLProgram and
 * removeGLProgram change single entries, while destroyInstance drops the shared program states
 * before the cache itself.
 */
#include "engine/render/gl_program_cache.h"

#include "engine/base/log.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_program_state.h"

namespace engine {

namespace {

// CC_MVPMatrix is used but not declared, like CC_PMatrix and CC_Texture0 below, so GLProgram has
// to supply those declarations before compiling.
const char* const kPTCVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Only the projection is applied, so positions must already be in world space, as Renderer::batch
// leaves them.
const char* const kPTCNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main() {
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const kPTCFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
}
)";

// The test reads the texture's own alpha, before the vertex colour, so fading a node does not
// change which texels pass. With CC_alpha_value at 0.5, a texel of alpha 0.5 is discarded and one
// of 0.6 is drawn.
const char* const kAlphaTestFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float CC_alpha_value;
void main() {
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    if (texColor.a <= CC_alpha_value) discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

const char* const kPCVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying vec4 v_fragmentColor;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const char* const kPCNoMVPVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying vec4 v_fragmentColor;
void main() {
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const char* const kPCFrag = R"(
varying vec4 v_fragmentColor;
void main() {
    gl_FragColor = v_fragmentColor;
}
)";

const char* const kPUColorVert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;
varying vec4 v_fragmentColor;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// The weights sum to 1, so white stays white, while pure red (1, 0, 0) becomes 0.299 in all three
// channels.
const char* const kGrayFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main() {
    vec4 c = texture2D(CC_Texture0, v_texCoord) * v_fragmentColor;
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(grey, grey, grey, c.a);
}
)";

// Glyph textures are alpha-only: the vertex colour (premultiplied) scaled by coverage.
const char* const kLabelNormalFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord).a;
}
)";

// Outline glyph textures: red holds the glyph, green the glyph with its outline.
const char* const kLabelOutlineFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main() {
    vec4 sample = texture2D(CC_Texture0, v_texCoord);
    float fontAlpha = sample.r;
    float outlineAlpha = sample.g;
    vec4 text = u_textColor * fontAlpha;
    vec4 outline = u_effectColor * (outlineAlpha * (1.0 - fontAlpha));
    gl_FragColor = (text + outline) * v_fragmentColor.a;
}
)";

struct Builtin {
    const char* name;
    const char* vert;
    const char* frag;
};

// Both halves of a pair must agree on their varyings: kPCFrag reads only v_fragmentColor, so it
// also fits kPUColorVert, which writes no v_texCoord.
const Builtin kBuiltins[] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, kPTCVert, kPTCFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, kPTCNoMVPVert, kPTCFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, kPTCVert, kAlphaTestFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, kPTCNoMVPVert, kAlphaTestFrag},
    {GLProgram::SHADER_NAME_POSITION_COLOR, kPCVert, kPCFrag},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, kPCNoMVPVert, kPCFrag},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, kPUColorVert, kPCFrag},
    {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, kPTCNoMVPVert, kGrayFrag},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, kPTCNoMVPVert, kLabelNormalFrag},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, kPTCNoMVPVert, kLabelOutlineFrag},
};

GLProgramCache* s_instance = nullptr;

}  // namespace

const char* GLProgramCache::positionTextureColorNoMVPVert() { return kPTCNoMVPVert; }
const char* GLProgramCache::positionTextureColorVert() { return kPTCVert; }
const char* GLProgramCache::positionTextureColorFrag() { return kPTCFrag; }
const char* GLProgramCache::grayscaleFrag() { return kGrayFrag; }

GLProgramCache* GLProgramCache::getInstance() {
    if (!s_instance) {
        s_instance = new GLProgramCache();
        s_instance->loadDefaultGLPrograms();
    }
    return s_instance;
}

void GLProgramCache::destroyInstance() {
    // The shared states hold references of their own, so without this step the old programs would
    // outlive the cache.
    GLProgramState::purgeSharedStates();
    delete s_instance;
    s_instance = nullptr;
}

GLProgramCache::~GLProgramCache() {
    for (auto& entry : _programs) entry.second->release();
}

// The pointer is borrowed: a caller that keeps it past a removal must retain it. An unknown name
// gives nullptr.
GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    auto it = _programs.find(key);
    return it == _programs.end() ? nullptr : it->second;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    if (!program) return;
    // Retain comes before the removal because program may already be stored under key. Held once,
    // it goes to two and back to one; the other order would destroy it and then store a dead
    // pointer.
    program->retain();
    removeGLProgram(key);
    _programs[key] = program;
}

void GLProgramCache::removeGLProgram(const std::string& key) {
    auto it = _programs.find(key);
    if (it == _programs.end()) return;
    it->second->release();
    _programs.erase(it);
}

// Having no context is an expected case and returns false silently; only a failed compile or link
// is logged. Callers keep the program in the map either way.
bool GLProgramCache::buildBuiltin(GLProgram* program, const char* name, const char* vert, const char* frag) {
    if (!GLContext::current()) return false;
    if (program->initWithByteArrays(vert, frag) && program->link()) {
        program->updateUniforms();
        return true;
    }
    logf(LogLevel::Error, "engine", "GLProgramCache: built-in program %s failed", name);
    return false;
}

void GLProgramCache::loadDefaultGLPrograms() {
    for (const Builtin& b : kBuiltins) {
        if (_programs.count(b.name)) continue;
        // Without a context the program is an empty placeholder: nodes can hold it and
        // record their commands; reloadDefaultGLPrograms builds it when a context appears.
        auto* program = new GLProgram();
        buildBuiltin(program, b.name, b.vert, b.frag);
        // No retain here, unlike addGLProgram: the cache keeps the reference that comes with new
        // and gives it up in removeGLProgram or the destructor.
        _programs[b.name] = program;
    }
}

void GLProgramCache::reloadDefaultGLPrograms() {
    for (const Builtin& b : kBuiltins) {
        auto it = _programs.find(b.name);
        if (it == _programs.end()) continue;
        buildBuiltin(it->second, b.name, b.vert, b.frag);
    }
    // Brings back built-in names that were removed; the ones rebuilt above are skipped.
    loadDefaultGLPrograms();
}

void GLProgramCache::contextCreated() {
    if (s_instance) s_instance->reloadDefaultGLPrograms();
}

}  // namespace engine
