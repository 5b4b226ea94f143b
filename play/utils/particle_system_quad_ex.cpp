/*
 * Loads a particle system and, on request, plays the sound whose key comes from the file name.
 * create turns to the sound only after the load succeeds, and a missing sound leaves the particle
 * system unaffected.
 */
#include "play/utils/particle_system_quad_ex.h"

#include "app/common/common.h"
#include "app/config/config_data_template.h"
#include "app/sound/sound_template.h"

ParticleSystemQuadEx::~ParticleSystemQuadEx() = default;

ParticleSystemQuadEx* ParticleSystemQuadEx::create(const std::string& plistFile, bool withSound) {
    auto* system = new ParticleSystemQuadEx();
    if (!system->initWithFile(plistFile)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    if (withSound) playSoundEffect(plistFile);
    return system;
}

std::string ParticleSystemQuadEx::soundKeyForFile(const std::string& plistFile) {
    const size_t slash = plistFile.rfind('/');
    if (slash == std::string::npos) return std::string();
    // Cutting the folder off first keeps a dot in a folder name out of the search:
    // "fx.v2/star.big.plist" gives "star.big.plist" and then "Effect:star.big".
    const std::string name = plistFile.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return std::string();
    return "Effect:" + name.substr(0, dot);
}

int ParticleSystemQuadEx::playSoundEffect(const std::string& plistFile) {
    const std::string key = soundKeyForFile(plistFile);
    if (key.empty() || !hasSoundKey(key)) return -1;
    const SoundTemplate* row = ConfigDataTemplate<SoundTemplate>::Tem(key);
    if (!row) return -1;
    return Common::sound.play(key, row->duration, row->delay, row->loop, row, row->volume);
}
