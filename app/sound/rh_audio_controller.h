#pragma once
// The keyed sound controller: plays the rows of a sound table by key, chooses each play's
// file by the row's mode, holds a key back while one of its blockers sounds, and runs
// delayed starts and timed stops on one 0.1 s tick. Its one instance is Common::sound.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/ref.h"

// The play record of one key, made on the key's first play or preload.
struct ConParam {
    int soundId = -1;               // audio id of the key's last started sound
    float remainingDuration = 0.0f; // seconds until a timed play stops
    float remainingDelay = 0.0f;    // seconds until a delayed play starts
    std::string effectKey = "none"; // registry key of the chosen file (its bare name)
    bool paused = false;            // the tick leaves a paused key alone
    bool loop = true;
    int state = 0;                  // see the states below
    float volume = 1.0f;

    enum : int {
        kCreated = 0,  // never started
        kDelayed = 1,  // waiting for its delay
        kTimed = 2,    // playing, stopped by the tick when its duration runs out
        kDone = 3,     // started untimed, stopped or finished
    };
};

template <class T>
class RHAudioControllerT : public engine::Ref {
public:
    RHAudioControllerT();
    ~RHAudioControllerT() override;
    RHAudioControllerT(const RHAudioControllerT&) = delete;
    RHAudioControllerT& operator=(const RHAudioControllerT&) = delete;

    // The row's duration, delay, loop and volume. The sound id, or -1 (no such key, a
    // blocker sounds, or the sound did not start).
    int play(const std::string& key);
    // row may be null (looked up; the key must exist) or the key's own row. A delayed play
    // returns the key's previous id: the new one is stored when the tick starts it.
    int play(const std::string& key, float duration, float delay, bool loop, const T* row, float volume);
    void stop(const std::string& key);
    bool isPlaying(const std::string& key);
    void pause(const std::string& key);
    void resume(const std::string& key);
    bool isPaused(const std::string& key);
    // Every key to done; every sound but the music stopped.
    void stopAll();
    // A file of the key as the background music; volume -1 takes the row's.
    void playBackgroundMusic(const std::string& key, float volume);
    // The next file of the key by the row's mode (row null: looked up).
    std::string getSoundFilePath(const std::string& key, const T* row);
    // Gives the key a record and registers its files, once.
    void preloadOne(const std::string& key);
    // Drops every record and registration but those of the listed keys; stops no sound.
    void clearAllExcept(const std::vector<std::string>& keys);
    // The same with a null-terminated list (a null first argument: no key kept).
    void clearAllExcept(const char* key, ...);
    // Fades the key's current sound; at the end stops it when stopAtEnd, then runs done.
    void setVolumeFadeTo(const std::string& key, float duration, float target, float delay, bool stopAtEnd,
                         const std::function<void()>& done);
    // The 0.1 s step of delayed starts and timed stops.
    void tick(float dt);
    ConParam* getFreeConParam(const std::string& key);
    // Appends the pieces of text between separators, empty ones included.
    static void split(const std::string& text, const std::string& separator, std::vector<std::string>& out);

    // Inspection.
    const ConParam* findConParam(const std::string& key) const;
    size_t getConParamCount() const { return _params.size(); }
    bool isTickScheduled() const { return _tickScheduled; }

private:
    std::map<std::string, ConParam*> _params;
    std::map<std::string, int> _fileUseCount;  // keys that registered a file since the last clear
    std::map<std::string, int> _lastFileIndex;
    bool _tickScheduled = false;
};
