// KQUtils' music and effect playback: one background music, the effect registry, the two
// mute switches and volume fades, over the engine's audio engine.
#include "app/sound/kq_audio.h"

#include <algorithm>
#include <cstdarg>
#include <memory>

#include "app/host/kq_utils_timer.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/sound_file_warning.h"
#include "engine/audio/sound_log.h"
#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"

using engine::AudioEngine;

namespace {

const char* const kMusicMuteKey = "isBGMusicMute";
const char* const kEffectMuteKey = "isEffectMute";

// One instance of this, reached through S(), is shared by all the functions here. A musicId other
// than INVALID_AUDIO_ID means a music was started and not yet stopped through stopBackgroundMusic.
struct AudioState {
    std::string musicFile;
    int musicId = AudioEngine::INVALID_AUDIO_ID;
    // Stays true while the music is paused; only stopBackgroundMusic clears it.
    bool musicPlaying = false;
    // The volume asked for, kept even while the music is muted so that unmuting can bring it back.
    float musicVolume = 1.0f;
    int musicMute = -1;  // -1 until read from the store
    int effectMute = -1;
    bool volume0ToMute = false;
    // Parallel lists: the effect at index i has the key i and the path i.
    std::vector<std::string> effectKeys;
    std::vector<std::string> effectPaths;
    // Raised before each use and never reset, so the first fade gets "_effectTimer1" and no two
    // fades share a scheduler key.
    int fadeCounter = 0;
};

AudioState& S() {
    static AudioState state;
    return state;
}

// The store is read only while cache is negative. A missing entry counts as 0, and a value other
// than 1 also reads as not muted, so cache ends up as exactly 0 or 1.
bool readMute(int& cache, const char* key) {
    if (cache < 0) cache = engine::UserDefault::getInstance()->getIntegerForKey(key, 0) == 1 ? 1 : 0;
    return cache == 1;
}

// Updates the cache together with the store, because readMute does not go back to the store once
// the cache is filled.
void storeMute(int& cache, const char* key, bool mute) {
    cache = mute ? 1 : 0;
    engine::UserDefault::getInstance()->setIntegerForKey(key, cache);
    engine::UserDefault::getInstance()->flush();
}

// The first test matters when there is no music: musicId is then INVALID_AUDIO_ID, and a fade on
// an effect that failed to start would otherwise be taken for a fade of the music.
bool isMusicId(int id) { return id != AudioEngine::INVALID_AUDIO_ID && id == S().musicId; }

// The music never takes the global factor, so muting effects never silences it; while the
// music itself is muted it stays at 0 and only its stored volume follows the fade.
void setFadeVolume(int id, float volume) {
    if (isMusicId(id)) {
        if (!KQUtils::getIsBGMusicMute()) AudioEngine::setVolume(id, volume, true);
    } else {
        AudioEngine::setVolume(id, volume, false);
    }
}

// The state of one running fade, owned by its scheduled callback. A negative start means that no
// step has run yet.
struct Fade {
    int id;
    float duration;
    float target;
    bool stop;
    std::function<void()> done;
    std::string key;
    float start = -1.0f;  // read from the sound on the first step
    float elapsed = 0.0f;
};

// The first step reads the start volume and leaves elapsed at 0, so the fade begins from the
// volume the sound has after the delay, not from the one it had when the fade was requested.
void stepFade(const std::shared_ptr<Fade>& fade, float dt) {
    if (fade->start < 0.0f) fade->start = AudioEngine::getVolume(fade->id);
    else fade->elapsed += dt;
    // Linear interpolation: from 1.0 to 0 over 2 s, the volume at 0.5 s is 1 + (0 - 1) * 0.5 / 2 =
    // 0.75. A duration of 0 fails this test on the first step, so the division is not reached and
    // the target is set at once.
    if (fade->elapsed < fade->duration) {
        setFadeVolume(fade->id, fade->start + (fade->target - fade->start) * fade->elapsed / fade->duration);
        return;
    }
    // The last step usually lands past the duration, so the target is set directly instead of
    // being interpolated.
    setFadeVolume(fade->id, fade->target);
    // Must come before the stop below, which resets musicId and would make isMusicId answer false.
    if (isMusicId(fade->id)) S().musicVolume = fade->target;
    // The music is stopped through stopBackgroundMusic so that its id, file name and playing flag
    // are reset too.
    if (fade->stop) {
        if (isMusicId(fade->id)) KQUtils::stopBackgroundMusic();
        else KQUtils::stopEffect(fade->id);
    }
    // Unscheduled before done runs, so the callback is already off the scheduler whatever done
    // starts or cancels.
    KQUtils::breakEffectVolumeFade(fade->key);
    if (fade->done) fade->done();
}

// The caller starts and ends args. The list must finish with a null pointer, since nothing else
// stops the loop; a null first adds nothing.
void collectPaths(std::vector<std::string>& out, const char* first, va_list args) {
    for (const char* p = first; p; p = va_arg(args, const char*)) out.emplace_back(p);
}

}  // namespace

