/*
 * Recolours a stamp by handing its shader a 3x3 colour matrix and an opacity. Set-up resets the
 * hue, initialises the base sprite, then attaches the shared program through a state private to
 * the sprite. Attaching looks up the uniforms and sends the current values; later hue changes
 * resend the matrix, and updateColor resends both uniforms. A uniform location of -1 turns the
 * matching update into a no-op, which is how a sprite without the program keeps working.
 */
#include "play/colouring/sprite_with_hue.h"

#include <cmath>

#include "engine/image/texture2d.h"
#include "engine/render/gl_context.h"
#include "engine/render/gl_program.h"
#include "engine/render/gl_program_state.h"
#include "toolkit/utils/kq_log.h"

SpriteWithHue::ProgramMap* SpriteWithHue::s_glProgramHueCache = nullptr;

namespace {

// m := m x b, both rows first.
void multiply(float m[9], const float b[9]) {
    // The product goes into a separate array because m is also an input; writing in place would
    // spoil entries still to be read.
    float r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i * 3 + j] = m[i * 3] * b[j] + m[i * 3 + 1] * b[3 + j] + m[i * 3 + 2] * b[6 + j];
    for (int k = 0; k < 9; ++k) m[k] = r[k];
}

void rotateX(float m[9], float s, float c) {
    const float x[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    multiply(m, x);
}

void rotateY(float m[9], float s, float c) {
    const float y[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    multiply(m, y);
}

void rotateZ(float m[9], float s, float c) {
    const float z[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    multiply(m, z);
}

}  // namespace

SpriteWithHue* SpriteWithHue::create(const std::string& file) {
    auto* sprite = new SpriteWithHue();
    if (!sprite->initWithFile(file)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

SpriteWithHue* SpriteWithHue::createWithTexture(engine::Texture2D* texture, float hue) {
    auto* sprite = new SpriteWithHue();
    if (!sprite->initWithTexture(texture)) {
        delete sprite;
        return nullptr;
    }
    // Set after the initialisation, which resets the hue to 0.
    sprite->setHue(hue);
    sprite->autorelease();
    return sprite;
}

bool SpriteWithHue::initWithTexture(engine::Texture2D* texture, const engine::Rect& rect, bool rotated) {
    if (!texture) return false;
    setupDefaultSettings();
    if (!KQPenSprite::initWithTexture(texture, rect, rotated)) return false;
    // The result is ignored on purpose of fallback: when no program can be had, the locations stay
    // -1, setHue merely records the value, and the initialisation still succeeds.
    addShader("hue");
    return true;
}

void SpriteWithHue::hueMatrix(float h, float out[9]) {
    // The grey axis turned onto z, a turn about z by h, and back.
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) out[k] = identity[k];
    // Taking a colour as a row vector, white (1, 1, 1) becomes (1, 0, 1.414) here and (0, 0,
    // 1.732) after the Y turn. The Z turn leaves that axis alone, so greys keep their colour at
    // any h, while h = 2π/3 carries red to green. The constants are 1/√2, 1/√3 and √(2/3), and the
    // last two calls undo the first two with the sine negated.
    rotateX(out, 0.707107f, 0.707107f);
    rotateY(out, -0.57735f, 0.816497f);
    rotateZ(out, std::sin(h), std::cos(h));
    rotateY(out, 0.57735f, 0.816497f);
    rotateX(out, -0.707107f, 0.707107f);
}

engine::GLProgram* SpriteWithHue::buildProgram() {
    if (!engine::GLContext::current()) {
        KQUtils::logDebug("SpriteWithHue", "no GL context for the hue program");
        return nullptr;
    }
    engine::GLProgram* program = engine::GLProgram::createWithFilenames(kVertexShaderFile, kFragmentShaderFile);
    if (!program) KQUtils::logDebug("SpriteWithHue", "the hue program cannot be built; stamps keep their colours");
    return program;
}

engine::GLProgram* SpriteWithHue::addShader(const std::string& key) {
    if (!s_glProgramHueCache) s_glProgramHueCache = new ProgramMap();
    engine::GLProgram* program = nullptr;
    auto it = s_glProgramHueCache->find(key);
    if (it != s_glProgramHueCache->end()) {
        program = it->second;
    } else {
        program = buildProgram();
        // A failure is not cached, so the next sprite tries to build the program again.
        if (!program) return nullptr;
        // The map stores plain pointers, so this reference is what keeps the program alive after
        // the sprites using it are gone.
        program->retain();
        s_glProgramHueCache->emplace(key, program);
    }
    attachProgram(program);
    return program;
}

engine::GLProgram* SpriteWithHue::initShader() {
    engine::GLProgram* program = buildProgram();
    if (program) attachProgram(program);
    return program;
}

void SpriteWithHue::attachProgram(engine::GLProgram* program) {
    // A state of its own: the program is shared, the hue and opacity are not.
    engine::GLProgramState* state = getGLProgramState();
    // An existing state is kept only if it belongs to this program and is not the one
    // getOrCreateWithGLProgram returns for it. Attaching the same program twice therefore keeps
    // the sprite's own state.
    if (!state || state->getGLProgram() != program || state == engine::GLProgramState::getOrCreateWithGLProgram(program))
        setGLProgramState(engine::GLProgramState::create(program));
    // Must come before updateColor, which skips every uniform whose location is still -1.
    getUniformLocations();
    updateColor();
}

void SpriteWithHue::getUniformLocations() {
    engine::GLProgram* program = getGLProgram();
    // The locations serve only as a sign that the uniform exists; the values themselves are set by
    // name.
    _hueLocation = program ? program->getUniformLocation("u_hue") : -1;
    _alphaLocation = program ? program->getUniformLocation("u_alpha") : -1;
}

void SpriteWithHue::setHue(float radians) {
    _hue = radians;
    updateColorMatrix();
}

float SpriteWithHue::alpha() const { return static_cast<float>(getDisplayedOpacity()) / 255.0f; }

void SpriteWithHue::updateColorMatrix() {
    engine::GLProgramState* state = getGLProgramState();
    if (_hueLocation == -1 || !state) return;
    float m[9];
    hueMatrix(_hue, m);
    const float a = alpha();
    // Scaling all nine entries dims the resulting colour along with the opacity: at opacity 51 the
    // factor is 0.2. The matrix thus depends on the opacity as well as the hue and must be resent
    // when either changes.
    for (float& v : m) v *= a;
    state->setUniformMat3("u_hue", m);
}

void SpriteWithHue::updateAlpha() {
    engine::GLProgramState* state = getGLProgramState();
    if (_alphaLocation == -1 || !state) return;
    state->setUniformFloat("u_alpha", alpha());
}

void SpriteWithHue::updateColor() {
    // The base class may get here before a program is attached; both updates below then return
    // early.
    KQPenSprite::updateColor();
    updateColorMatrix();
    updateAlpha();
}
