#pragma once
// The process-wide cache of the framework's shader programs, keyed by name. The grey mode
// of framework nodes and the shader sprites share it (KQSpriteShader::s_glProgramCache is
// this map). A program is built once per name and stays for the process's lifetime; one
// that fails to compile or link is not cached. Main thread only (GL).
#include <string>
#include <unordered_map>

namespace engine {
class GLProgram;
}

class KQShaderProgramCache {
public:
    using ProgramMap = std::unordered_map<std::string, engine::GLProgram*>;

    // Created on first use; holds one reference per program.
    static ProgramMap* s_glProgramCache;

    // The cached program, or null; builds nothing.
    static engine::GLProgram* getShader(const std::string& name);
    // The cached program of that name, else one built from the engine's pre-transformed
    // position-texture-colour vertex source and fragmentSource; null (and not cached) when
    // it does not compile or link, or no GL context is current.
    static engine::GLProgram* addShader(const std::string& name, const std::string& fragmentSource);

    // The grey program: "gray", the luminance of the textured colour with its alpha.
    static engine::GLProgram* getGrayShader();
    static const char* grayFragmentSource();
};