// ---- Music ----

int KQUtils::playBackgroundMusic(const char* file, float volume) {
    AudioState& s = S();
    std::string name = file ? file : "";
    // A repeated request for the current music ends here: the new volume is not applied, and a
    // paused music stays paused.
    if (name == s.musicFile && s.musicId != AudioEngine::INVALID_AUDIO_ID && isEffectPlayingOrPaused(s.musicId))
        return s.musicId;
    s.musicFile = name;
    s.musicPlaying = true;
    s.musicVolume = volume;
    // Stopped before musicId is overwritten, because the old id is the only handle on that sound.
    if (s.musicId != AudioEngine::INVALID_AUDIO_ID) AudioEngine::stop(s.musicId);
    engine::SoundLogTag tag("", true);
    // Muted music is still started, at volume 0, so unmuting only has to raise the volume.
    s.musicId = AudioEngine::play2d(name, true, getIsBGMusicMute() ? 0.0f : volume, nullptr, true);
    return s.musicId;
}

// Forgetting the id and the name lets a later playBackgroundMusic with the same file start it
// afresh. The stored volume is left as it is.
void KQUtils::stopBackgroundMusic() {
    AudioState& s = S();
    if (s.musicId != AudioEngine::INVALID_AUDIO_ID) AudioEngine::stop(s.musicId);
    s.musicId = AudioEngine::INVALID_AUDIO_ID;
    s.musicPlaying = false;
    s.musicFile.clear();
}

void KQUtils::pauseBackgroundMusic() {
    if (S().musicId != AudioEngine::INVALID_AUDIO_ID) AudioEngine::pause(S().musicId);
}

void KQUtils::resumeBackgroundMusic() {
    if (S().musicId != AudioEngine::INVALID_AUDIO_ID) AudioEngine::resume(S().musicId);
}

// The volume is recorded even when muted or without music; setIsBGMusicMute applies it on
// unmuting.
void KQUtils::setBackgroundMusicVolume(float volume) {
    AudioState& s = S();
    s.musicVolume = volume;
    if (!getIsBGMusicMute() && s.musicId != AudioEngine::INVALID_AUDIO_ID) AudioEngine::setVolume(s.musicId, volume, true);
}

float KQUtils::getBackgroundMusicVolume() { return S().musicVolume; }

int KQUtils::getBackgroundMusicId() { return S().musicId; }

bool KQUtils::getIsBGMusicMute() { return readMute(S().musicMute, kMusicMuteKey); }

void KQUtils::setIsBGMusicMute(bool mute) {
    if (mute == getIsBGMusicMute()) return;
    AudioState& s = S();
    storeMute(s.musicMute, kMusicMuteKey, mute);
    // A paused music passes this test too, so it has the right volume when it is resumed.
    if (s.musicPlaying && s.musicId != AudioEngine::INVALID_AUDIO_ID)
        AudioEngine::setVolume(s.musicId, mute ? 0.0f : s.musicVolume, true);
}

void KQUtils::setVolume0ToMute(bool enabled) { S().volume0ToMute = enabled; }

// ---- Effects registry ----

void KQUtils::addEffect(const char* key, const char* path) {
    // A null key, a null path and a missing file all end here, before either list is touched.
    if (!key || !path || !engine::FileUtils::getInstance()->isFileExist(path)) {
        const std::string name = path ? path : "";
        if (!engine::warnSoundFileOnce(name, "KQUtils", "WARNING addEffect: Not found sound file: " + name))
            engine::logf(engine::LogLevel::Debug, "KQUtils", "WARNING addEffect: Not found sound file: %s", name.c_str());
        return;
    }
    // Both lists grow together to keep their indices matched. Duplicates are not checked: a key
    // added twice has two entries, and lookups by key find the first.
    S().effectKeys.emplace_back(key);
    S().effectPaths.emplace_back(path);
    AudioEngine::preload(path);
}

