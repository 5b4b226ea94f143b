#pragma once
// The log of started sounds: one entry for every sound the audio engine starts, on the
// engine clock, with the key that asked for it where a keyed caller did. Tests read it to
// tell which sound played when; the desktop runner prints it at the end. The newest
// kSoundLogCapacity entries are kept. Main thread only, like the audio engine.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct SoundLogEntry {
    unsigned frame;     // Director::getTotalFrames() at the start
    int64_t ms;         // engine clock
    int id;             // audio id
    std::string file;   // the name given to play2d
    std::string key;    // "" when no key asked
    bool loop;
    float volume;       // the sound's own volume (clamped), before the global factor
    bool music;         // started as the background music
};

constexpr size_t kSoundLogCapacity = 4096;

// Oldest first.
std::vector<SoundLogEntry> soundLog();
void clearSoundLog();

// Names the key of every sound started while it lives. Tags nest: a sound takes the key of
// the outermost tag that has one (the caller that knows the sound best asks first), and is
// music when any tag says so.
class SoundLogTag {
public:
    explicit SoundLogTag(std::string key, bool music = false);
    ~SoundLogTag();
    SoundLogTag(const SoundLogTag&) = delete;
    SoundLogTag& operator=(const SoundLogTag&) = delete;
};

// Called by the audio engine for each sound it starts.
void recordSoundStart(int id, const std::string& file, bool loop, float volume);

}  // namespace engine
