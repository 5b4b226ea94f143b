#pragma once
// Common: the app shell's shared static functions. One class spread over several folders;
// each subsystem declares its part here and defines it in its own files (the keyed sound
// controller: app/sound/common_sound.cpp).
#include "app/sound/rh_audio_controller.h"
#include "app/sound/sound_template.h"

class Common {
public:
    // ---- Sounds by key (app/sound) ----
    // The keyed sound controller; built at static initialisation, lives until the process ends.
    static RHAudioControllerT<SoundTemplate> sound;
    // Preloads every row of the "Common" section, in key order.
    static void loadCommonEffect();
};
