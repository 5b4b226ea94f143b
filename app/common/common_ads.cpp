// Common: the app's shortcuts to the banner and interstitial requests.
#include "app/common/common.h"
#include "app/config/config_records.h"
#include "app/host/kq_utils_host.h"

engine::Size Common::getAdsSize() { return KQUtils::getAdsSize('5'); }

void Common::showAds(bool top) {
    // The id is looked up on each call, so a rebuilt settings table takes effect at the next
    // showing; without the row an empty string is passed on.
    std::string adId = CommonTemplate::valueOf("Google:GOOGLE_ADS_ID");
    KQUtils::showAds(adId.c_str(), '5', -2, top ? -1 : -2, 0, 0, KQAlignmentDesign, engine::Vec2(0, 0));
}

void Common::showAds() { showAds(KQUtils::getAdsLastPosY() == -1); }

void Common::showChartBoost(int location, bool force, bool force2) {
    // The location comes first here but goes last to KQUtils, after both flags.
    KQUtils::showChartboost(1, force, force2, location);
}

void Common::showChartBoostOnPlayButton() { KQUtils::showChartboostOnPlayButton(true, true, true, 1); }