// A null path is passed on as it is, and the two-argument form refuses it.
void KQUtils::addEffect(const char* path) {
    std::string key = getEffectKeyByFileName(path ? path : "");
    addEffect(key.c_str(), path);
}

// Compares keys, not paths: after "a/hit.mp3", a call with "b/hit.mp3" registers nothing, as both
// have the key "hit".
void KQUtils::addEffectOnce(const char* path) {
    std::string key = getEffectKeyByFileName(path ? path : "");
    if (getEffectIndexByKey(key.c_str()) < 0) addEffect(key.c_str(), path);
}

// "sound/hit.mp3" gives "hit". A dot counts only after the last slash, so "a.b/hit" also gives
// "hit" rather than a negative length.
std::string KQUtils::getEffectKeyByFileName(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    size_t end = dot == std::string::npos || dot < start ? path.size() : dot;
    return path.substr(start, end - start);
}

// The index holds only until the next clearAllEffectExcept, which moves the kept entries down.
int KQUtils::getEffectIndexByKey(const char* key) {
    if (!key) return -1;
    const std::vector<std::string>& keys = S().effectKeys;
    auto it = std::find(keys.begin(), keys.end(), key);
    return it == keys.end() ? -1 : static_cast<int>(it - keys.begin());
}

std::string KQUtils::getEffectFileNameByKey(const char* key) {
    int index = getEffectIndexByKey(key);
    return index < 0 ? std::string() : S().effectPaths[static_cast<size_t>(index)];
}

// Only the cached audio is released; the registration stays, so the key can still be looked up.
void KQUtils::releaseEffect(const char* path) {
    if (path) AudioEngine::uncache(path);
}

void KQUtils::releaseEffectByKey(const char* key) {
    int index = getEffectIndexByKey(key);
    if (index >= 0) AudioEngine::uncache(S().effectPaths[static_cast<size_t>(index)]);
}

void KQUtils::clearAllEffectExcept(const std::vector<std::string>& paths) {
    AudioState& s = S();
    // Key and path leave together, index by index, so the two lists never fall out of step
    // (a key given to addEffect by hand need not be the path's file name).
    size_t kept = 0;
    // Compacts both lists in place. With paths A, B, C, D and a keep list of A and C, A stays at
    // 0, B is uncached, C moves to 1, D is uncached, and both lists shrink to 2.
    for (size_t i = 0; i < s.effectPaths.size(); ++i) {
        if (std::find(paths.begin(), paths.end(), s.effectPaths[i]) != paths.end()) {
            // Skips moving an entry onto itself, which could leave the string empty.
            if (kept != i) {
                s.effectKeys[kept] = std::move(s.effectKeys[i]);
                s.effectPaths[kept] = std::move(s.effectPaths[i]);
            }
            ++kept;
        } else {
            AudioEngine::uncache(s.effectPaths[i]);
        }
    }
    s.effectKeys.resize(kept);
    s.effectPaths.resize(kept);
}

void KQUtils::clearAllEffectExcept(const char* path, ...) {
    std::vector<std::string> paths;
    va_list args;
    va_start(args, path);
    collectPaths(paths, path, args);
    va_end(args);
    clearAllEffectExcept(paths);
}

void KQUtils::clearEffect() { clearAllEffectExcept(std::vector<std::string>()); }

void KQUtils::clearAllEffect() { clearAllEffectExcept(std::vector<std::string>()); }

// ---- Playing effects ----

int KQUtils::playEffect(const char* key, bool loop, float volume) {
    return playEffectByIndex(getEffectIndexByKey(key), loop, volume);
}

int KQUtils::playEffectByIndex(int index, bool loop, float volume) {
    // Set before the start, so the new sound begins under the zero factor.
    if (getIsEffectMute()) AudioEngine::setAllVolumeValue(0.0f);
    return playEffectForceByIndex(index, loop, volume);
}

int KQUtils::playEffectForce(const char* key, bool loop, float volume) {
    return playEffectForceByIndex(getEffectIndexByKey(key), loop, volume);
}

