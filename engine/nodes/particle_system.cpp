#include "engine/nodes/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/image/image.h"
#include "engine/image/texture_cache.h"
#include "engine/image/zip_utils.h"
#include "engine/io/file_utils.h"
#include "engine/nodes/sprite.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

float randomMinus1To1() { return RandomHelper::random_real(-1.0f, 1.0f); }

float number(const ValueMap& m, const char* key, float def = 0) {
    auto it = m.find(key);
    return it == m.end() ? def : it->second.asFloat();
}

Color4F colorOf(const ValueMap& m, const char* prefix) {
    std::string p(prefix);
    return Color4F(number(m, (p + "Red").c_str()), number(m, (p + "Green").c_str()), number(m, (p + "Blue").c_str()),
                   number(m, (p + "Alpha").c_str()));
}

// Sizes, counts and rates beyond these are broken files, not effects.
constexpr int kMaxParticles = 100000;

}  // namespace

ParticleSystemQuad::ParticleSystemQuad() = default;

ParticleSystemQuad::~ParticleSystemQuad() {
    if (_texture) _texture->release();
    if (_glProgramState) _glProgramState->release();
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    auto* system = new ParticleSystemQuad();
    if (system->initWithFile(plistFile)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int count) {
    auto* system = new ParticleSystemQuad();
    if (system->initWithTotalParticles(count)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

bool ParticleSystemQuad::initWithTotalParticles(int count) {
    if (!Node::init() || count <= 0 || count > kMaxParticles) return false;
    _totalParticles = count;
    _particles.reserve(static_cast<size_t>(count));
    _active = true;
    _elapsed = _emitCounter = 0;
    if (!_glProgramState) {
        _glProgramState =
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        if (_glProgramState) _glProgramState->retain();
    }
    if (!_texture) setTexture(Sprite::getWhiteTexture());
    return true;
}

bool ParticleSystemQuad::initWithFile(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(plistFile);
    if (full.empty()) {
        logf(LogLevel::Warn, "engine", "ParticleSystem: \"%s\" not found", plistFile.c_str());
        return false;
    }
    ValueMap dict = files->getValueMapFromFile(full);
    size_t slash = full.find_last_of('/');
    if (!initWithDictionary(dict, slash == std::string::npos ? "" : full.substr(0, slash + 1))) {
        logf(LogLevel::Warn, "engine", "ParticleSystem: \"%s\" is not a particle list", plistFile.c_str());
        return false;
    }
    return true;
}

bool ParticleSystemQuad::initWithDictionary(const ValueMap& d, const std::string& folder) {
    if (!d.count("maxParticles")) {
        log("ParticleSystem: the dictionary has no maxParticles");
        return false;
    }
    int count = static_cast<int>(number(d, "maxParticles"));
    if (!initWithTotalParticles(count)) {
        logf(LogLevel::Warn, "engine", "ParticleSystem: bad particle count %d", count);
        return false;
    }
    _angle = number(d, "angle");
    _angleVar = number(d, "angleVariance");
    _duration = number(d, "duration", DURATION_INFINITY);
    _blendFunc.src = static_cast<GLenum>(number(d, "blendFuncSource", GL_ONE));
    _blendFunc.dst = static_cast<GLenum>(number(d, "blendFuncDestination", GL_ONE_MINUS_SRC_ALPHA));
    _startColor = colorOf(d, "startColor");
    _startColorVar = colorOf(d, "startColorVariance");
    _endColor = colorOf(d, "finishColor");
    _endColorVar = colorOf(d, "finishColorVariance");
    _startSize = number(d, "startParticleSize");
    _startSizeVar = number(d, "startParticleSizeVariance");
    _endSize = number(d, "finishParticleSize");
    _endSizeVar = number(d, "finishParticleSizeVariance");
    setPosition(number(d, "sourcePositionx"), number(d, "sourcePositiony"));
    _posVar = Vec2(number(d, "sourcePositionVariancex"), number(d, "sourcePositionVariancey"));
    _startSpin = number(d, "rotationStart");
    _startSpinVar = number(d, "rotationStartVariance");
    _endSpin = number(d, "rotationEnd");
    _endSpinVar = number(d, "rotationEndVariance");
    _mode = static_cast<int>(number(d, "emitterType")) == 1 ? Mode::RADIUS : Mode::GRAVITY;
    _gravity = Vec2(number(d, "gravityx"), number(d, "gravityy"));
    _speed = number(d, "speed");
    _speedVar = number(d, "speedVariance");
    _radialAccel = number(d, "radialAcceleration");
    _radialAccelVar = number(d, "radialAccelVariance");
    _tangentialAccel = number(d, "tangentialAcceleration");
    _tangentialAccelVar = number(d, "tangentialAccelVariance");
    auto dirIt = d.find("rotationIsDir");
    _rotationIsDir = dirIt != d.end() && dirIt->second.asBool();
    _startRadius = number(d, "maxRadius");
    _startRadiusVar = number(d, "maxRadiusVariance");
    _endRadius = number(d, "minRadius");
    _endRadiusVar = number(d, "minRadiusVariance");
    _rotatePerSecond = number(d, "rotatePerSecond");
    _rotatePerSecondVar = number(d, "rotatePerSecondVariance");
    _life = number(d, "particleLifespan");
    _lifeVar = number(d, "particleLifespanVariance");
    _emissionRate = number(d, "emissionRate", _life > 0 ? static_cast<float>(_totalParticles) / _life : 0);
    int positionType = static_cast<int>(number(d, "positionType"));
    _positionType = positionType == 1 ? PositionType::RELATIVE
                    : positionType == 2 ? PositionType::GROUPED
                                        : PositionType::FREE;
    _yCoordFlipped = static_cast<int>(number(d, "yCoordFlipped", 1)) == -1;

    // The texture: a file beside the list, or the list's own base64 (gzipped) image.
    Texture2D* texture = nullptr;
    auto nameIt = d.find("textureFileName");
    std::string name = nameIt == d.end() ? "" : nameIt->second.asString();
    if (!name.empty()) {
        std::string path = name[0] == '/' ? name : folder + name;
        if (FileUtils::getInstance()->isFileExist(path)) texture = TextureCache::getInstance()->addImage(path);
        if (!texture && FileUtils::getInstance()->isFileExist(name)) texture = TextureCache::getInstance()->addImage(name);
    }
    if (!texture) {
        auto dataIt = d.find("textureImageData");
        std::vector<uint8_t> bytes, inflated;
        if (dataIt != d.end() && ZipUtils::base64Decode(dataIt->second.asString(), bytes) && !bytes.empty()) {
            if (ZipUtils::isCompressed(bytes.data(), bytes.size()) &&
                ZipUtils::inflateMemory(bytes.data(), bytes.size(), inflated, 64u * 1024 * 1024))
                bytes.swap(inflated);
            auto* image = new Image();
            if (image->initWithImageData(bytes.data(), bytes.size()))
                texture = TextureCache::getInstance()->addImage(image, name.empty() ? "particle:" + std::to_string(
                                                                                          reinterpret_cast<uintptr_t>(this))
                                                                                    : name);
            image->release();
        }
    }
    if (!texture) logf(LogLevel::Warn, "engine", "ParticleSystem: texture \"%s\" not found; drawing plain quads", name.c_str());
    setTexture(texture ? texture : Sprite::getWhiteTexture());
    return true;
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    updateBlend();
}

void ParticleSystemQuad::setBlendFunc(const BlendFunc& blend) {
    _blendFunc = blend;
    updateBlend();
}

void ParticleSystemQuad::updateBlend() {
    // Premultiplied textures want GL_ONE where a straight one would use GL_SRC_ALPHA.
    _premultiplyColors = _texture && _texture->hasPremultipliedAlpha();
    if (_premultiplyColors && _blendFunc.src == GL_SRC_ALPHA) _blendFunc.src = GL_ONE;
    if (!_premultiplyColors && _blendFunc.src == GL_ONE && _blendFunc.dst == GL_ONE_MINUS_SRC_ALPHA)
        _blendFunc.src = GL_SRC_ALPHA;
}

void ParticleSystemQuad::setTotalParticles(int count) {
    if (count <= 0 || count > kMaxParticles) return;
    _totalParticles = count;
    if (static_cast<int>(_particles.size()) > count) _particles.resize(static_cast<size_t>(count));
}

void ParticleSystemQuad::onEnter() {
    Node::onEnter();
    scheduleUpdateWithPriority(1);
}

void ParticleSystemQuad::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystemQuad::resetSystem() {
    _active = true;
    _elapsed = 0;
    _emitCounter = 0;
    _particles.clear();
}

void ParticleSystemQuad::stopSystem() {
    _active = false;
    _elapsed = _duration;
    _emitCounter = 0;
}

Vec2 ParticleSystemQuad::emitterOrigin() const {
    if (_positionType == PositionType::FREE) return convertToWorldSpace(Vec2::ZERO);
    if (_positionType == PositionType::RELATIVE) return _position;
    return Vec2::ZERO;
}

void ParticleSystemQuad::initParticle(Particle& p) {
    p.timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());
    p.pos = Vec2(_sourcePosition.x + _posVar.x * randomMinus1To1(), _sourcePosition.y + _posVar.y * randomMinus1To1());
    auto channel = [](float base, float var) { return clampf(base + var * randomMinus1To1(), 0, 1); };
    Color4F start(channel(_startColor.r, _startColorVar.r), channel(_startColor.g, _startColorVar.g),
                  channel(_startColor.b, _startColorVar.b), channel(_startColor.a, _startColorVar.a));
    Color4F end(channel(_endColor.r, _endColorVar.r), channel(_endColor.g, _endColorVar.g),
                channel(_endColor.b, _endColorVar.b), channel(_endColor.a, _endColorVar.a));
    p.color = start;
    const float life = p.timeToLive > 0 ? p.timeToLive : 1;
    p.deltaColor = Color4F((end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                           (end.a - start.a) / life);
    float startSize = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
    p.size = startSize;
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p.deltaSize = 0;
    } else {
        float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
        p.deltaSize = (endSize - startSize) / life;
    }
    float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / life;
    p.startPos = emitterOrigin();
    const float a = degreesToRadians(_angle + _angleVar * randomMinus1To1());
    if (_mode == Mode::GRAVITY) {
        float speed = _speed + _speedVar * randomMinus1To1();
        p.dir = Vec2(std::cos(a), std::sin(a)) * speed;
        p.radialAccel = _radialAccel + _radialAccelVar * randomMinus1To1();
        p.tangentialAccel = _tangentialAccel + _tangentialAccelVar * randomMinus1To1();
        if (_rotationIsDir) p.rotation = -radiansToDegrees(p.dir.getAngle());
    } else {
        float startRadius = _startRadius + _startRadiusVar * randomMinus1To1();
        float endRadius = _endRadius + _endRadiusVar * randomMinus1To1();
        p.radius = startRadius;
        p.deltaRadius = _endRadius == START_RADIUS_EQUAL_TO_END_RADIUS ? 0 : (endRadius - startRadius) / life;
        p.angle = a;
        p.degreesPerSecond = degreesToRadians(_rotatePerSecond + _rotatePerSecondVar * randomMinus1To1());
    }
}

void ParticleSystemQuad::addParticle() {
    if (isFull()) return;
    _particles.emplace_back();
    initParticle(_particles.back());
}

void ParticleSystemQuad::update(float dt) {
    if (!(dt > 0)) dt = 0;
    if (_active && _emissionRate > 0) {
        const float interval = 1.0f / _emissionRate;
        if (!isFull()) _emitCounter += dt;
        while (!isFull() && _emitCounter > interval) {
            addParticle();
            _emitCounter -= interval;
        }
        _elapsed += dt;
        if (_duration != DURATION_INFINITY && _elapsed > _duration) stopSystem();
    }
    for (size_t i = 0; i < _particles.size();) {
        Particle& p = _particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            p = _particles.back();
            _particles.pop_back();
            continue;
        }
        if (_mode == Mode::GRAVITY) {
            Vec2 radial = p.pos.isZero() ? Vec2::ZERO : p.pos.getNormalized();
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + _gravity;
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
    if (!_active && _particles.empty() && _autoRemoveOnFinish) {
        unscheduleUpdate();
        removeFromParentAndCleanup(true);
    }
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (_particles.empty() || !_texture) return;
    _quads.resize(_particles.size());
    const Vec2 origin = emitterOrigin();
    const float opacity = _displayedOpacity / 255.0f;
    for (size_t i = 0; i < _particles.size(); ++i) {
        const Particle& p = _particles[i];
        Vec2 pos = p.pos;
        // FREE and RELATIVE particles stay behind when the emitter moves.
        if (_positionType != PositionType::GROUPED) pos = pos - (origin - p.startPos);
        float a = clampf(p.color.a * opacity, 0, 1);
        float k = _premultiplyColors ? a : 1;
        auto ch = [](float v) { return static_cast<uint8_t>(std::lround(clampf(v, 0, 1) * 255)); };
        Color4B c(ch(p.color.r * k), ch(p.color.g * k), ch(p.color.b * k), ch(a));
        const float h = p.size / 2;
        const float r = -degreesToRadians(p.rotation);
        const float cr = std::cos(r), sr = std::sin(r);
        auto corner = [&](float x, float y) { return Vec3(pos.x + x * cr - y * sr, pos.y + x * sr + y * cr, 0); };
        V3F_C4B_T2F_Quad& q = _quads[i];
        q.bl = {corner(-h, -h), c, Tex2F(0, _yCoordFlipped ? 0.0f : 1.0f)};
        q.br = {corner(h, -h), c, Tex2F(1, _yCoordFlipped ? 0.0f : 1.0f)};
        q.tl = {corner(-h, h), c, Tex2F(0, _yCoordFlipped ? 1.0f : 0.0f)};
        q.tr = {corner(h, h), c, Tex2F(1, _yCoordFlipped ? 1.0f : 0.0f)};
    }
    _quadCommand.init(_globalZOrder, _texture->getName(), _glProgramState, _blendFunc, _quads.data(), _quads.size(),
                      transform);
    _quadCommand.setOwner(this);
    renderer->addCommand(&_quadCommand);
}

}  // namespace engine
