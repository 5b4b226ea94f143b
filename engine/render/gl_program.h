#pragma once
// A linked vertex + fragment program. Every source gets the standard header first: a default
// float precision for fragment shaders, and the standard uniforms (CC_PMatrix, CC_MVMatrix,
// CC_MVPMatrix, CC_Texture0) whose values the renderer supplies. Attributes are bound at
// a_position 0, a_color 1, a_texCoord 2 before linking. Compile and link errors are logged.
#include <GLES2/gl2.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/ref.h"
#include "engine/math/transform.h"

namespace engine {

class GLProgram : public Ref {
public:
    enum { VERTEX_ATTRIB_POSITION = 0, VERTEX_ATTRIB_COLOR = 1, VERTEX_ATTRIB_TEX_COORD = 2 };
    enum { UNIFORM_P_MATRIX, UNIFORM_MV_MATRIX, UNIFORM_MVP_MATRIX, UNIFORM_SAMPLER0, UNIFORM_MAX };

    static const char* const ATTRIBUTE_NAME_POSITION;   // "a_position"
    static const char* const ATTRIBUTE_NAME_COLOR;      // "a_color"
    static const char* const ATTRIBUTE_NAME_TEX_COORD;  // "a_texCoord"
    static const char* const UNIFORM_NAME_P_MATRIX;     // "CC_PMatrix"
    static const char* const UNIFORM_NAME_MV_MATRIX;    // "CC_MVMatrix"
    static const char* const UNIFORM_NAME_MVP_MATRIX;   // "CC_MVPMatrix"
    static const char* const UNIFORM_NAME_SAMPLER0;     // "CC_Texture0"

    // Keys of the built-in programs in GLProgramCache.
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR;         // with CC_MVPMatrix
    static const char* const SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;  // vertices already in world space
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* const SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* const SHADER_NAME_POSITION_COLOR;                 // with CC_MVPMatrix
    static const char* const SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* const SHADER_NAME_POSITION_U_COLOR;               // uniform "u_color"
    static const char* const SHADER_NAME_POSITION_GRAYSCALE;
    static const char* const SHADER_NAME_LABEL_NORMAL;                   // alpha-only glyph textures
    static const char* const SHADER_NAME_LABEL_OUTLINE;                  // glyph in red, outline in green

    // Compiled, attributes bound, linked and standard uniforms looked up; null on failure.
    static GLProgram* createWithByteArrays(const char* vertexSource, const char* fragmentSource);
    // Sources read through FileUtils; null when a file is missing or the program fails.
    static GLProgram* createWithFilenames(const std::string& vertexFile, const std::string& fragmentFile);

    ~GLProgram() override;

    // Compiles both shaders and binds the standard attributes; link() and updateUniforms() follow.
    bool initWithByteArrays(const char* vertexSource, const char* fragmentSource);
    bool initWithFilenames(const std::string& vertexFile, const std::string& fragmentFile);
    void bindAttribLocation(const std::string& name, GLuint index);
    bool link();
    // Looks up the standard uniforms and points CC_Texture0 at unit 0.
    void updateUniforms();
    void use();

    GLuint getProgram() const { return _program; }
    GLint getAttribLocation(const std::string& name) const;
    GLint getUniformLocation(const std::string& name) const;
    GLint getUniformLocationForName(const char* name) const { return getUniformLocation(name); }
    GLint getBuiltinUniformLocation(int which) const { return _builtin[which]; }
    std::string getProgramLog() const;

    // Sets CC_PMatrix from the renderer's projection, CC_MVMatrix to mv, CC_MVPMatrix to both.
    void setUniformsForBuiltins(const Mat4& modelView);
    void setUniformsForBuiltins();

    // Value-cached uniform setters: a value equal to the last one sent is not sent again.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith2fv(GLint location, const GLfloat* v, unsigned count);
    void setUniformLocationWith3fv(GLint location, const GLfloat* v, unsigned count);
    void setUniformLocationWith4fv(GLint location, const GLfloat* v, unsigned count);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* m, unsigned count);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* m, unsigned count);

    static const char* vertexHeader();
    static const char* fragmentHeader();

    GLProgram() = default;

private:
    bool compile(GLuint* shader, GLenum type, const char* source);
    // True when the bytes differ from the cached ones (and caches them).
    bool updateCache(GLint location, const void* data, size_t bytes);
    void clearShaders();

    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtin[UNIFORM_MAX] = {-1, -1, -1, -1};
    std::unordered_map<GLint, std::vector<unsigned char>> _uniformCache;
    mutable std::unordered_map<std::string, GLint> _locationCache;
};

}  // namespace engine
