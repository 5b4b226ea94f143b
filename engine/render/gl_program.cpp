/*
 * Builds shader programs and sends their uniforms with as few GL calls as possible. The factories
 * run the full sequence of compiling, binding attributes, linking and looking up the standard
 * uniforms; code that calls the steps itself must keep that order. Each program holds two caches,
 * one of uniform locations by name and one of the last bytes sent to each location, and linking
 * empties both. The setters write to whichever program GL has in use, so use() must come before
 * them.
 */
#include "engine/render/gl_program.h"

#include <cstring>
#include <string>

#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/render/gl_state_cache.h"
#include "engine/render/renderer.h"

namespace engine {

// Shader sources have to spell their attributes this way to land on the fixed indices bound before
// linking.
const char* const GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* const GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* const GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
// The header strings below declare these uniforms under the same spelling. If the two differ, the
// lookup in updateUniforms() gives -1 and the value is not sent.
const char* const GLProgram::UNIFORM_NAME_P_MATRIX = "CC_PMatrix";
const char* const GLProgram::UNIFORM_NAME_MV_MATRIX = "CC_MVMatrix";
const char* const GLProgram::UNIFORM_NAME_MVP_MATRIX = "CC_MVPMatrix";
const char* const GLProgram::UNIFORM_NAME_SAMPLER0 = "CC_Texture0";

const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* const GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV = "ShaderPositionTextureColorAlphaTest_NoMV";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* const GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* const GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* const GLProgram::SHADER_NAME_POSITION_GRAYSCALE = "ShaderUIGrayScale";
const char* const GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* const GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";

namespace {

// Fragment shaders that declare no precision of their own get mediump; a later precision
// statement in the source overrides it.
const char* const kVertexHeader =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "#line 1\n";

// The #line directive restarts the numbering after the header, so line numbers in a compile log
// follow the caller's source and do not count the lines put in front of it.
const char* const kFragmentHeader =
    "precision mediump float;\n"
    "uniform sampler2D CC_Texture0;\n"
    "#line 1\n";

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return "";
    // The reported length includes the terminating zero, so the string's size is one more than the
    // visible text. The log call prints it through c_str(), where that makes no difference.
    std::string log(static_cast<size_t>(length), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    return log;
}

}  // namespace

const char* GLProgram::vertexHeader() { return kVertexHeader; }
const char* GLProgram::fragmentHeader() { return kFragmentHeader; }

GLProgram* GLProgram::createWithByteArrays(const char* vertexSource, const char* fragmentSource) {
    auto* program = new GLProgram();
    // link() runs only if compiling succeeded, and updateUniforms() needs a linked program.
    if (program->initWithByteArrays(vertexSource, fragmentSource) && program->link()) {
        program->updateUniforms();
        // Autoreleased only on success, so a caller that keeps the program must retain it. A
        // failed one was not handed to the pool yet and is deleted directly.
        program->autorelease();
        return program;
    }
    delete program;
    return nullptr;
}

GLProgram* GLProgram::createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile) {
    auto* program = new GLProgram();
    if (program->initWithFilenames(vertexFile, fragmentFile) && program->link()) {
        program->updateUniforms();
        program->autorelease();
        return program;
    }
    delete program;
    return nullptr;
}

bool GLProgram::initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile) {
    FileUtils* files = FileUtils::getInstance();
    std::string vert = files->getStringFromFile(vertexFile);
    std::string frag = files->getStringFromFile(fragmentFile);
    // An empty file is treated like one that cannot be read. If both are empty, the log names the
    // vertex file.
    if (vert.empty() || frag.empty()) {
        logf(LogLevel::Error, "engine", "GLProgram: cannot read shader \"%s\"",
             vert.empty() ? vertexFile.c_str() : fragmentFile.c_str());
        return false;
    }
    return initWithByteArrays(vert.c_str(), frag.c_str());
}

GLProgram::~GLProgram() {
    clearShaders();
    if (_program) GL::deleteProgram(_program);
}

void GLProgram::clearShaders() {
    if (_vertShader) glDeleteShader(_vertShader);
    if (_fragShader) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
}

