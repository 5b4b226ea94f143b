/*
 * Simulates sound playback by bookkeeping against the engine clock. Apart from end(), the calls
 * that read or change a playing sound start with sync(), which advances positions and removes
 * sounds that have ended, so they work on current state. Finish callbacks are queued there and run
 * later from update(), which the first successful play2d registers with the director's scheduler.
 * Everything shares one EngineState without a lock, so calls have to come from one thread.
 */
#include "engine/audio/audio_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>

#include "engine/audio/audio_file.h"
#include "engine/audio/sound_file_warning.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"

namespace engine {
namespace {

// A sound exists only while it plays or is paused. Once it ends or is stopped, its entry is erased
// and its id counts as unknown.
struct Sound {
    std::string file;
    bool loop = false;
    float volume = 1.0f;     // own volume, before the factor
    float effective = 1.0f;  // what it plays at
    // Whole microseconds, like the clock, so a sound ends exactly when the clock says.
    int64_t duration = 0;
    int64_t position = 0;
    AudioEngine::AudioState state = AudioEngine::AudioState::PLAYING;
    AudioEngine::FinishCallback finish;
};

// Carries its own id and file name because the Sound is already erased when the callback runs.
struct PendingFinish {
    AudioEngine::FinishCallback callback;
    int id;
    std::string file;
};

struct EngineState {
    std::map<int, Sound> sounds;  // by id, so "all" walks in play order
    int nextId = 1;
    float factor = 1.0f;
    // Clock time up to which positions are correct. One value serves all sounds, so sync() has to
    // run before a sound is added or its state changes.
    int64_t syncedMicros = 0;
    std::unordered_map<std::string, double> cache;      // full path -> seconds, negative: unknown
    std::unordered_map<std::string, double> overrides;  // name or full path -> seconds
    double defaultDuration = 1.0;
    std::vector<PendingFinish> finished;
    bool scheduled = false;
};

// Built on first use and alive until the program exits, so its address can also serve as the
// scheduler's key.
EngineState& S() {
    static EngineState state;
    return state;
}

int64_t toMicros(double seconds) { return static_cast<int64_t>(std::llround(seconds * 1e6)); }
double toSeconds(int64_t micros) { return static_cast<double>(micros) / 1e6; }

float clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;  // NaN too
    return v > 1.0f ? 1.0f : v;
}

// The pointer stays valid while other sounds are added, but not after this one is erased, and
// sync() can erase it. Call sync() first, then find().
Sound* find(int id) {
    auto it = S().sounds.find(id);
    return it == S().sounds.end() ? nullptr : &it->second;
}

// Moves every playing sound forward by the clock time since the last call and ends the
// non-looping ones that reached their length.
void sync() {
    EngineState& s = S();
    int64_t now = Clock::microsecond();
    int64_t delta = now - s.syncedMicros;
    s.syncedMicros = now;
    if (delta <= 0) return;  // a clock reset in tests moves the base, never the sounds
    for (auto it = s.sounds.begin(); it != s.sounds.end();) {
        Sound& sound = it->second;
        if (sound.state == AudioEngine::AudioState::PLAYING) {
            sound.position += delta;
            if (sound.position >= sound.duration) {
                // The remainder handles several loops in one step: with a length of 2 s, a
                // position of 1.5 s and a step of 5 s, 6.5 s becomes 0.5 s. A zero length would
                // mean dividing by zero, so such a sound ends even when it loops.
                if (sound.loop && sound.duration > 0) {
                    sound.position %= sound.duration;
                } else {
                    // The callback is moved out before the erase destroys the sound. It isn't
                    // called here, since it could change the map during this walk.
                    if (sound.finish) s.finished.push_back({std::move(sound.finish), it->first, sound.file});
                    it = s.sounds.erase(it);
                    continue;
                }
            }
        }
        ++it;
    }
}

// Looks for an override by name, then by full path, then in the cache, and reads the file only if
// all three fail.
double durationOf(const std::string& file, const std::string& fullPath) {
    EngineState& s = S();
    auto o = s.overrides.find(file);
    if (o == s.overrides.end()) o = s.overrides.find(fullPath);
    if (o != s.overrides.end()) return o->second;
    auto c = s.cache.find(fullPath);
    // An unknown length is cached as negative rather than as the default, so a later
    // setDefaultDuration still applies to the next play, without reading the file again.
    if (c != s.cache.end()) return c->second >= 0 ? c->second : s.defaultDuration;
    Data data = FileUtils::getInstance()->getDataFromFile(fullPath);
    AudioFileInfo info = readAudioInfo(data.getBytes(), data.getSize());
    s.cache[fullPath] = info.duration;  // negative: the content tells no length
    if (info.duration >= 0) return info.duration;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", s.defaultDuration);
    warnSoundFileOnce(file, "engine",
                      "AudioEngine: sound file " + fullPath +
                          (data.isNull() ? " is empty or cannot be read" : " is not WAV or Ogg Vorbis, or is damaged") +
                          "; it plays for the default " + seconds + " s");
    return s.defaultDuration;
}

std::string resolve(const std::string& file, const char* caller) {
    if (file.empty()) return std::string();
    std::string full = FileUtils::getInstance()->fullPathForFilename(file);
    // If the once-only warning reports false, the miss is logged at debug level instead, so
    // repeated misses still leave a trace.
    if (full.empty() &&
        !warnSoundFileOnce(file, "engine", std::string("AudioEngine::") + caller + ": sound file not found: " + file))
        logf(LogLevel::Debug, "engine", "AudioEngine::%s: sound file not found: %s", caller, file.c_str());
    return full;
}

// Erases without queuing anything, which is why a stopped sound doesn't run its finish callback.
void stopWhere(const std::function<bool(int)>& shouldStop) {
    auto& sounds = S().sounds;
    for (auto it = sounds.begin(); it != sounds.end();) {
        if (shouldStop(it->first)) it = sounds.erase(it);
        else ++it;
    }
}

// Finish callbacks are delivered by a per-frame update on the director's scheduler, set
// up by the first play.
void scheduleUpdate() {
    EngineState& s = S();
    if (s.scheduled) return;
    s.scheduled = true;
    Director::getInstance()->getScheduler()->scheduleUpdate(&s, 0, false, [](float dt) { AudioEngine::update(dt); });
}

}  // namespace