int KQUtils::playEffectForceByIndex(int index, bool loop, float volume) {
    const std::vector<std::string>& paths = S().effectPaths;
    // Also catches the -1 that getEffectIndexByKey gives for an unregistered key, so the callers
    // pass it on unchecked.
    if (index < 0 || static_cast<size_t>(index) >= paths.size()) return AudioEngine::INVALID_AUDIO_ID;
    engine::SoundLogTag tag(S().effectKeys[static_cast<size_t>(index)]);
    return AudioEngine::play2d(paths[static_cast<size_t>(index)], loop, volume);
}

void KQUtils::stopEffect(int id) { AudioEngine::stop(id); }

void KQUtils::pauseEffect(int id) { AudioEngine::pause(id); }

void KQUtils::resumeEffect(int id) { AudioEngine::resume(id); }

void KQUtils::stopAllEffect() { AudioEngine::stopAllExcept(S().musicId); }

void KQUtils::pauseAllEffect() { AudioEngine::pauseAllExcept(S().musicId); }

void KQUtils::resumeAllEffect() { AudioEngine::resumeAllExcept(S().musicId); }

void KQUtils::stopAllEffectExcept(const std::vector<int>& ids) {
    std::vector<int> keep = ids;
    // The music is added to a copy of the list, so callers need not name it to spare it.
    if (S().musicId != AudioEngine::INVALID_AUDIO_ID) keep.push_back(S().musicId);
    AudioEngine::stopAllExcept(keep);
}

void KQUtils::stopAllEffectExcept(int id, ...) {
    std::vector<int> ids;
    va_list args;
    va_start(args, id);
    // Ends at 0 and not at -1, so the id of an effect that failed to start may stand in the list
    // without cutting it short.
    for (int i = id; i != 0; i = va_arg(args, int)) ids.push_back(i);
    va_end(args);
    stopAllEffectExcept(ids);
}

// A sound still initializing counts as playing, so the answer is already true right after a start.
bool KQUtils::isEffectPlaying(int id) {
    AudioEngine::AudioState state = AudioEngine::getState(id);
    return state == AudioEngine::AudioState::INITIALIZING || state == AudioEngine::AudioState::PLAYING;
}

bool KQUtils::isEffectPaused(int id) { return AudioEngine::getState(id) == AudioEngine::AudioState::PAUSED; }

bool KQUtils::isEffectPlayingOrPaused(int id) { return AudioEngine::getState(id) != AudioEngine::AudioState::ERROR; }

void KQUtils::pauseSound3x() { AudioEngine::pauseAll(); }

void KQUtils::resumeSound() { AudioEngine::resumeAll(); }

// ---- Effects mute ----

bool KQUtils::getIsEffectMute() { return readMute(S().effectMute, kEffectMuteKey); }

void KQUtils::setIsEffectMute(bool mute) {
    if (mute == getIsEffectMute()) return;
    storeMute(S().effectMute, kEffectMuteKey, mute);
    // The music id is passed as the exception, so this switch leaves the music's volume alone.
    AudioEngine::setAllVolume(mute ? 0.0f : 1.0f, S().musicId);
}

// ---- Fades ----

std::string KQUtils::setEffectVolumeFadeTo(int id, float duration, float target, float delay, bool stop,
                                           const std::function<void()>& done) {
    // Fades are told apart by key, not by sound: a second fade on the same id does not cancel the
    // first, and both would set its volume until one is broken.
    AudioState& s = S();
    auto fade = std::make_shared<Fade>();
    fade->id = id;
    fade->duration = duration;
    fade->target = target;
    fade->stop = stop;
    fade->done = done;
    fade->key = "_effectTimer" + std::to_string(++s.fadeCounter);
    // The step keeps its own reference: unscheduling itself may destroy the callback.
    engine::Director::getInstance()->getScheduler()->schedule(
        [fade](float dt) {
            std::shared_ptr<Fade> self = fade;
            stepFade(self, dt);
        },
        KQUtilsTimer::getInstance(), 0.0f, engine::Scheduler::REPEAT_FOREVER, delay, false, fade->key);
    return fade->key;
}

// Also works on the music id, in which case the end goes through stopBackgroundMusic.
std::string KQUtils::stopEffectFadeOut(int id, float duration, float delay, const std::function<void()>& done) {
    return setEffectVolumeFadeTo(id, duration, 0.0f, delay, true, done);
}

// Neither the stop nor done of the broken fade runs.
void KQUtils::breakEffectVolumeFade(const std::string& key) {
    engine::Director::getInstance()->getScheduler()->unschedule(key, KQUtilsTimer::getInstance());
}
