#pragma once
// KQUtils, the host's part: the host channel with its native entry and timers, the bridge's
// start, and the operations behind the numbered host actions (named in kq_host_actions.h,
// defined in app/host/). KQUtils is a namespace that each subsystem extends from a header
// of its own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/host/kq_host_actions.h"
#include "engine/math/geometry.h"
#include "engine/math/vec.h"
#include "toolkit/utils/kq_utils.h"

// How a design coordinate becomes a screen pixel (design2RuntimeX/Y).
enum KQAlignment {
    KQAlignmentDesign = 0,      // x * scale + viewport origin: the design point itself
    KQAlignmentLeftBottom = 1,  // x * scale: the same distance from the left (bottom) screen edge
    KQAlignmentRightTop = 2,    // x * scale + 2 * origin: the same distance from the right (top) edge
};

// Where an interstitial advertisement is asked for.
enum KQChartboostLocation {
    KQChartboostLocationSnapshot = 0,    // after the snapshot dialog closes
    KQChartboostLocationPlayButton = 1,  // the play button (and start-up)
    KQChartboostLocationAppResume = 2,   // coming back to the app
    KQChartboostLocationHomeReturn = 3,  // returning to the home scene
};

namespace KQUtils {

namespace detail {
inline std::string eventText(const char* s) {
    return s ? s : "";
}
inline std::string eventText(const std::string& s) {
    return s;
}
}  // namespace detail

using ActionCallback = std::function<void(int value, const char* text)>;

// ---- Host channel ----
// "cpp_actionvoid": the action and its text; nothing is sent when the host lacks the method.
void callaction_void(int action, const char* text);
// "cpp_actionvoid_callback": callback becomes the pending callback (an empty one empties
// it); the host answers later through the native entry with the same action. Every answer
// of that action reaches it, each on the next tick with its own copy of the text, until a
// new request replaces it; answers of other actions never do.
void callaction_void_callback(int action, int value, const char* text, const ActionCallback& callback);
// "cpp_action_retstring": the host's answer, "" when it has none.
std::string callaction_retstr(int action, const char* text);
// The native entry: every host callback (value, text, action) arrives here.
void onNativeCallback(int value, const char* text, int action);
// Dispatch of the stored answer by its action; true when handled at once.
bool handleActionCallback();
void clearActionCallback();
int getLastActionCallbackType();
// Runs fn once, delay seconds later, on the main thread.
void delayExecute(float delay, const std::function<void(float)>& fn);
// Starts the bridge once and advances the first-run flags.
void start();
bool isFirstRunAfterInstall();
void onAppResume(bool newSession);
// Runs the callbacks with the answers kept for them, in the order they came (the bridge
// timer's tick); answers that come meanwhile wait for a later tick.
void deliverPendingAnswer();

// ---- Host actions: links, mail, messages, sharing ----
void openURL(const char* url);
// Action 1 with url, or with our own site when url is null.
void openURLOrHomePage(const char* url);
void sendEMail(const char* address, const char* subject, const char* body, const char* attachment);
void showMessageYesNo(const char* text, int value, const ActionCallback& callback);
void showMessageYesNo(const char* title, const char* message, int value, const ActionCallback& callback);
void showMessage(const char* text);
void showMessage(const char* title, const char* message);
void showMessage3Button(const char* text, int value, const ActionCallback& callback);
void showMessage3Button(const char* title, const char* message, const char* button1, const char* button2,
                        const char* button3, int value, const ActionCallback& callback);
void facebookUploadPhoto(const char* a, const char* b, const char* c);
void sharePhoto(const char* a, const char* b, const char* c);
void showAwardDialog(const char* a, const char* b);
void showForParentDialog(const char* a, const char* b);
void showVerificationDialog(int n);
void showARCamera(int value, const char* name, bool f1, bool f2, bool f3, bool f4, const ActionCallback& callback,
                  bool f5, const char* extra);
void selectPhotoFromDeviceAlbum(int value, const ActionCallback& callback, bool flag);
void selectPhotoFromDeviceCamera(int value, const ActionCallback& callback, bool flag);
void playVideo(const char* file, const ActionCallback& callback, const char* extra, const engine::Rect& rect1,
               const engine::Rect& rect2);
std::string getTemporaryFolderPath();
bool backPressed();

// ---- Host actions: advertising ----
void showAds(const char* adId, char type, float x, float y, float w, float h, int alignment,
             const engine::Vec2& offset);
void hideAds();
bool isAdsVisible();
bool isAdsReallyVisible();
// The banner's size in design units; zero when the host's answer holds no size.
engine::Size getAdsSize(char type);
int getAdsLastPosY();
void setAdsDisabled(bool disabled);
bool isAdsDisabled();
void prepareAdsFullScreen(const char* id);
void showAdsFullScreen();
void showChartboost(int location);
void showChartboost(int every, bool force, bool force2, int location);
void showChartboostOnAppStartup(bool skip, bool force, bool force2, int every);
void showChartboostOnAppResume(bool force, bool force2, int every);
void showChartboostOnPlayButton(bool flag, bool force, bool force2, int every);
void setChartboostParentControlEnabled();
void showOfferwall();
bool isOfferwallReady();
void checkOfferwallRewardOnStartup();

// ---- Host actions: more games and rating ----
void showMoreGameButton(float x, float y, float w, float h, const char* folder, const char* name, int alignment,
                        char ch);
void hideMoreGameButton();
void updateMoreGameData(const char* folder, bool flag, const char* appId);
void setMoreGameFolder(const char* folder);
void showMoreGameDialog(const char* a, const char* b);
bool isMoreGameEnabled();
void setMoreGameDialogClickCallbackEnabled(bool enabled);
void setMoreGameEventCallbackEnabled();
void checkRatingOnStartup(const char* a, const char* b, const char* url, bool flag);
void promptForRating(const char* a, const char* b, const char* url, bool flag);
void setRateClickCallbackEnabled(bool enabled);

// ---- Host actions: analytics, recording, notifications ----
// Action 43: the name followed by "," and each argument in order.
void umengEventList(const char* name, const std::vector<std::string>& args);
template <class... Args>
void umengEvent(const char* name, const Args&... args) {
    umengEventList(name, std::vector<std::string>{detail::eventText(args)...});
}
void umengEvent0(const char* name);
void umengEvent1(const char* name, const char* arg);
void talkingStartRecord(float a, float b, float c, bool flag, float d, int value, const ActionCallback& callback);
void talkingStopRecord();
void talkingStartPlayLast(float x, int value, const ActionCallback& callback);
void talkingStopPlaying(bool flag);
void clearAllLocalNotifications();
void addLocalNotification(const char* message, float seconds, bool flag, const char* extra);

// ---- Host actions: device facts ----
std::string getDeviceType();
std::string getPlatformStoreName();
bool isNetworkAvailable();
bool isWifiNetworkAvailable();
int64_t getSystemUptime();
bool isIPhone5();
bool isSmallScreen();
bool isLowPerformanceDevice();
bool isIosLowPerformanceDevice();
bool isIosLowPerformanceDeviceIPad2();
bool isIosLowPerformanceDeviceIPad2Mini1();
int getDeviceOSVersion();
std::string getDeviceOSFullname();
std::string getDeviceOrientation();
std::string getStatusBarOrientation();
bool isIosRetina();
int getIOSDisplayScaleTimes();
std::string getDeviceTypeForAnalytics();

// ---- Design units and screen pixels (the engine view's viewport and scale) ----
float design2RuntimeX(float x, int alignment);
float design2RuntimeY(float y, int alignment);
float design2RuntimeW(float w);
float design2RuntimeH(float h);
float runtime2DesignW(float w);
float runtime2DesignH(float h);

}  // namespace KQUtils
