/*
 * Puts a particle effect in the middle of a placeholder sprite and shows or hides both through the
 * sprite's visibility; playing does not restart the effect. Both play calls go through stopTipAni
 * first, so a delayed show still waiting cannot move the hint later. showAt places the sprite
 * before it makes it visible.
 */
#include "play/utils/tip_particles.h"

#include <string>

#include "engine/action/action.h"
#include "engine/base/log.h"
#include "engine/nodes/particle_system.h"
#include "play/utils/preset_actions.h"

using engine::Vec2;

TipParticles* TipParticles::create(const char* plist) {
    auto* tip = new TipParticles();
    if (!tip->initWithPlist(plist)) {
        delete tip;
        return nullptr;
    }
    tip->autorelease();
    return tip;
}

bool TipParticles::initWithPlist(const char* plist) {
    if (!initWithFile(kPlaceholderFile, true)) return false;
    const std::string file = plist ? plist : kDefaultParticles;
    _particle = engine::ParticleSystemQuad::create(file);
    if (!_particle) {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %s", "TipParticles::create", "cannot load",
                     file.c_str());
        return false;
    }
    const engine::Size size = getContentSize();
    // A child's position counts from its parent's lower left corner, so half the content size is
    // the middle.
    _particle->setPosition(Vec2(size.width / 2, size.height / 2));
    addChild(_particle);
    setVisible(false);
    return true;
}

void TipParticles::onEnter() { engine::Sprite::onEnter(); }

void TipParticles::showAt(const Vec2& world) {
    setPositionWorld(world);
    setVisible(true);
}

void TipParticles::playTipRapeat(const Vec2& world) {
    stopTipAni();
    showAt(world);
}

void TipParticles::playTipDelay(const Vec2& world, float delay) {
    stopTipAni();
    // The delayed call only shows: its own sequence is the one action there is to stop.
    runAction(presets::sequence({engine::DelayTime::create(delay), engine::CallFunc::create([this, world] {
                                     // The call holds its own copy of world, so the caller's point
                                     // need not outlast the delay.
                                     showAt(world);
                                 })}));
}

void TipParticles::stopTipAni() {
    setVisible(false);
    stopAllActions();
}
