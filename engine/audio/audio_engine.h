#pragma once
// The audio engine: sounds by id (from 1), each with a state, a volume, a loop flag and a
// play position that follows the engine clock. A non-looping sound ends when its position
// reaches its duration, read from the file (WAV, Ogg Vorbis) or else a settable default.
// It makes no sound: there is no output device behind it yet.
//
// The global volume factor, the "except" forms of pause/resume/stop and the raw flag on
// play2d and setVolume are the library's additions to the usual engine surface.
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Accepted by play2d for the usual signature; no per-profile limits are applied.
struct AudioProfile {
    std::string name;
};

class AudioEngine {
public:
    enum class AudioState { ERROR = -1, INITIALIZING = 0, PLAYING = 1, PAUSED = 2 };

    static constexpr int INVALID_AUDIO_ID = -1;
    static constexpr float TIME_UNKNOWN = -1.0f;

    using FinishCallback = std::function<void(int audioId, const std::string& filePath)>;

    // Always true: the engine needs no device. Kept for callers that initialise first.
    static bool lazyInit();
    // Stops every sound, drops every cache and pending callback, resets the global factor.
    static void end();

    // The volume is clamped to 0..1 and, unless raw, multiplied by the global factor.
    // -1 for an empty name or a file that is not found.
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr, bool raw = false);

    static void setLoop(int audioId, bool loop);
    static bool isLoop(int audioId);
    // v (clamped) becomes the sound's own volume; it plays at v when raw, else v * factor.
    static void setVolume(int audioId, float volume, bool raw = false);
    // The sound's own volume, before the factor; 1 for an unknown id.
    static float getVolume(int audioId);
    // What the sound plays at now (own volume with the factor as last applied); 0 for an unknown id.
    static float getEffectiveVolume(int audioId);

    static void pause(int audioId);
    static void pauseAll();
    static void resume(int audioId);
    static void resumeAll();
    static void stop(int audioId);
    static void stopAll();

    static bool setCurrentTime(int audioId, float seconds);
    // Play position in seconds; 0 for an unknown id.
    static float getCurrentTime(int audioId);
    // TIME_UNKNOWN for an unknown id.
    static float getDuration(int audioId);
    static AudioState getState(int audioId);
    static int getPlayingAudioCount();

    // Runs once, from update(), after the sound ended by itself (not after stop).
    static void setFinishCallback(int audioId, const FinishCallback& callback);

    // Reads the file's length into the cache. The callback runs at once with the result.
    static void preload(const std::string& filePath, const std::function<void(bool isSuccess)>& callback = nullptr);
    // Drops the cached data of a file; sounds already playing it go on.
    static void uncache(const std::string& filePath);
    static void uncacheAll();

    // Additions: the global volume factor and the "except" forms.
    // v clamped to 0..1 becomes the factor; every sound but exceptId (-1: none) then plays
    // at its own volume * v.
    static void setAllVolume(float v, int exceptId);
    // Sets the factor only; sounds already playing keep their volume.
    static void setAllVolumeValue(float v);
    static float getAllVolume();
    static void pauseAllExcept(int audioId);
    static void resumeAllExcept(int audioId);
    // An empty list stops all.
    static void stopAllExcept(const std::vector<int>& audioIds);
    // -1 stops all.
    static void stopAllExcept(int audioId);

    // Length of a file whose content tells none (and of a file that is not read yet).
    static void setDefaultDuration(float seconds);
    static float getDefaultDuration();
    // Overrides the length of one file (by the name passed to play2d, or its full path).
    static void setDurationForFile(const std::string& filePath, float seconds);

    // Brings every sound up to the engine clock and delivers the finish callbacks of
    // sounds that ended. The director's scheduler runs it every frame; dt is not used,
    // since the clock is the time source.
    static void update(float dt);
};

}  // namespace engine
