/*
 * Couples the tunable settings of an emitter with the particles now alive. Settings come as a base
 * value plus a variance, while each Particle carries its own current values and rates of change,
 * so one shared description serves many differing particles. The inline setters only store their
 * value: they neither touch particles already in the list nor restart any counter. Per-frame work
 * enters through update and draw, and resetSystem and stopSystem control the run from outside.
 */
#pragma once
// Particle systems read from a particle-designer property list: gravity or radius emitters,
// colours, sizes, spins and life spans with their variances, simulated each frame and drawn
// as quads of one texture. A system that runs out (finite duration, last particle gone)
// removes itself when auto-remove is on.
#include <string>
#include <vector>

#include "engine/image/texture2d.h"
#include "engine/io/value.h"
#include "engine/math/color.h"
#include "engine/render/gl_program_state.h"
#include "engine/render/render_command.h"
#include "engine/scene/node.h"

namespace engine {

class ParticleSystemQuad : public Node {
public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    // FREE: particles stay where they were emitted in the world; RELATIVE: they follow the
    // emitter's parent; GROUPED: they move with the emitter.
    enum class PositionType { FREE, RELATIVE, GROUPED };
    // The three sentinels share the value -1, which no real duration, size or radius takes. Code
    // that uses one of these fields has to test for the sentinel before doing arithmetic, or -1
    // would count as a true length of time or a true end value.
    static constexpr float DURATION_INFINITY = -1;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1;

    ParticleSystemQuad();
    ~ParticleSystemQuad() override;
    // Null (with a log line) when the file is missing or is not a particle list.
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* createWithTotalParticles(int count);
    bool initWithFile(const std::string& plistFile);
    // folder: where a texture file named by the dictionary is looked for.
    bool initWithDictionary(const ValueMap& dictionary, const std::string& folder);
    bool initWithTotalParticles(int count);

