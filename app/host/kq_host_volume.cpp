/*
 * Switches the engine's volume between silence and the player's settings. restore reads the mute
 * flags and music id afresh, so a mute chosen during the silence is respected.
 */
#include "app/host/kq_host_volume.h"

#include "engine/base/log.h"

#include "app/sound/kq_audio.h"
#include "engine/audio/audio_engine.h"

void KQHostVolume::restore() {
    int music = KQUtils::getBackgroundMusicId();
    if (!KQUtils::getIsBGMusicMute() && music != engine::AudioEngine::INVALID_AUDIO_ID)
        engine::AudioEngine::setVolume(music, KQUtils::getBackgroundMusicVolume(), true);
    if (!KQUtils::getIsEffectMute()) engine::AudioEngine::setAllVolume(1.0f, music);
}

void KQHostVolume::silence() { engine::AudioEngine::setAllVolume(0.0f, engine::AudioEngine::INVALID_AUDIO_ID); }