// Leaves a usable shader name in *shader on success. After a compile error it is 0 again, so
// clearShaders() does not delete the same name twice.
bool GLProgram::compile(GLuint* shader, GLenum type, const char* source) {
    if (!source) return false;
    // The header always comes first, so a source cannot carry its own #version directive, which
    // GLSL ES allows only at the very start.
    const char* parts[] = {type == GL_VERTEX_SHADER ? kVertexHeader : kFragmentHeader, source};
    *shader = glCreateShader(type);
    // A null length array tells GL that both strings end in a zero byte.
    glShaderSource(*shader, 2, parts, nullptr);
    glCompileShader(*shader);
    GLint ok = 0;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        logf(LogLevel::Error, "engine", "GLProgram: %s shader failed to compile: %s",
             type == GL_VERTEX_SHADER ? "vertex" : "fragment", shaderLog(*shader).c_str());
        glDeleteShader(*shader);
        *shader = 0;
        return false;
    }
    return true;
}

bool GLProgram::initWithByteArrays(const char* vertexSource, const char* fragmentSource) {
    if (!vertexSource || !fragmentSource) {
        log("GLProgram: missing shader source");
        return false;
    }
    // The object can be initialised again: the previous program and any leftover shaders are
    // dropped before new ones are made.
    if (_program) GL::deleteProgram(_program);
    clearShaders();
    _program = glCreateProgram();
    if (!compile(&_vertShader, GL_VERTEX_SHADER, vertexSource) ||
        !compile(&_fragShader, GL_FRAGMENT_SHADER, fragmentSource)) {
        // Frees the vertex shader when only the fragment shader failed. _program stays set, but
        // link() refuses to run without both shaders.
        clearShaders();
        return false;
    }
    glAttachShader(_program, _vertShader);
    glAttachShader(_program, _fragShader);
    // Attribute bindings take effect at the next link. Extra ones must therefore be added between
    // this method and link().
    bindAttribLocation(ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION);
    bindAttribLocation(ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR);
    bindAttribLocation(ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD);
    return true;
}

void GLProgram::bindAttribLocation(const std::string& name, GLuint index) {
    if (_program) glBindAttribLocation(_program, index, name.c_str());
}

// Needs both compiled shaders and uses them up, so linking again requires another
// initWithByteArrays() first.
bool GLProgram::link() {
    if (!_program || !_vertShader || !_fragShader) {
        log("GLProgram: link without compiled shaders");
        return false;
    }
    glLinkProgram(_program);
    // Linking resets uniform values to zero and may move their locations, so anything remembered
    // from an earlier link would be wrong. A stale value could make updateCache() skip a send that
    // is needed.
    _uniformCache.clear();
    _locationCache.clear();
    GLint ok = 0;
    glGetProgramiv(_program, GL_LINK_STATUS, &ok);
    if (!ok) {
        logf(LogLevel::Error, "engine", "GLProgram: link failed: %s", getProgramLog().c_str());
        return false;
    }
    // The linked program keeps its own executable, so the shaders are no longer needed. GL only
    // marks a shader for deletion while it is attached, hence the detach first.
    glDetachShader(_program, _vertShader);
    glDetachShader(_program, _fragShader);
    clearShaders();
    return true;
}

