#pragma once
// ParticleSystemQuadEx: a particle system that can play the effect sound named after its
// file ("particles/star.plist" plays the sound key "Effect:star" when the sound table has
// it). Main thread only.
#include <string>

#include "engine/nodes/particle_system.h"

class ParticleSystemQuadEx : public engine::ParticleSystemQuad {
public:
    ~ParticleSystemQuadEx() override;

    // Auto-released; null when the property list cannot be loaded. withSound plays its
    // effect sound at once.
    static ParticleSystemQuadEx* create(const std::string& plistFile, bool withSound);
    // The effect sound of a particle file: the sound id, or -1 when the file has no key
    // ("star.plist": no folder) or the sound table has none.
    static int playSoundEffect(const std::string& plistFile);
    // "Effect:" and the file's name between its last "/" and its last "."; "" when the
    // path has no "/" or the name no ".".
    static std::string soundKeyForFile(const std::string& plistFile);
};
