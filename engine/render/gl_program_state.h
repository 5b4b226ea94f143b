#pragma once
// A program plus the values of its own uniforms, applied together before a draw. Nodes that
// draw with the same program and no uniforms of their own share one state (and batch).
// Texture uniforms take units from 1 upwards; unit 0 belongs to the node's own texture.
#include <GLES2/gl2.h>

#include <map>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/math/transform.h"
#include "engine/math/vec.h"
#include "engine/render/gl_program.h"

namespace engine {

class GLProgramState : public Ref {
public:
    static GLProgramState* create(GLProgram* program);
    // One shared state per program (for nodes that set no uniforms of their own).
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* program);
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& name);
    // Drops the shared states (with the program cache).
    static void purgeSharedStates();

    bool init(GLProgram* program);
    ~GLProgramState() override;

    GLProgram* getGLProgram() const { return _program; }
    void setGLProgram(GLProgram* program);

    // Uses the program, sets the standard matrices from mv and applies every uniform.
    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    void applyUniforms();

    void setUniformInt(const std::string& name, int value);
    void setUniformFloat(const std::string& name, float value);
    void setUniformVec2(const std::string& name, const Vec2& value);
    void setUniformVec3(const std::string& name, const Vec3& value);
    void setUniformVec4(const std::string& name, const Vec4& value);
    // Nine floats as given (column after column, as GL reads them without transposing).
    void setUniformMat3(const std::string& name, const float* m);
    void setUniformMat4(const std::string& name, const Mat4& m);
    void setUniformTexture(const std::string& name, GLuint textureId);
    // Any texture type with getName() (Texture2D).
    template <class TextureT>
    void setUniformTexture(const std::string& name, TextureT* texture) {
        setUniformTexture(name, texture ? texture->getName() : 0u);
    }

    // Uniforms set on this state (not the standard ones); batching compares states with none.
    size_t getUniformCount() const { return _uniforms.size(); }
    // The texture unit a texture uniform was given, or -1.
    int getTextureUnit(const std::string& name) const;

private:
    enum class Kind { Int, Float, Vec2, Vec3, Vec4, Mat3, Mat4, Texture };
    struct Uniform {
        Kind kind = Kind::Float;
        GLint location = -1;
        std::vector<float> floats;
        GLint intValue = 0;
        GLuint texture = 0;
        int unit = 0;
    };
    Uniform* slot(const std::string& name, Kind kind);

    GLProgram* _program = nullptr;
    std::map<std::string, Uniform> _uniforms;
    int _nextTextureUnit = 1;
};

}  // namespace engine
