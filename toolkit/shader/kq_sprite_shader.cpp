/*
 * Draws sprites through named fragment programs and feeds them their uniforms at render time.
 * Setting up a texture attaches the program, looks up the mask uniform and then runs the
 * subclass's onInitShaderEnded. Each draw queues a command ahead of the sprite's own; when it
 * runs, onDraw sets the mask, lets the subclass add its values and applies the state. Programs are
 * shared by name, while uniform values belong to one sprite.
 */
#include "toolkit/shader/kq_sprite_shader.h"

#include "engine/render/gl_program.h"
#include "engine/render/renderer.h"
#include "toolkit/shader/kq_sprite_shader_sources.h"
#include "toolkit/utils/kq_log.h"

// A reference and not a copy of the pointer: the map is allocated on the first addShader, and a
// copy taken earlier would stay null.
KQShaderProgramCache::ProgramMap*& KQSpriteShader::s_glProgramCache = KQShaderProgramCache::s_glProgramCache;

engine::GLProgram* KQSpriteShader::addShader(const std::string& name, const std::string& fragmentSource) {
    return KQShaderProgramCache::addShader(name, fragmentSource);
}

engine::GLProgram* KQSpriteShader::getShader(const std::string& name) { return KQShaderProgramCache::getShader(name); }

KQSpriteShader::~KQSpriteShader() {
    if (_maskTexture) _maskTexture->release();
}

void KQSpriteShader::setMaskTexture(engine::Texture2D* texture) {
    // Retaining before releasing keeps the texture alive when the same one is set again and this
    // sprite holds its last reference.
    if (texture) texture->retain();
    if (_maskTexture) _maskTexture->release();
    _maskTexture = texture;
}

bool KQSpriteShader::initWithTexture(engine::Texture2D* texture, const engine::Rect& rect, bool rotated) {
    if (!KQSpriteBlendEquation::initWithTexture(texture, rect, rotated)) return false;
    return attachShader();
}

bool KQSpriteShader::attachShader() {
    // Name and source come from pure virtuals, so this must run after construction. The source
    // text is built even when the name is cached, and addShader then ignores it.
    engine::GLProgram* program = addShader(getShaderName(), getShaderFrag());
    if (!program) {
        KQUtils::logDebug(__func__, "no program " + getShaderName());
        return false;
    }
    // Gives -1 when u_mask is not active in the program, and onDraw then leaves the mask alone.
    _maskLocation = program->getUniformLocation("u_mask");
    // A state of its own: the sprite's uniforms are not shared with other sprites.
    engine::GLProgramState* state = getGLProgramState();
    // A state is kept only if it belongs to this program and is not the one
    // getOrCreateWithGLProgram hands to everyone. A state created here passes the test on a later
    // attach and is reused.
    if (!state || state->getGLProgram() != program || state == engine::GLProgramState::getOrCreateWithGLProgram(program))
        state = engine::GLProgramState::create(program);
    setGLProgramState(state);
    // Runs after the state is set, because overrides ask getGLProgram for the new program.
    onInitShaderEnded();
    return true;
}

void KQSpriteShader::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    _drawCommand.init(_globalZOrder, transform);
    _drawCommand.setOwner(this);
    // The transform is captured by value, as the command runs after draw has returned.
    _drawCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&_drawCommand);
    KQSpriteBlendEquation::draw(renderer, transform, flags);
}

void KQSpriteShader::onDraw(const engine::Mat4& transform, uint32_t) {
    engine::GLProgramState* state = getGLProgramState();
    if (!state) return;
    // Without a mask the sampler reads unit 0, the sprite's own image. It is set each
    // time: the program is shared, and a sprite with a mask points it at another unit.
    if (_maskLocation != -1) {
        if (_maskTexture)
            state->setUniformTexture("u_mask", _maskTexture);
        else
            state->setUniformInt("u_mask", 0);
    }
    // Subclass values have to be in the state before apply puts it to use.
    onDrawBindParameters(state);
    state->apply(transform);
}

// ---- the members ----

