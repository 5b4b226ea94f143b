#pragma once
// Common: the app shell's shared static functions, defined beside this header one file per
// concern (common_ads.cpp: the banner and interstitial shortcuts over app/host;
// common_sound.cpp: the keyed sound controller of app/sound; common_game_name.cpp: the
// scene names).
#include <map>
#include <string>

#include "app/loading/p_loader.h"
#include "app/sound/rh_audio_controller.h"
#include "app/sound/sound_template.h"
#include "engine/math/geometry.h"

class Common {
public:
    // ---- Banner and interstitials (common_ads.cpp) ----
    // The banner's size in design units (banner type '5').
    static engine::Size getAdsSize();
    // The banner at the top (y -1) or the bottom (y -2) of the screen.
    static void showAds(bool top);
    // The banner where it last was: at the top when the last banner y is -1.
    static void showAds();
    static void showChartBoost(int location, bool force, bool force2);
    static void showChartBoostOnPlayButton();

    // ---- Sounds by key (common_sound.cpp) ----
    // The keyed sound controller; built at static initialisation, lives until the process ends.
    static RHAudioControllerT<SoundTemplate> sound;
    // Preloads every row of the "Common" section, in key order.
    static void loadCommonEffect();

    // ---- Scene names (common_game_name.cpp) ----
    // The scene's name; a number without one gives "P" and the number in three digits.
    static std::string getGameName(GameNumber number);
    // The number named exactly name; otherwise the integer after its first character (a
    // leading-digit parse, 0 without digits).
    static GameNumber getGameNumber(const std::string& name);
    // Filled on the first getGameName.
    static std::map<GameNumber, std::string> s_gameNamesMap;
};
