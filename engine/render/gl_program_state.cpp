/*
 * Stores uniform values by name beside a program and sends them to GL when a draw applies the
 * state. The setters go through slot, which looks up the location and reserves a texture unit, and
 * apply then selects the program, sets the standard matrices and uploads each stored value that
 * has a location. States made by the getOrCreate functions sit in one map keyed by program, which
 * holds its own reference on each until purgeSharedStates.
 */
#include "engine/render/gl_program_state.h"

#include <unordered_map>

#include "engine/base/log.h"
#include "engine/render/gl_program_cache.h"
#include "engine/render/gl_state_cache.h"

namespace engine {

namespace {

// Never destroyed: the states live for the process, reachable until its end.
std::unordered_map<GLProgram*, GLProgramState*>& sharedStates() {
    static auto* states = new std::unordered_map<GLProgram*, GLProgramState*>();
    return *states;
}

}  // namespace

GLProgramState* GLProgramState::create(GLProgram* program) { return createWithInit<GLProgramState>(program); }

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* program) {
    if (!program) return nullptr;
    auto& states = sharedStates();
    auto it = states.find(program);
    if (it != states.end()) return it->second;
    GLProgramState* state = create(program);
    if (!state) return nullptr;
    // This reference belongs to the map; callers get a borrowed pointer and retain it if they keep
    // it.
    state->retain();
    states.emplace(program, state);
    return state;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& name) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(name);
    if (!program) {
        logf(LogLevel::Warn, "engine", "GLProgramState: no program named \"%s\"", name.c_str());
        return nullptr;
    }
    return getOrCreateWithGLProgram(program);
}

void GLProgramState::purgeSharedStates() {
    auto& states = sharedStates();
    std::unordered_map<GLProgram*, GLProgramState*> old;
    // Emptying the shared map first means that code run by a release below can look up states
    // without disturbing this loop.
    old.swap(states);
    for (auto& entry : old) entry.second->release();
}

bool GLProgramState::init(GLProgram* program) {
    if (!program) return false;
    setGLProgram(program);
    return true;
}

GLProgramState::~GLProgramState() {
    if (_program) _program->release();
}

void GLProgramState::setGLProgram(GLProgram* program) {
    if (program == _program) return;
    if (program) program->retain();
    if (_program) _program->release();
    _program = program;
    // Locations are specific to one program, so they are asked for again. Values and texture units
    // stay, and a name the new program lacks gets -1 but keeps its value for a later program.
    for (auto& entry : _uniforms) entry.second.location = _program ? _program->getUniformLocation(entry.first) : -1;
}

// Finds or creates the entry for name and makes it the given kind; the setter then fills in the
// value. Texture units are handed out once and not returned: the first texture name gets 1, the
// second 2, and setting the first again keeps 1. The pointer survives later insertions because
// std::map does not move its elements.
GLProgramState::Uniform* GLProgramState::slot(const std::string& name, Kind kind) {
    auto it = _uniforms.find(name);
    if (it == _uniforms.end()) {
        Uniform u;
        u.kind = kind;
        u.location = _program ? _program->getUniformLocation(name) : -1;
        if (kind == Kind::Texture) u.unit = _nextTextureUnit++;
        it = _uniforms.emplace(name, u).first;
    }
    if (it->second.kind != kind) {
        if (kind == Kind::Texture && it->second.kind != Kind::Texture) it->second.unit = _nextTextureUnit++;
        it->second.kind = kind;
    }
    return &it->second;
}

void GLProgramState::setUniformInt(const std::string& name, int value) { slot(name, Kind::Int)->intValue = value; }

void GLProgramState::setUniformFloat(const std::string& name, float value) {
    // Exactly one element, since applyUniforms reads floats[0] for this kind.
    slot(name, Kind::Float)->floats.assign(1, value);
}

void GLProgramState::setUniformVec2(const std::string& name, const Vec2& value) {
    slot(name, Kind::Vec2)->floats = {value.x, value.y};
}

void GLProgramState::setUniformVec3(const std::string& name, const Vec3& value) {
    slot(name, Kind::Vec3)->floats = {value.x, value.y, value.z};
}

void GLProgramState::setUniformVec4(const std::string& name, const Vec4& value) {
    slot(name, Kind::Vec4)->floats = {value.x, value.y, value.z, value.w};
}

void GLProgramState::setUniformMat3(const std::string& name, const float* m) {
    // Null leaves an earlier value in place. Otherwise nine floats are copied, so m need not
    // outlive the call.
    if (!m) return;
    slot(name, Kind::Mat3)->floats.assign(m, m + 9);
}

void GLProgramState::setUniformMat4(const std::string& name, const Mat4& m) {
    slot(name, Kind::Mat4)->floats.assign(m.m, m.m + 16);
}

void GLProgramState::setUniformTexture(const std::string& name, GLuint textureId) {
    // Only the GL name is kept, with no hold on the texture, which must therefore still exist when
    // the state is applied.
    slot(name, Kind::Texture)->texture = textureId;
}

int GLProgramState::getTextureUnit(const std::string& name) const {
    auto it = _uniforms.find(name);
    return it != _uniforms.end() && it->second.kind == Kind::Texture ? it->second.unit : -1;
}

void GLProgramState::apply(const Mat4& modelView) {
    applyGLProgram(modelView);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    if (!_program) return;
    // Must come first: glUniform calls write to the program in use.
    _program->use();
    _program->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyUniforms() {
    if (!_program) return;
    for (auto& entry : _uniforms) {
        Uniform& u = entry.second;
        // The program has no active uniform of this name, so there is nothing to set.
        if (u.location < 0) continue;
        switch (u.kind) {
            case Kind::Int: _program->setUniformLocationWith1i(u.location, u.intValue); break;
            case Kind::Float: _program->setUniformLocationWith1f(u.location, u.floats[0]); break;
            case Kind::Vec2: _program->setUniformLocationWith2fv(u.location, u.floats.data(), 1); break;
            case Kind::Vec3: _program->setUniformLocationWith3fv(u.location, u.floats.data(), 1); break;
            case Kind::Vec4: _program->setUniformLocationWith4fv(u.location, u.floats.data(), 1); break;
            case Kind::Mat3: _program->setUniformLocationWithMatrix3fv(u.location, u.floats.data(), 1); break;
            case Kind::Mat4: _program->setUniformLocationWithMatrix4fv(u.location, u.floats.data(), 1); break;
            case Kind::Texture:
                GL::bindTexture2DN(static_cast<GLuint>(u.unit), u.texture);
                _program->setUniformLocationWith1i(u.location, u.unit);
                // Returns to unit 0, so that later texture calls do not land on this uniform's
                // unit.
                GL::activeTexture(GL_TEXTURE0);
                break;
        }
    }
}

}  // namespace engine
