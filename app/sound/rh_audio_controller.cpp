/*
 * Turns a sound key into running sound: play finds the key's table row, checks its blockers,
 * registers its files with KQUtils, picks one and starts it or leaves the start to the tick. The
 * ConParam records in _params are the shared state: play fills them, tick moves them from delayed
 * to timed or done, and stop, pause, resume and the fades find the sound id there. The first play
 * schedules the tick. KQUtils does the actual playback, with the file's bare name as the effect
 * key.
 */
#include "app/sound/rh_audio_controller.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

#include "app/config/config_data_template.h"
#include "app/sound/kq_audio.h"
#include "app/sound/sound_template.h"
#include "engine/audio/sound_log.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"
#include "toolkit/utils/kq_utils.h"

namespace {

const char* const kTickKey = "RHAudioController.tick";
const float kTickInterval = 0.1f;
// Tick times are sums of 0.1 s in floats; the drift must not move a start or stop by a tick.
const float kTickSlack = 1e-4f;

// Set by an exit handler registered when the first tick is scheduled, so it runs before the
// static controller's destructor and after whatever the scheduler's owner tears down at
// exit; past it, no frame runs again and the scheduler is left alone.
bool g_processExiting = false;
void markProcessExiting() { g_processExiting = true; }

// Calls T::InitData before each lookup so that the table is filled before it is searched. An
// unknown key gives null.
template <class T>
const T* findRow(const std::string& key) {
    T::InitData();
    auto& rows = ConfigDataTemplate<T>::mapdata;
    auto it = rows.find(key);
    return it == rows.end() ? nullptr : &*it->second;
}

}  // namespace

template <class T>
RHAudioControllerT<T>::RHAudioControllerT() = default;

template <class T>
RHAudioControllerT<T>::~RHAudioControllerT() {
    // The scheduled tick captures this, so it must not outlive the controller.
    if (_tickScheduled && !g_processExiting) engine::Director::getInstance()->getScheduler()->unschedule(kTickKey, this);
    // The controller owns its records; the map holds plain pointers.
    for (auto& entry : _params) delete entry.second;
    _params.clear();
    _fileUseCount.clear();
    _lastFileIndex.clear();
}

template <class T>
int RHAudioControllerT<T>::play(const std::string& key) {
    const T* row = findRow<T>(key);
    if (!row) return -1;
    return play(key, row->duration, row->delay, row->loop, row, row->volume);
}

// The blockers are checked before the key's record or file order is touched, so a blocked play
// leaves the key's earlier sound and state as they were.
template <class T>
int RHAudioControllerT<T>::play(const std::string& key, float duration, float delay, bool loop, const T* row,
                                float volume) {
    if (!_tickScheduled) {
        KQUtils::randomize();
        engine::Director::getInstance()->getScheduler()->schedule([this](float dt) { tick(dt); }, this, kTickInterval,
                                                                 false, kTickKey);
        // A local static, so the handler is registered once even if several controllers are made.
        static const bool exitHandler = std::atexit(markProcessExiting) == 0;
        (void)exitHandler;
        _tickScheduled = true;
    }
    if (!row) {
        row = findRow<T>(key);
        if (!row) return -1;
    }
    if (!row->blockers.empty()) {
        std::vector<std::string> blockers;
        split(row->blockers, ",", blockers);
        for (const std::string& blocker : blockers) {
            auto it = _params.find(blocker);
            if (it == _params.end()) continue;  // never played since the last clear (or no row at all)
            const ConParam* other = it->second;
            // A timed blocker holds the key back until its duration runs out, even while paused.
            // In the other states only its last sound id counts, so a blocker still waiting for
            // its delay does not block by itself.
            if (other->state == ConParam::kTimed || KQUtils::isEffectPlayingOrPaused(other->soundId)) return -1;
        }
    }
    // Must run before getFreeConParam below: preloadOne takes an existing record as a sign that
    // the files are registered, and playEffect finds only registered ones.
    preloadOne(key);
    std::string path = getSoundFilePath(key, row);
    ConParam* param = getFreeConParam(key);
    // A delay wins over a duration: delay 0.5 and duration 2 give kDelayed, and the tick later
    // makes it kTimed. Delay 0 and duration 2 give kTimed at once, and with both 0 the state is
    // kCreated until the start below.
    param->state = delay > 0 ? ConParam::kDelayed : duration > 0 ? ConParam::kTimed : ConParam::kCreated;
    // The file is fixed now, even for a delayed play; the tick only uses this key.
    param->effectKey = KQUtils::getEffectKeyByFileName(path);
    param->remainingDuration = duration;
    param->remainingDelay = delay;
    param->paused = false;
    param->loop = loop;
    param->volume = volume;
    engine::SoundLogTag tag(key);
    // An untimed sound goes straight to kDone, which means that the tick has nothing left to do,
    // not that the sound is silent.
    if (param->state == ConParam::kCreated) {
        param->soundId = KQUtils::playEffect(param->effectKey.c_str(), loop, volume);
        param->state = ConParam::kDone;
    } else if (param->state == ConParam::kTimed) {
        param->soundId = KQUtils::playEffect(param->effectKey.c_str(), loop, volume);
    }
    return param->soundId;
}

