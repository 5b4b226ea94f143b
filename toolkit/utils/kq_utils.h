#pragma once
// KQUtils: the static functions shared by every subsystem. One class spread over several
// source folders: each subsystem declares its part here and defines it in its own files
// (music and effect playback: app/sound/kq_audio.cpp).
#include <functional>
#include <string>
#include <vector>

class KQUtils {
public:
    // ---- Music: one background music, looped, never scaled by the global volume factor ----
    // Keeps the current music when file is already playing or paused; otherwise stops the
    // old music and plays file looped at volume (0 while the music is muted). The music id.
    static int playBackgroundMusic(const char* file, float volume);
    static void stopBackgroundMusic();
    static void pauseBackgroundMusic();
    static void resumeBackgroundMusic();
    static void setBackgroundMusicVolume(float volume);
    static float getBackgroundMusicVolume();
    static int getBackgroundMusicId();
    // "isBGMusicMute" in the key-value store, read once.
    static bool getIsBGMusicMute();
    static void setIsBGMusicMute(bool mute);
    // Only recorded; nothing reads it.
    static void setVolume0ToMute(bool enabled);

    // ---- Effects registry: keys and file paths, index by index ----
    // Registers and preloads path when it exists; otherwise logs and registers nothing.
    static void addEffect(const char* key, const char* path);
    // The key is the file's name without folder and extension.
    static void addEffect(const char* path);
    static void addEffectOnce(const char* path);
    static std::string getEffectKeyByFileName(const std::string& path);
    // The first registration of key; -1 / "" when it has none.
    static int getEffectIndexByKey(const char* key);
    static std::string getEffectFileNameByKey(const char* key);
    static void releaseEffect(const char* path);
    static void releaseEffectByKey(const char* key);
    // Unregisters and uncaches every effect whose path is not listed.
    static void clearAllEffectExcept(const std::vector<std::string>& paths);
    // The same with a null-terminated list of paths.
    static void clearAllEffectExcept(const char* path, ...);
    static void clearEffect();
    static void clearAllEffect();

    // ---- Playing effects: sound ids of the audio engine, -1 for none ----
    // While effects are muted the sound still starts (and has an id), at volume 0.
    static int playEffect(const char* key, bool loop = false, float volume = 1.0f);
    static int playEffectByIndex(int index, bool loop = false, float volume = 1.0f);
    // Plays without looking at the effects mute.
    static int playEffectForce(const char* key, bool loop = false, float volume = 1.0f);
    static int playEffectForceByIndex(int index, bool loop = false, float volume = 1.0f);
    static void stopEffect(int id);
    static void pauseEffect(int id);
    static void resumeEffect(int id);
    // "All" spares the music.
    static void stopAllEffect();
    static void pauseAllEffect();
    static void resumeAllEffect();
    static void stopAllEffectExcept(const std::vector<int>& ids);
    // The same with a 0-terminated list of ids (ids start from 1).
    static void stopAllEffectExcept(int id, ...);
    static bool isEffectPlaying(int id);
    static bool isEffectPaused(int id);
    static bool isEffectPlayingOrPaused(int id);
    // Every sound, the music included (the app going to the background and back).
    static void pauseSound3x();
    static void resumeSound();

    // ---- Effects mute: "isEffectMute" in the key-value store, read once ----
    static bool getIsEffectMute();
    static void setIsEffectMute(bool mute);

    // ---- Volume fades, stepped every frame on the host bridge's timer object ----
    // Fades id from its volume to target over duration seconds, starting after delay; at the
    // end stops the sound when stop is set, then runs done. The fade's key ("_effectTimer" n).
    static std::string setEffectVolumeFadeTo(int id, float duration, float target, float delay, bool stop,
                                             const std::function<void()>& done);
    static std::string stopEffectFadeOut(int id, float duration, float delay, const std::function<void()>& done);
    // Cancels a fade; the volume stays where it was.
    static void breakEffectVolumeFade(const std::string& key);
};