bool AudioEngine::lazyInit() { return true; }

// Leaves nextId alone, so an id from before can't refer to a later sound. Duration overrides, the
// default duration and the scheduler registration also stay. The clock base is moved to now.
void AudioEngine::end() {
    EngineState& s = S();
    s.sounds.clear();
    s.cache.clear();
    s.finished.clear();
    resetSoundFileWarnings();
    s.factor = 1.0f;
    s.syncedMicros = Clock::microsecond();
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* /*profile*/,
                        bool raw) {
    // Brings the clock base up to date before the new sound exists; otherwise the next sync()
    // would also add the time from before it started.
    sync();
    std::string full = resolve(filePath, __func__);
    if (full.empty()) return INVALID_AUDIO_ID;
    EngineState& s = S();
    Sound sound;
    sound.file = filePath;
    sound.loop = loop;
    sound.volume = clamp01(volume);
    // With a factor of 0.5, a volume of 0.8 plays at 0.4, or at 0.8 when raw. The own volume stays
    // 0.8 either way, so the factor can be applied again later.
    sound.effective = raw ? sound.volume : sound.volume * s.factor;
    sound.duration = toMicros(durationOf(filePath, full));
    int id = s.nextId++;
    recordSoundStart(id, filePath, loop, sound.volume);
    s.sounds.emplace(id, std::move(sound));
    scheduleUpdate();
    return id;
}

void AudioEngine::setLoop(int audioId, bool loop) {
    sync();
    if (Sound* sound = find(audioId)) sound->loop = loop;
}

bool AudioEngine::isLoop(int audioId) {
    sync();
    Sound* sound = find(audioId);
    return sound && sound->loop;
}

void AudioEngine::setVolume(int audioId, float volume, bool raw) {
    sync();
    if (Sound* sound = find(audioId)) {
        sound->volume = clamp01(volume);
        sound->effective = raw ? sound->volume : sound->volume * S().factor;
    }
}

float AudioEngine::getVolume(int audioId) {
    sync();
    Sound* sound = find(audioId);
    return sound ? sound->volume : 1.0f;
}

float AudioEngine::getEffectiveVolume(int audioId) {
    sync();
    Sound* sound = find(audioId);
    return sound ? sound->effective : 0.0f;
}

void AudioEngine::pause(int audioId) {
    // Credits the time played so far before the state changes. In resume() the same call keeps the
    // paused time from being counted.
    sync();
    Sound* sound = find(audioId);
    if (sound && sound->state == AudioState::PLAYING) sound->state = AudioState::PAUSED;
}

// Ids start at 1, so -1 excludes no sound.
void AudioEngine::pauseAll() { pauseAllExcept(INVALID_AUDIO_ID); }

void AudioEngine::resume(int audioId) {
    sync();
    Sound* sound = find(audioId);
    if (sound && sound->state == AudioState::PAUSED) sound->state = AudioState::PLAYING;
}

