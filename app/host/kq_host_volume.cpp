#include "app/host/kq_host_volume.h"

#include "engine/base/log.h"

// The audio engine and KQUtils' music part arrive together with the audio folder; until
// that folder is in the tree the host's volume answers are only logged.
#if __has_include("engine/audio/audio_engine.h") && __has_include("app/sound/kq_audio.h")
#include "app/sound/kq_audio.h"
#include "engine/audio/audio_engine.h"

void KQHostVolume::restore() {
    int music = KQUtils::getBackgroundMusicId();
    if (!KQUtils::getIsBGMusicMute() && music != engine::AudioEngine::INVALID_AUDIO_ID)
        engine::AudioEngine::setVolume(music, KQUtils::getBackgroundMusicVolume(), true);
    if (!KQUtils::getIsEffectMute()) engine::AudioEngine::setAllVolume(1.0f, music);
}

void KQHostVolume::silence() { engine::AudioEngine::setAllVolume(0.0f, engine::AudioEngine::INVALID_AUDIO_ID); }

#else

void KQHostVolume::restore() { engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: no audio engine", __func__); }

void KQHostVolume::silence() { engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: no audio engine", __func__); }

#endif
