/*
 * Appends an entry for each reported start to a bounded queue, labelled from a stack of the tags
 * alive at that moment. Tag objects push and pop that stack, and readers get a copy of the queue.
 */
#include "engine/audio/sound_log.h"

#include <deque>
#include <utility>

#include "engine/base/clock.h"
#include "engine/scene/director.h"

namespace engine {
namespace {

struct Tag {
    std::string key;
    bool music;
};

struct LogState {
    std::deque<SoundLogEntry> entries;
    std::vector<Tag> tags;  // innermost last
};

LogState& L() {
    static LogState state;
    return state;
}

}  // namespace

std::vector<SoundLogEntry> soundLog() { return std::vector<SoundLogEntry>(L().entries.begin(), L().entries.end()); }

void clearSoundLog() { L().entries.clear(); }

SoundLogTag::SoundLogTag(std::string key, bool music) { L().tags.push_back({std::move(key), music}); }

// Removes whichever tag is last, so tags must be destroyed in reverse order of construction, as
// scoped locals are.
SoundLogTag::~SoundLogTag() { L().tags.pop_back(); }

void recordSoundStart(int id, const std::string& file, bool loop, float volume) {
    LogState& s = L();
    SoundLogEntry entry{Director::getInstance()->getTotalFrames(), Clock::millisecond(), id, file, "", loop, volume,
                        false};
    // Runs from outermost to innermost: keys "", "a", "b" give "a".
    for (const Tag& tag : s.tags) {
        if (entry.key.empty()) entry.key = tag.key;
        entry.music = entry.music || tag.music;
    }
    s.entries.push_back(std::move(entry));
    while (s.entries.size() > kSoundLogCapacity) s.entries.pop_front();
}

}  // namespace engine
