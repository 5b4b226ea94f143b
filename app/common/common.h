#pragma once
// Common: the app shell's shared static functions. One class spread over several folders:
// the host actions' banner and interstitial shortcuts (app/host) declare their part here,
// and the sound controller, the game names and the rest declare theirs here too.
#include "app/sound/rh_audio_controller.h"
#include "app/sound/sound_template.h"
#include "engine/math/geometry.h"

class Common {
public:
    // ---- Banner and interstitials (app/host) ----
    // The banner's size in design units (banner type '5').
    static engine::Size getAdsSize();
    // The banner at the top (y -1) or the bottom (y -2) of the screen.
    static void showAds(bool top);
    // The banner where it last was: at the top when the last banner y is -1.
    static void showAds();
    static void showChartBoost(int location, bool force, bool force2);
    static void showChartBoostOnPlayButton();

    // ---- Sounds by key (app/sound) ----
    // The keyed sound controller; built at static initialisation, lives until the process ends.
    static RHAudioControllerT<SoundTemplate> sound;
    // Preloads every row of the "Common" section, in key order.
    static void loadCommonEffect();
};
