// KQUtils: banner, full-screen and interstitial advertisements, and the offer wall.
#include <string>

#include "app/host/kq_host_answer.h"
#include "app/host/kq_host_text.h"
#include "engine/io/user_default.h"
#include "app/host/kq_utils_host.h"

namespace {

// Holds back only the calls that prepare or show advertisements. hideAds, the visibility queries
// and the offer wall still go to the host while it is set, and setting it does not itself hide a
// banner.
bool s_adsDisabled = false;
int s_lastBannerY = -1;
// Shared by start-up, resume and the play button, so a request from one place brings the next one
// nearer for the others.
int s_interstitialCounter = 0;
bool s_playButtonFlag = true;  // one interstitial from the play button per process

using T = KQHostText;

}  // namespace

void KQUtils::showAds(const char* adId, char type, float x, float y, float w, float h, int alignment,
                      const engine::Vec2& offset) {
    // Kept before the switch is tested and before conversion, so getAdsLastPosY gives the caller's
    // design y even when no banner was sent.
    s_lastBannerY = T::pixel(y);
    if (s_adsDisabled) return;
    // Negative values are the host's own placement codes and pass unchanged.
    if (x >= 0) x = design2RuntimeX(x, alignment);
    if (y >= 0) y = design2RuntimeY(y, alignment);
    // Sizes only scale, so 0 can pass as it is; x and y are converted at 0 too, because the
    // viewport origin may move that point.
    if (w > 0) w = design2RuntimeW(w);
    if (h > 0) h = design2RuntimeH(h);
    // The offset is a distance, so it is scaled without the viewport origin, and negative values
    // are scaled as well.
    int offsetX = T::pixel(design2RuntimeW(static_cast<float>(T::pixel(offset.x))));
    int offsetY = T::pixel(design2RuntimeH(static_cast<float>(T::pixel(offset.y))));
    std::string text = T::format("%c,%d,%d,%d,%d,%s,%d,%d", type, T::pixel(x), T::pixel(y), T::pixel(w), T::pixel(h),
                                 adId ? adId : "", offsetX, offsetY);
    callaction_void(KQHostActionShowBanner, text.c_str());
}

void KQUtils::hideAds() { callaction_void(KQHostActionHideBanner, ""); }

bool KQUtils::isAdsVisible() { return KQHostAnswer::isYes(callaction_retstr(KQHostActionIsAdsVisible, "")); }

bool KQUtils::isAdsReallyVisible() {
    return KQHostAnswer::isYes(callaction_retstr(KQHostActionIsAdsReallyVisible, ""));
}

engine::Size KQUtils::getAdsSize(char type) {
    std::string answer = callaction_retstr(KQHostActionAdsSize, std::string(1, type).c_str());
    engine::Size pixels;
    if (!KQHostAnswer::readBracedPair(answer, pixels)) return engine::Size();
    return engine::Size(runtime2DesignW(pixels.width), runtime2DesignH(pixels.height));
}

int KQUtils::getAdsLastPosY() { return s_lastBannerY; }

void KQUtils::setAdsDisabled(bool disabled) { s_adsDisabled = disabled; }

bool KQUtils::isAdsDisabled() { return s_adsDisabled; }

void KQUtils::prepareAdsFullScreen(const char* id) {
    if (!s_adsDisabled) callaction_void(KQHostActionPrepareAdsFullScreen, id);
}

void KQUtils::showAdsFullScreen() {
    if (!s_adsDisabled) callaction_void(KQHostActionShowAdsFullScreen, "");
}

void KQUtils::showChartboost(int location) {
    if (!s_adsDisabled) callaction_void(KQHostActionInterstitial, std::to_string(location).c_str());
}

void KQUtils::showChartboost(int every, bool force, bool force2, int location) {
    ++s_interstitialCounter;
    // With every = 3 two calls only count, and the third asks for the advertisement and restarts
    // at 0. A forced call restarts the count too, even when the disabled switch then stops the
    // request.
    if (s_interstitialCounter == every || force || force2) {
        showChartboost(location);
        s_interstitialCounter = 0;
    }
}

void KQUtils::showChartboostOnAppStartup(bool skip, bool force, bool force2, int every) {
    // Returns before the counter moves, so a skipped start does not count towards the next
    // interstitial.
    if (skip || isFirstRunAfterInstall()) return;
    showChartboost(every, force, force2, KQChartboostLocationPlayButton);
}

void KQUtils::showChartboostOnAppResume(bool force, bool force2, int every) {
    showChartboost(every, force, force2, KQChartboostLocationAppResume);
}

void KQUtils::showChartboostOnPlayButton(bool /*flag*/, bool force, bool force2, int every) {
    if (!canClick("playClick", 3000)) return;
    engine::UserDefault* store = engine::UserDefault::getInstance();
    bool firstPlay = store->getBoolForKey("isFirstPlay", true);
    // On a fresh install the first accepted press only stores isFirstPlay = false and leaves the
    // process flag set. The second press uses up that flag, whether it shows an interstitial or
    // merely counts, and later presses in the process do neither.
    if (!firstPlay && s_playButtonFlag) {
        s_playButtonFlag = false;
        showChartboost(every, force, force2, KQChartboostLocationPlayButton);
    }
    if (firstPlay) {
        store->setBoolForKey("isFirstPlay", false);
        store->flush();
    }
}

void KQUtils::setChartboostParentControlEnabled() { callaction_void(KQHostActionChartboostParentControl, ""); }

void KQUtils::showOfferwall() { callaction_void(KQHostActionShowOfferwall, ""); }

bool KQUtils::isOfferwallReady() { return KQHostAnswer::isOne(callaction_retstr(KQHostActionIsOfferwallReady, "")); }

void KQUtils::checkOfferwallRewardOnStartup() { callaction_void(KQHostActionCheckOfferwallRewardOnStartup, ""); }
