#pragma once
// What the host's volume answers do to our sound (actions 76, 95 and 94).
class KQHostVolume {
public:
    // The host gave the sound back: the music at its own volume (raw, unless muted), then
    // every other sound at full factor (unless effects are muted).
    static void restore();
    // The host needs silence: the global factor 0 for every sound, the music included.
    static void silence();
};
