#pragma once
// Music and effect playback: KQUtils' sound functions over the engine's audio engine. One
// background music with its own volume and mute switch, a registry of effects by key, the
// effects mute switch, play/stop/pause/resume by sound id and volume fades on the host
// bridge's timer object. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "toolkit/utils/kq_utils.h"

namespace KQUtils {

// ---- Music: one background music, looped, never scaled by the global volume factor ----
// Keeps the current music when file is already playing or paused; otherwise stops the
// old music and plays file looped at volume (0 while the music is muted). The music id.
int playBackgroundMusic(const char* file, float volume);
void stopBackgroundMusic();
void pauseBackgroundMusic();
void resumeBackgroundMusic();
void setBackgroundMusicVolume(float volume);
float getBackgroundMusicVolume();
int getBackgroundMusicId();
// "isBGMusicMute" in the key-value store, read once.
bool getIsBGMusicMute();
void setIsBGMusicMute(bool mute);
// Only recorded; nothing reads it.
void setVolume0ToMute(bool enabled);

// ---- Effects registry: keys and file paths, index by index ----
// Registers and preloads path when it exists; otherwise logs and registers nothing.
void addEffect(const char* key, const char* path);
// The key is the file's name without folder and extension.
void addEffect(const char* path);
void addEffectOnce(const char* path);
std::string getEffectKeyByFileName(const std::string& path);
// The first registration of key; -1 / "" when it has none.
int getEffectIndexByKey(const char* key);
std::string getEffectFileNameByKey(const char* key);
void releaseEffect(const char* path);
void releaseEffectByKey(const char* key);
// Unregisters and uncaches every effect whose path is not listed.
void clearAllEffectExcept(const std::vector<std::string>& paths);
// The same with a null-terminated list of paths.
void clearAllEffectExcept(const char* path, ...);
void clearEffect();
void clearAllEffect();

// ---- Playing effects: sound ids of the audio engine, -1 for none ----
// While effects are muted the sound still starts (and has an id), at volume 0.
int playEffect(const char* key, bool loop = false, float volume = 1.0f);
int playEffectByIndex(int index, bool loop = false, float volume = 1.0f);
// Plays without looking at the effects mute.
int playEffectForce(const char* key, bool loop = false, float volume = 1.0f);
int playEffectForceByIndex(int index, bool loop = false, float volume = 1.0f);
void stopEffect(int id);
void pauseEffect(int id);
void resumeEffect(int id);
// "All" spares the music.
void stopAllEffect();
void pauseAllEffect();
void resumeAllEffect();
void stopAllEffectExcept(const std::vector<int>& ids);
// The same with a 0-terminated list of ids (ids start from 1).
void stopAllEffectExcept(int id, ...);
bool isEffectPlaying(int id);
bool isEffectPaused(int id);
bool isEffectPlayingOrPaused(int id);
// Every sound, the music included (the app going to the background and back).
void pauseSound3x();
void resumeSound();

// ---- Effects mute: "isEffectMute" in the key-value store, read once ----
bool getIsEffectMute();
void setIsEffectMute(bool mute);

// ---- Volume fades, stepped every frame on the host bridge's timer object ----
// Fades id from its volume to target over duration seconds, starting after delay; at the
// end stops the sound when stop is set, then runs done. The fade's key ("_effectTimer" n).
std::string setEffectVolumeFadeTo(int id, float duration, float target, float delay, bool stop,
                                  const std::function<void()>& done);
std::string stopEffectFadeOut(int id, float duration, float delay, const std::function<void()>& done);
// Cancels a fade; the volume stays where it was.
void breakEffectVolumeFade(const std::string& key);

}  // namespace KQUtils