std::string KQSpriteShaderHue::getShaderFrag() { return KQShaderSources::hue(); }
std::string KQSpriteShaderSaturation::getShaderFrag() { return KQShaderSources::saturation(); }
std::string KQSpriteShaderLuminosity::getShaderFrag() { return KQShaderSources::luminosity(); }
std::string KQSpriteShaderColor::getShaderFrag() { return KQShaderSources::color(); }
std::string KQSpriteShaderScreen::getShaderFrag() { return KQShaderSources::screen(); }
std::string KQSpriteShaderMultiply::getShaderFrag() { return KQShaderSources::multiply(); }
std::string KQSpriteShaderOverlay::getShaderFrag() { return KQShaderSources::overlay(); }
std::string KQSpriteShaderColorHSL::getShaderFrag() { return KQShaderSources::colorHSL(); }
std::string KQSpriteShaderBlur::getShaderFrag() { return KQShaderSources::blur(); }
std::string KQSpriteShaderBlurQuick::getShaderFrag() { return KQShaderSources::blurQuick(); }

void KQSpriteShaderColorHSL::onInitShaderEnded() {
    engine::GLProgram* program = getGLProgram();
    if (!program) return;
    // The locations serve only as presence flags: drawing sets the uniforms by name and skips
    // those at -1.
    _saturationScaleLocation = program->getUniformLocation("s_scale");
    _luminosityScaleLocation = program->getUniformLocation("l_scale");
    _maskColorLocation = program->getUniformLocation("c_mask");
}

void KQSpriteShaderColorHSL::onDrawBindParameters(engine::GLProgramState* state) {
    if (_saturationScaleLocation != -1) state->setUniformFloat("s_scale", _saturationScale);
    if (_luminosityScaleLocation != -1) state->setUniformFloat("l_scale", _luminosityScale);
    if (_maskColorLocation != -1) state->setUniformVec3("c_mask", _maskColor);
}

void KQSpriteShaderColorHSL::setMaskColor(const engine::Color3B& color) {
    // The shader's HSL conversion expects components from 0 to 1; (255, 51, 0) becomes (1.0, 0.2,
    // 0.0).
    _maskColor = engine::Vec3(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f);
}

namespace {

// 1 / the texture's size in pixels: one texel in texture coordinates.
engine::Vec2 texelSize(engine::Texture2D* texture) {
    // A zero texel avoids a division by zero and puts all blur samples on the same point, which
    // leaves the image unblurred. A 256 x 128 texture gives (1/256, 1/128).
    if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) return engine::Vec2::ZERO;
    return engine::Vec2(1.0f / static_cast<float>(texture->getPixelsWide()),
                        1.0f / static_cast<float>(texture->getPixelsHigh()));
}

}  // namespace

// The key matches getShaderName, so this call and the sprites share one cached program.
engine::GLProgram* KQSpriteShaderBlur::getShader() { return addShader("blur", KQShaderSources::blur()); }

void KQSpriteShaderBlur::onInitShaderEnded() {
    // Values set earlier are lost when initWithTexture runs again, so set radius and sample count
    // after it.
    _blurRadius = 5.0f;
    _blurSampleNum = 3.0f;
}

void KQSpriteShaderBlur::onDrawBindParameters(engine::GLProgramState* state) {
    state->setUniformVec2("resolution", texelSize(_texture));
    state->setUniformFloat("blurRadius", _blurRadius);
    state->setUniformFloat("sampleNum", _blurSampleNum);
    // With radius 5 and 3 samples the step is about 1.67, and the shader reads at -3.33, -1.67, 0,
    // 1.67 and 3.33 on each axis, 25 reads a pixel.
    state->setUniformFloat("sampleStep", _blurRadius / _blurSampleNum);
}

void KQSpriteShaderBlur::setBlurRadius(float radius) {
    if (radius > 0) _blurRadius = radius;
}

void KQSpriteShaderBlur::setBlurSampleNum(float count) {
    // At 1 the step would equal the radius and only the centre would be read. A count n needs 2n -
    // 1 steps an axis and the shader allows 64, so counts up to 32 span the whole radius.
    if (count > 1) _blurSampleNum = count;
}

engine::GLProgram* KQSpriteShaderBlurQuick::getShader() { return addShader("blurQuick", KQShaderSources::blurQuick()); }

void KQSpriteShaderBlurQuick::onDrawBindParameters(engine::GLProgramState* state) {
    // Offsets and weights are constants in the source, so the texel size is the only input.
    state->setUniformVec2("resolution", texelSize(_texture));
}
