// The framework's shader program cache and its grey program.
#include "toolkit/shader/kq_shader_program_cache.h"

#include "engine/render/gl_context.h"
#include "engine/render/gl_program.h"
#include "engine/render/gl_program_cache.h"
#include "toolkit/utils/kq_log.h"

KQShaderProgramCache::ProgramMap* KQShaderProgramCache::s_glProgramCache = nullptr;

engine::GLProgram* KQShaderProgramCache::getShader(const std::string& name) {
    if (!s_glProgramCache) return nullptr;
    auto it = s_glProgramCache->find(name);
    return it == s_glProgramCache->end() ? nullptr : it->second;
}

engine::GLProgram* KQShaderProgramCache::addShader(const std::string& name, const std::string& fragmentSource) {
    if (!s_glProgramCache) s_glProgramCache = new ProgramMap();
    if (engine::GLProgram* cached = getShader(name)) return cached;
    if (!engine::GLContext::current()) {
        KQUtils::logDebug(__func__, "no GL context for " + name);
        return nullptr;
    }
    engine::GLProgram* program = engine::GLProgram::createWithByteArrays(
        engine::GLProgramCache::positionTextureColorNoMVPVert(), fragmentSource.c_str());
    if (!program) {
        KQUtils::logDebug(__func__, "program failed: " + name);
        return nullptr;
    }
    // Building may have re-entered and cached a program of this name meanwhile.
    auto it = s_glProgramCache->find(name);
    if (it != s_glProgramCache->end()) {
        it->second->release();
        s_glProgramCache->erase(it);
    }
    program->retain();
    s_glProgramCache->emplace(name, program);
    return program;
}

engine::GLProgram* KQShaderProgramCache::getGrayShader() { return addShader("gray", grayFragmentSource()); }

// The engine's grey fragment (luma of the tinted texel); its header gives the precision.
const char* KQShaderProgramCache::grayFragmentSource() { return engine::GLProgramCache::grayscaleFrag(); }