template <class T>
void RHAudioControllerT<T>::stop(const std::string& key) {
    auto it = _params.find(key);
    if (it == _params.end()) return;
    it->second->paused = false;
    // Also cancels a delayed start, since the tick skips kDone.
    it->second->state = ConParam::kDone;
    KQUtils::stopEffect(it->second->soundId);
}

template <class T>
bool RHAudioControllerT<T>::isPlaying(const std::string& key) {
    auto it = _params.find(key);
    if (it == _params.end()) return false;
    const ConParam* param = it->second;
    // A timed key counts as playing until its duration runs out, whatever the audio engine says of
    // its sound.
    if (param->state == ConParam::kTimed) return !param->paused;
    return KQUtils::isEffectPlaying(param->soundId);
}

template <class T>
void RHAudioControllerT<T>::pause(const std::string& key) {
    auto it = _params.find(key);
    if (it == _params.end()) return;
    it->second->paused = true;
    // For a delayed key the flag alone is enough: the tick skips it, so the remaining delay is
    // frozen.
    if (it->second->state == ConParam::kTimed || it->second->state == ConParam::kDone)
        KQUtils::pauseEffect(it->second->soundId);
}

template <class T>
void RHAudioControllerT<T>::resume(const std::string& key) {
    auto it = _params.find(key);
    if (it == _params.end()) return;
    it->second->paused = false;
    if (it->second->state == ConParam::kTimed || it->second->state == ConParam::kDone)
        KQUtils::resumeEffect(it->second->soundId);
}

template <class T>
bool RHAudioControllerT<T>::isPaused(const std::string& key) {
    auto it = _params.find(key);
    return it != _params.end() && it->second->paused;
}

template <class T>
void RHAudioControllerT<T>::stopAll() {
    // Without this the tick would still start the delayed keys after everything was stopped.
    for (auto& entry : _params) {
        entry.second->paused = false;
        entry.second->state = ConParam::kDone;
    }
    KQUtils::stopAllEffect();
}

template <class T>
void RHAudioControllerT<T>::playBackgroundMusic(const std::string& key, float volume) {
    const T* row = findRow<T>(key);
    if (!row) return;
    // -1 is exact in a float, so the comparison is reliable. No record is made for the music, and
    // each call moves an "Order" row on to its next file.
    if (volume == -1.0f) volume = row->volume;
    engine::SoundLogTag tag(key);
    KQUtils::playBackgroundMusic(getSoundFilePath(key, row).c_str(), volume);
}

template <class T>
std::string RHAudioControllerT<T>::getSoundFilePath(const std::string& key, const T* row) {
    if (!row) row = findRow<T>(key);
    if (!row) return std::string();
    std::vector<std::string> files;
    split(row->files, ":", files);
    const long n = static_cast<long>(files.size());
    // The row must give at least one file, since the draw is taken modulo n.
    const long r = lrand48() % n;  // drawn in every mode
    auto last = _lastFileIndex.find(key);
    // Three files play as 0, 1, 2, 0 and so on; a key without a stored index starts at 0.
    if (row->mode == "Order") {
        long next = last == _lastFileIndex.end() ? 0 : last->second + 1;
        if (next >= n) next = 0;
        _lastFileIndex[key] = static_cast<int>(next);
        return files[static_cast<size_t>(next)];
    }
    if (row->mode == "NoRepetitionRandom") {
        if (last == _lastFileIndex.end()) {
            _lastFileIndex[key] = static_cast<int>(r);
            return files[static_cast<size_t>(r)];
        }
        // With a single file the list of others would be empty, and the modulo below would divide
        // by zero.
        if (n < 2) return files[static_cast<size_t>(r)];
        // Draws evenly among the files other than the last: with n = 3 and last 1, the choice is
        // between 0 and 2.
        std::vector<long> others;
        for (long i = 0; i < n; ++i)
            if (i != last->second) others.push_back(i);
        long pick = others[static_cast<size_t>(lrand48() % static_cast<long>(others.size()))];
        last->second = static_cast<int>(pick);
        return files[static_cast<size_t>(pick)];
    }
    // Any other mode is a plain random draw, which may repeat the last file.
    return files[static_cast<size_t>(r)];
}