    void resetSystem();
    void stopSystem();
    bool isActive() const { return _active; }
    // The size is cast to int so that the comparison is signed; against an unsigned size, a
    // negative limit would turn into a huge one. The test is >=, so a list longer than the limit
    // also counts as full, and with the initial limit of 0 an empty system is full already (0 >=
    // 0).
    bool isFull() const { return static_cast<int>(_particles.size()) >= _totalParticles; }
    int getParticleCount() const { return static_cast<int>(_particles.size()); }
    void setAutoRemoveOnFinish(bool on) { _autoRemoveOnFinish = on; }
    bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }

    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    void setBlendFunc(const BlendFunc& blend);
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setTotalParticles(int count);
    int getTotalParticles() const { return _totalParticles; }
    // Stores the length without touching _elapsed, so a change in mid-run is measured against the
    // time already counted.
    void setDuration(float d) { _duration = d; }
    float getDuration() const { return _duration; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    float getEmissionRate() const { return _emissionRate; }
    // Switching modes converts nothing: a live particle keeps the gravity and radius fields it had
    // before the call.
    void setEmitterMode(Mode mode) { _mode = mode; }
    Mode getEmitterMode() const { return _mode; }
    // Positions recorded in live particles are not converted to the new type, so the choice is
    // best made before anything is emitted or together with a reset.
    void setPositionType(PositionType type) { _positionType = type; }
    PositionType getPositionType() const { return _positionType; }
    void setSourcePosition(const Vec2& p) { _sourcePosition = p; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setPosVar(const Vec2& v) { _posVar = v; }
    const Vec2& getPosVar() const { return _posVar; }
    void setLife(float v) { _life = v; }
    float getLife() const { return _life; }
    void setLifeVar(float v) { _lifeVar = v; }
    void setAngle(float v) { _angle = v; }
    float getAngle() const { return _angle; }
    void setAngleVar(float v) { _angleVar = v; }
    void setStartSize(float v) { _startSize = v; }
    float getStartSize() const { return _startSize; }
    void setStartSizeVar(float v) { _startSizeVar = v; }
    void setEndSize(float v) { _endSize = v; }
    float getEndSize() const { return _endSize; }
    void setEndSizeVar(float v) { _endSizeVar = v; }
    void setStartColor(const Color4F& c) { _startColor = c; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColorVar(const Color4F& c) { _startColorVar = c; }
    void setEndColor(const Color4F& c) { _endColor = c; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColorVar(const Color4F& c) { _endColorVar = c; }
    void setStartSpin(float v) { _startSpin = v; }
    void setStartSpinVar(float v) { _startSpinVar = v; }
    void setEndSpin(float v) { _endSpin = v; }
    void setEndSpinVar(float v) { _endSpinVar = v; }
    // Gravity mode.
    void setGravity(const Vec2& g) { _gravity = g; }
    const Vec2& getGravity() const { return _gravity; }
    void setSpeed(float v) { _speed = v; }
    float getSpeed() const { return _speed; }
    void setSpeedVar(float v) { _speedVar = v; }
    void setRadialAccel(float v) { _radialAccel = v; }
    void setRadialAccelVar(float v) { _radialAccelVar = v; }
    void setTangentialAccel(float v) { _tangentialAccel = v; }
    void setTangentialAccelVar(float v) { _tangentialAccelVar = v; }
    void setRotationIsDir(bool on) { _rotationIsDir = on; }
    // Radius mode.
    void setStartRadius(float v) { _startRadius = v; }
    void setStartRadiusVar(float v) { _startRadiusVar = v; }
    void setEndRadius(float v) { _endRadius = v; }
    void setEndRadiusVar(float v) { _endRadiusVar = v; }
    void setRotatePerSecond(float v) { _rotatePerSecond = v; }
    void setRotatePerSecondVar(float v) { _rotatePerSecondVar = v; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    // The state of one live particle. Fields of both modes sit side by side instead of sharing
    // storage, and the scalars start at zero, so those the current mode does not fill still hold a
    // defined value. Each delta belongs to the field it is paired with: deltaSize to size,
    // deltaRadius to radius.
    struct Particle {
        Vec2 pos, startPos;
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        // gravity mode
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        // radius mode
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    };
    void addParticle();
    void initParticle(Particle& p);
    void updateBlend();
    Vec2 emitterOrigin() const;

    std::vector<Particle> _particles;
    std::vector<V3F_C4B_T2F_Quad> _quads;
    int _totalParticles = 0;
    bool _active = true;
    bool _autoRemoveOnFinish = false;
    float _elapsed = 0;
    float _emitCounter = 0;
    float _duration = DURATION_INFINITY;
    float _emissionRate = 0;
    Mode _mode = Mode::GRAVITY;
    PositionType _positionType = PositionType::FREE;
    Vec2 _sourcePosition, _posVar;
    float _life = 1, _lifeVar = 0;
    float _angle = 0, _angleVar = 0;
    float _startSize = 0, _startSizeVar = 0, _endSize = 0, _endSizeVar = 0;
    // The variances are zeroed explicitly, whatever colour Color4F starts with by default, so a
    // variance that was never set adds no spread to the start or end colour.
    Color4F _startColor, _startColorVar{0, 0, 0, 0}, _endColor, _endColorVar{0, 0, 0, 0};
    float _startSpin = 0, _startSpinVar = 0, _endSpin = 0, _endSpinVar = 0;
    Vec2 _gravity;
    float _speed = 0, _speedVar = 0;
    float _radialAccel = 0, _radialAccelVar = 0, _tangentialAccel = 0, _tangentialAccelVar = 0;
    bool _rotationIsDir = false;
    float _startRadius = 0, _startRadiusVar = 0, _endRadius = 0, _endRadiusVar = 0;
    float _rotatePerSecond = 0, _rotatePerSecondVar = 0;
    bool _yCoordFlipped = false;

    Texture2D* _texture = nullptr;
    // This and the flag below start as a matching pair. Premultiplied blending adds the source
    // colour as it comes, so the colour must already be scaled by its alpha: (1, 0.5, 0) at alpha
    // 0.5 goes in as (0.5, 0.25, 0). Changing one without the other makes translucent particles
    // too bright or too dark.
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _premultiplyColors = true;
    GLProgramState* _glProgramState = nullptr;
    // A member and not a local, so it outlives the draw call; a command queued by address has to
    // stay valid until the renderer has run it.
    QuadCommand _quadCommand;
};

}  // namespace engine
