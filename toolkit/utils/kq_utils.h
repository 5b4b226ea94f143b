#pragma once
// KQUtils: the static functions shared by every subsystem. One class spread over several
// source folders: the plain utilities (toolkit/utils), the host bridge and host actions
// (app/host), music and effect playback (audio) and screen capture each declare their part
// here and define it in their own files.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/geometry.h"
#include "engine/math/vec.h"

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

class KQUtils {
public:
    using ActionCallback = std::function<void(int value, const char* text)>;

    // ---- Time and the click debounce ----
    // Milliseconds of the engine's one clock.
    static int64_t millisecond();
    // True when more than intervalMs passed since the last true answer for key.
    static bool canClick(const std::string& key, int64_t intervalMs);

    // ---- Host channel ----
    // "cpp_actionvoid": the action and its text; nothing is sent when the host lacks the method.
    static void callaction_void(int action, const char* text);
    // "cpp_actionvoid_callback": callback becomes the pending callback (an empty one empties
    // it); the host answers later through the native entry with the same action.
    static void callaction_void_callback(int action, int value, const char* text, const ActionCallback& callback);
    // "cpp_action_retstring": the host's answer, "" when it has none.
    static std::string callaction_retstr(int action, const char* text);
    // The native entry: every host callback (value, text, action) arrives here.
    static void onNativeCallback(int value, const char* text, int action);
    // Dispatch of the stored answer by its action; true when handled at once.
    static bool handleActionCallback();
    static void clearActionCallback();
    static int getLastActionCallbackType();
    // Runs fn once, delay seconds later, on the main thread.
    static void delayExecute(float delay, const std::function<void(float)>& fn);
    // Starts the bridge once and advances the first-run flags.
    static void start();
    static bool isFirstRunAfterInstall();
    static void onAppResume(bool newSession);
    // Runs the pending callback with the answer kept for it (the bridge timer's tick).
    static void deliverPendingAnswer();

    // ---- Host actions: links, mail, messages, sharing ----
    static void openURL(const char* url);
    // Action 1 with url, or with our own site when url is null.
    static void openURLOrHomePage(const char* url);
    static void sendEMail(const char* address, const char* subject, const char* body, const char* attachment);
    static void showMessageYesNo(const char* text, int value, const ActionCallback& callback);
    static void showMessageYesNo(const char* title, const char* message, int value, const ActionCallback& callback);
    static void showMessage(const char* text);
    static void showMessage(const char* title, const char* message);
    static void showMessage3Button(const char* text, int value, const ActionCallback& callback);
    static void showMessage3Button(const char* title, const char* message, const char* button1, const char* button2,
                                   const char* button3, int value, const ActionCallback& callback);
    static void facebookUploadPhoto(const char* a, const char* b, const char* c);
    static void sharePhoto(const char* a, const char* b, const char* c);
    static void showAwardDialog(const char* a, const char* b);
    static void showForParentDialog(const char* a, const char* b);
    static void showVerificationDialog(int n);
    static void showARCamera(int value, const char* name, bool f1, bool f2, bool f3, bool f4,
                             const ActionCallback& callback, bool f5, const char* extra);
    static void selectPhotoFromDeviceAlbum(int value, const ActionCallback& callback, bool flag);
    static void selectPhotoFromDeviceCamera(int value, const ActionCallback& callback, bool flag);
    static void playVideo(const char* file, const ActionCallback& callback, const char* extra, const engine::Rect& rect1,
                          const engine::Rect& rect2);
    static std::string getTemporaryFolderPath();
    static bool backPressed();

    // ---- Host actions: advertising ----
    static void showAds(const char* adId, char type, float x, float y, float w, float h, int alignment,
                        const engine::Vec2& offset);
    static void hideAds();
    static bool isAdsVisible();
    static bool isAdsReallyVisible();
    // The banner's size in design units; zero when the host's answer holds no size.
    static engine::Size getAdsSize(char type);
    static int getAdsLastPosY();
    static void setAdsDisabled(bool disabled);
    static bool isAdsDisabled();
    static void prepareAdsFullScreen(const char* id);
    static void showAdsFullScreen();
    static void showChartboost(int location);
    static void showChartboost(int every, bool force, bool force2, int location);
    static void showChartboostOnAppStartup(bool skip, bool force, bool force2, int every);
    static void showChartboostOnAppResume(bool force, bool force2, int every);
    static void showChartboostOnPlayButton(bool flag, bool force, bool force2, int every);
    static void setChartboostParentControlEnabled();
    static void showOfferwall();
    static bool isOfferwallReady();
    static void checkOfferwallRewardOnStartup();

    // ---- Host actions: more games and rating ----
    static void showMoreGameButton(float x, float y, float w, float h, const char* folder, const char* name,
                                   int alignment, char ch);
    static void hideMoreGameButton();
    static void updateMoreGameData(const char* folder, bool flag, const char* appId);
    static void setMoreGameFolder(const char* folder);
    static void showMoreGameDialog(const char* a, const char* b);
    static bool isMoreGameEnabled();
    static void setMoreGameDialogClickCallbackEnabled(bool enabled);
    static void setMoreGameEventCallbackEnabled();
    static void checkRatingOnStartup(const char* a, const char* b, const char* url, bool flag);
    static void promptForRating(const char* a, const char* b, const char* url, bool flag);
    static void setRateClickCallbackEnabled(bool enabled);

    // ---- Host actions: analytics, recording, notifications ----
    // Action 43: the name followed by "," and each argument in order.
    template <class... Args>
    static void umengEvent(const char* name, const Args&... args) {
        umengEventList(name, std::vector<std::string>{toText(args)...});
    }
    static void umengEvent0(const char* name);
    static void umengEvent1(const char* name, const char* arg);
    static void umengEventList(const char* name, const std::vector<std::string>& args);
    static void talkingStartRecord(float a, float b, float c, bool flag, float d, int value,
                                   const ActionCallback& callback);
    static void talkingStopRecord();
    static void talkingStartPlayLast(float x, int value, const ActionCallback& callback);
    static void talkingStopPlaying(bool flag);
    static void clearAllLocalNotifications();
    static void addLocalNotification(const char* message, float seconds, bool flag, const char* extra);

    // ---- Host actions: device facts ----
    static std::string getDeviceType();
    static std::string getPlatformStoreName();
    static bool isNetworkAvailable();
    static bool isWifiNetworkAvailable();
    static int64_t getSystemUptime();
    static bool isIPhone5();
    static bool isSmallScreen();
    static bool isLowPerformanceDevice();
    static bool isIosLowPerformanceDevice();
    static bool isIosLowPerformanceDeviceIPad2();
    static bool isIosLowPerformanceDeviceIPad2Mini1();
    static int getDeviceOSVersion();
    static std::string getDeviceOSFullname();
    static std::string getDeviceOrientation();
    static std::string getStatusBarOrientation();
    static bool isIosRetina();
    static int getIOSDisplayScaleTimes();
    static std::string getDeviceTypeForAnalytics();

    // ---- Design units and screen pixels (the engine view's viewport and scale) ----
    static float design2RuntimeX(float x, int alignment);
    static float design2RuntimeY(float y, int alignment);
    static float design2RuntimeW(float w);
    static float design2RuntimeH(float h);
    static float runtime2DesignW(float w);
    static float runtime2DesignH(float h);

private:
    static std::string toText(const char* s) { return s ? s : ""; }
    static std::string toText(const std::string& s) { return s; }
};