template <class T>
void RHAudioControllerT<T>::preloadOne(const std::string& key) {
    // The record doubles as the mark that the key was preloaded. It is made before the row is
    // looked up, so an unknown key gets one too.
    if (_params.count(key)) return;
    getFreeConParam(key);
    const T* row = findRow<T>(key);
    if (!row) return;
    std::vector<std::string> files;
    split(row->files, ":", files);
    for (const std::string& path : files) {
        // A file shared by two keys is registered once and ends with a count of 2.
        auto it = _fileUseCount.find(path);
        if (it == _fileUseCount.end()) {
            KQUtils::addEffect(path.c_str());
            it = _fileUseCount.emplace(path, 0).first;
        }
        ++it->second;
    }
}

template <class T>
void RHAudioControllerT<T>::clearAllExcept(const std::vector<std::string>& keys) {
    std::vector<std::string> paths;
    for (const std::string& key : keys)
        if (const T* row = findRow<T>(key)) split(row->files, ":", paths);
    for (auto it = _params.begin(); it != _params.end();) {
        if (std::find(keys.begin(), keys.end(), it->first) != keys.end()) {
            ++it;
        } else {
            // Pointers obtained from getFreeConParam or findConParam for a dropped key are invalid
            // from here on, and its pending delayed start is gone.
            delete it->second;
            it = _params.erase(it);
        }
    }
    KQUtils::clearAllEffectExcept(paths);
    _fileUseCount.clear();
    // Cleared for the kept keys as well, so their "Order" rows begin again at the first file.
    _lastFileIndex.clear();
}

template <class T>
void RHAudioControllerT<T>::clearAllExcept(const char* key, ...) {
    std::vector<std::string> keys;
    va_list args;
    va_start(args, key);
    for (const char* k = key; k; k = va_arg(args, const char*)) keys.emplace_back(k);
    va_end(args);
    clearAllExcept(keys);
}

template <class T>
void RHAudioControllerT<T>::setVolumeFadeTo(const std::string& key, float duration, float target, float delay,
                                            bool stopAtEnd, const std::function<void()>& done) {
    auto it = _params.find(key);
    // The sound is fixed here, at the call; a key without a record passes -1.
    int id = it == _params.end() ? -1 : it->second->soundId;
    // KQUtils is told not to stop the sound, so that the stop goes through stop(key) and the
    // record becomes kDone as well. The callback captures this, so the controller must outlive the
    // fade.
    KQUtils::setEffectVolumeFadeTo(id, duration, target, delay, false, [this, key, stopAtEnd, done] {
        if (stopAtEnd) stop(key);
        if (done) done();
    });
}

template <class T>
void RHAudioControllerT<T>::tick(float dt) {
    for (auto& entry : _params) {
        ConParam* param = entry.second;
        // Skipping a paused key freezes both its countdowns.
        if (param->paused || param->state == ConParam::kCreated || param->state == ConParam::kDone) continue;
        if (param->state == ConParam::kDelayed) {
            param->remainingDelay -= dt;
            // A delay of 0.3 may leave a tiny positive rest after three ticks of 0.1; without the
            // slack the start would slip to the fourth.
            if (param->remainingDelay <= kTickSlack) {
                engine::SoundLogTag tag(entry.first);
                param->soundId = KQUtils::playEffect(param->effectKey.c_str(), param->loop, param->volume);
                // The duration starts to count on the next tick, as the other branch is not run in
                // this one.
                param->state = param->remainingDuration <= 0 ? ConParam::kDone : ConParam::kTimed;
            }
        } else {
            param->remainingDuration -= dt;
            // Needs a rest clearly below zero: a duration of 0.3 is at about 0 after three ticks
            // of 0.1, so the stop comes on the fourth.
            if (param->remainingDuration < -kTickSlack) {
                KQUtils::stopEffect(param->soundId);
                param->state = ConParam::kDone;
            }
        }
    }
}

// Makes a default record when the key has none. The pointer stays valid until clearAllExcept drops
// the key or the controller is destroyed.
template <class T>
ConParam* RHAudioControllerT<T>::getFreeConParam(const std::string& key) {
    auto it = _params.find(key);
    if (it != _params.end()) return it->second;
    return _params.emplace(key, new ConParam()).first->second;
}

template <class T>
void RHAudioControllerT<T>::split(const std::string& text, const std::string& separator, std::vector<std::string>& out) {
    KQUtils::splitBySeparator(text, separator, out);
}

template <class T>
const ConParam* RHAudioControllerT<T>::findConParam(const std::string& key) const {
    auto it = _params.find(key);
    return it == _params.end() ? nullptr : it->second;
}

// The member templates are defined in this source file, so a controller for another table type
// needs its own instantiation here.
template class RHAudioControllerT<SoundTemplate>;