void AudioEngine::resumeAll() { resumeAllExcept(INVALID_AUDIO_ID); }

void AudioEngine::stop(int audioId) {
    sync();
    S().sounds.erase(audioId);
}

void AudioEngine::stopAll() {
    sync();
    S().sounds.clear();
}

bool AudioEngine::setCurrentTime(int audioId, float seconds) {
    sync();
    Sound* sound = find(audioId);
    // The negated comparison also rejects NaN. A time equal to the length is accepted; a playing
    // sound that doesn't loop then ends as soon as the clock moves on.
    if (!sound || !(seconds >= 0.0f) || toMicros(seconds) > sound->duration) return false;
    sound->position = toMicros(seconds);
    return true;
}

float AudioEngine::getCurrentTime(int audioId) {
    sync();
    Sound* sound = find(audioId);
    return sound ? static_cast<float>(toSeconds(sound->position)) : 0.0f;
}

float AudioEngine::getDuration(int audioId) {
    sync();
    Sound* sound = find(audioId);
    return sound ? static_cast<float>(toSeconds(sound->duration)) : TIME_UNKNOWN;
}

AudioEngine::AudioState AudioEngine::getState(int audioId) {
    sync();
    Sound* sound = find(audioId);
    return sound ? sound->state : AudioState::ERROR;
}

int AudioEngine::getPlayingAudioCount() {
    sync();
    // Paused sounds are counted too, since they stay in the map.
    return static_cast<int>(S().sounds.size());
}

void AudioEngine::setFinishCallback(int audioId, const FinishCallback& callback) {
    sync();
    // Replaces an earlier callback. If the sound has already ended, even during the sync() above,
    // the callback is dropped.
    if (Sound* sound = find(audioId)) sound->finish = callback;
}

void AudioEngine::preload(const std::string& filePath, const std::function<void(bool)>& callback) {
    std::string full = resolve(filePath, __func__);
    if (!full.empty()) durationOf(filePath, full);
    // Success means the file was found, not that its length could be read.
    if (callback) callback(!full.empty());
}

void AudioEngine::uncache(const std::string& filePath) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(filePath);
    // The cache is keyed by full path; the given name is tried when it can't be resolved.
    S().cache.erase(full.empty() ? filePath : full);
}

void AudioEngine::uncacheAll() { S().cache.clear(); }

void AudioEngine::setAllVolume(float v, int exceptId) {
    sync();
    EngineState& s = S();
    s.factor = clamp01(v);
    // Sounds started as raw are rescaled as well, because the flag isn't stored. The excepted
    // sound keeps its current level.
    for (auto& [id, sound] : s.sounds)
        if (id != exceptId) sound.effective = sound.volume * s.factor;
}

void AudioEngine::setAllVolumeValue(float v) { S().factor = clamp01(v); }

float AudioEngine::getAllVolume() { return S().factor; }

void AudioEngine::pauseAllExcept(int audioId) {
    sync();
    for (auto& [id, sound] : S().sounds)
        if (id != audioId && sound.state == AudioState::PLAYING) sound.state = AudioState::PAUSED;
}

void AudioEngine::resumeAllExcept(int audioId) {
    sync();
    for (auto& [id, sound] : S().sounds)
        if (id != audioId && sound.state == AudioState::PAUSED) sound.state = AudioState::PLAYING;
}

void AudioEngine::stopAllExcept(const std::vector<int>& audioIds) {
    sync();
    stopWhere([&](int id) { return std::find(audioIds.begin(), audioIds.end(), id) == audioIds.end(); });
}

void AudioEngine::stopAllExcept(int audioId) {
    if (audioId == INVALID_AUDIO_ID) stopAll();
    else stopAllExcept(std::vector<int>{audioId});
}

// Negative values and NaN become 0. A sound of zero length ends at the first clock advance after
// it starts.
void AudioEngine::setDefaultDuration(float seconds) { S().defaultDuration = seconds > 0 ? seconds : 0.0; }

float AudioEngine::getDefaultDuration() { return static_cast<float>(S().defaultDuration); }

void AudioEngine::setDurationForFile(const std::string& filePath, float seconds) {
    // Read only when a sound starts, so sounds already playing keep their length.
    S().overrides[filePath] = seconds > 0 ? seconds : 0.0;
}

void AudioEngine::update(float /*dt*/) {
    sync();
    std::vector<PendingFinish> done;
    // The queue is swapped out before any callback runs, because a callback may call back into the
    // engine and add to it. Anything queued meanwhile waits for the next update.
    done.swap(S().finished);
    for (PendingFinish& f : done) f.callback(f.id, f.file);
}

}  // namespace engine
