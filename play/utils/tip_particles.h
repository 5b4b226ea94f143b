#pragma once
// TipParticles: an invisible sprite carrying a particle effect, shown at a world position as
// a tap hint. Main thread only.
#include "engine/base/ref.h"
#include "engine/math/vec.h"
#include "engine/nodes/particle_system.h"
#include "toolkit/sprites/kq_sprite.h"

class TipParticles : public KQSprite {
public:
    static constexpr const char* kDefaultParticles = "particles/taphint.plist";

    // Hidden until played; null plist is the default effect. Null (with a log line) when
    // the effect does not load.
    static TipParticles* create(const char* plist);

    // The engine sprite's own entry step only: the hint takes no touches.
    void onEnter() override;

    // Shows the hint at the world position at once, stopping what was scheduled.
    void playTipRapeat(const engine::Vec2& world);
    // Hides the hint at once and shows it at the world position after delay seconds.
    void playTipDelay(const engine::Vec2& world, float delay);
    // Hides the hint and stops its actions.
    void stopTipAni();
    engine::ParticleSystemQuad* getParticle() const { return _particle.get(); }

protected:
    TipParticles() = default;
    bool initWithPlist(const char* plist);

private:
    void showAt(const engine::Vec2& world);

    engine::RefPtr<engine::ParticleSystemQuad> _particle;
};