std::string GLProgram::getProgramLog() const {
    GLint length = 0;
    glGetProgramiv(_program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return "";
    std::string text(static_cast<size_t>(length), '\0');
    glGetProgramInfoLog(_program, length, nullptr, text.data());
    return text;
}

// A standard uniform that the shader does not use has location -1, and setUniformsForBuiltins()
// skips it.
void GLProgram::updateUniforms() {
    _builtin[UNIFORM_P_MATRIX] = glGetUniformLocation(_program, UNIFORM_NAME_P_MATRIX);
    _builtin[UNIFORM_MV_MATRIX] = glGetUniformLocation(_program, UNIFORM_NAME_MV_MATRIX);
    _builtin[UNIFORM_MVP_MATRIX] = glGetUniformLocation(_program, UNIFORM_NAME_MVP_MATRIX);
    _builtin[UNIFORM_SAMPLER0] = glGetUniformLocation(_program, UNIFORM_NAME_SAMPLER0);
    // glUniform calls go to the program in use, so it has to be bound before the sampler is set.
    // It stays bound on return.
    use();
    if (_builtin[UNIFORM_SAMPLER0] >= 0) setUniformLocationWith1i(_builtin[UNIFORM_SAMPLER0], 0);
}

void GLProgram::use() { GL::useProgram(_program); }

GLint GLProgram::getAttribLocation(const std::string& name) const {
    return _program ? glGetAttribLocation(_program, name.c_str()) : -1;
}

GLint GLProgram::getUniformLocation(const std::string& name) const {
    if (!_program) return -1;
    auto it = _locationCache.find(name);
    if (it != _locationCache.end()) return it->second;
    GLint location = glGetUniformLocation(_program, name.c_str());
    // A result of -1 is stored too, so a name the program lacks is looked up in GL only once per
    // link.
    _locationCache.emplace(name, location);
    return location;
}

// The bytes are recorded before the caller sends them. If another program is in use at that
// moment, or a uniform is written by a direct GL call, the cache no longer matches GL and later
// sends may be skipped wrongly.
bool GLProgram::updateCache(GLint location, const void* data, size_t bytes) {
    // Location -1 means the uniform does not exist, so setters can be called with it and do
    // nothing.
    if (location < 0) return false;
    auto& slot = _uniformCache[location];
    // A new slot is empty, so the first value goes out even if it is zero. Setting 0.5 twice at
    // one location sends it once; a different array length counts as a change.
    if (slot.size() == bytes && std::memcmp(slot.data(), data, bytes) == 0) return false;
    slot.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + bytes);
    return true;
}

// For vertices already in world space: with an identity model-view, CC_MVPMatrix equals the
// projection.
void GLProgram::setUniformsForBuiltins() { setUniformsForBuiltins(Mat4::IDENTITY); }

void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    const Mat4& projection = Renderer::getInstance()->getMatrix(MatrixStack::Projection);
    if (_builtin[UNIFORM_P_MATRIX] >= 0) setUniformLocationWithMatrix4fv(_builtin[UNIFORM_P_MATRIX], projection.m, 1);
    if (_builtin[UNIFORM_MV_MATRIX] >= 0) setUniformLocationWithMatrix4fv(_builtin[UNIFORM_MV_MATRIX], modelView.m, 1);
    // The matrix product is computed only for shaders that use it.
    if (_builtin[UNIFORM_MVP_MATRIX] >= 0) {
        Mat4 mvp = projection * modelView;
        setUniformLocationWithMatrix4fv(_builtin[UNIFORM_MVP_MATRIX], mvp.m, 1);
    }
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateCache(location, &i1, sizeof(i1))) glUniform1i(location, i1);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateCache(location, &f1, sizeof(f1))) glUniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    GLfloat v[2] = {f1, f2};
    if (updateCache(location, v, sizeof(v))) glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    GLfloat v[3] = {f1, f2, f3};
    if (updateCache(location, v, sizeof(v))) glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    GLfloat v[4] = {f1, f2, f3, f4};
    if (updateCache(location, v, sizeof(v))) glUniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniformLocationWith2fv(GLint location, const GLfloat* v, unsigned count) {
    // count is the number of vectors, not floats: three vec2 values compare and store 24 bytes,
    // and v must point at six floats.
    if (updateCache(location, v, sizeof(GLfloat) * 2 * count)) glUniform2fv(location, static_cast<GLsizei>(count), v);
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* v, unsigned count) {
    if (updateCache(location, v, sizeof(GLfloat) * 3 * count)) glUniform3fv(location, static_cast<GLsizei>(count), v);
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* v, unsigned count) {
    if (updateCache(location, v, sizeof(GLfloat) * 4 * count)) glUniform4fv(location, static_cast<GLsizei>(count), v);
}

void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* m, unsigned count) {
    if (updateCache(location, m, sizeof(GLfloat) * 9 * count))
        glUniformMatrix3fv(location, static_cast<GLsizei>(count), GL_FALSE, m);
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* m, unsigned count) {
    // One matrix is 16 floats, 64 bytes. OpenGL ES 2 accepts only GL_FALSE for the transpose
    // argument, so m has to be in column-major order.
    if (updateCache(location, m, sizeof(GLfloat) * 16 * count))
        glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, m);
}

}  // namespace engine
