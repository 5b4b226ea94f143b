#pragma once
// The sound table: one row per sound key ("Common:button", "P051:001", ...). Its rows are
// the same for every language.
#include <cstddef>
#include <string>

struct SoundTemplate {
    std::string key;       // section, ":" and the row's name
    std::string files;     // ":"-list of sound files under "sound/"; empty for a silent key
    std::string mode;      // "Order", "NoRepetitionRandom", anything else: uniformly random
    float volume = 0.0f;   // 0..1
    float duration = 0.0f; // seconds before a timed play is stopped; 0: not timed
    float delay = 0.0f;    // seconds before the sound starts
    bool loop = false;
    std::string blockers;  // ","-list of keys; while one of them sounds this key does not start

    // Builds the rows on first use and again when the language name changed.
    static void InitData();
};

// One row as the compiled-in table writes it.
struct SoundRow {
    const char* key;
    const char* files;
    const char* mode;
    float volume;
    float duration;
    float delay;
    bool loop;
    const char* blockers;
};

// The compiled-in rows, in table order.
const SoundRow* soundRows(size_t* count);

// Whether the sound table has a row for key; unlike a lookup it leaves no entry behind.
bool hasSoundKey(const std::string& key);
