/*
 * Brings the app up and carries it through background and foreground. Launch prepares the view,
 * the screen factors and the language folder, runs the splash, and then starts the host bridge,
 * the visit timer and the effects. Entering the background stores a time; the next return measures
 * the absence from it and resets it to -1, so one absence opens at most one visit. More-games
 * events posted by the bridge arrive as text and are turned into sounds.
 */
#include "app/launch/app_delegate.h"

#include <string>

#include "app/common/common.h"
#include "app/config/config_language_setting.h"
#include "app/host/kq_utils_host.h"
#include "app/launch/app_visit_timer.h"
#include "app/launch/screen_scale.h"
#include "app/launch/splash.h"
#include "app/sound/kq_audio.h"
#include "engine/base/log.h"
#include "engine/event/event.h"
#include "engine/event/event_dispatcher.h"
#include "engine/event/event_listener.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scene.h"
#include "toolkit/utils/kq_log.h"
#include "toolkit/utils/kq_utils.h"

namespace {

// The host's more-games events carry what happened as their text.
void onMoreGameEvent(engine::EventCustom* event) {
    const std::string& what = event->getValue();
    if (what == "show")
        Common::sound.play("Common:popup");
    else if (what == "close")
        Common::sound.play("Common:close");
    else if (what == "selected")
        Common::sound.play("Common:button");
}

}  // namespace

AppDelegate::AppDelegate() : _visitTimer(AppVisitTimer::create()) {}

AppDelegate::~AppDelegate() {
    // Null when launch never registered the listener. It leaves the dispatcher first, and then the
    // reference retained at launch is given up.
    if (_moreGameListener) {
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_moreGameListener);
        _moreGameListener->release();
    }
}

void AppDelegate::initGLContextAttrs() {
    engine::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    engine::Director* director = engine::Director::getInstance();
    if (!director->hasOpenGLView()) director->setOpenGLView(createPlatformView(kWindowTitle));
    engine::GLView* view = director->getOpenGLView();
    director->setProjection(engine::Director::Projection::_2D);
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::NO_BORDER);
    engine::Size visible = view->getVisibleSize();
    engine::Size design = view->getDesignResolutionSize();
    // The factors are the visible share of the design area: if 1024 x 768 units are visible, the
    // width factor is 1024 / 1363, about 0.75, and the height factor is 1.
    TO_SCALE_WIDTH = visible.width / design.width;
    TO_SCALE_HEIGHT = visible.height / design.height;

    ConfigLanguageSetting* language = ConfigLanguageSetting::instance();
    language->setCurLanguage(1);
    std::string folder = ConfigLanguageSetting::calcLanguageFolder(language->getCurLanguage());
    // Added before the splash is created, so the language folder is already searched when the
    // first scene looks for its files.
    if (!folder.empty()) engine::FileUtils::getInstance()->addSearchPath(folder, true);

    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);
    if (engine::Scene* splash = Splash::createScene()) director->runWithScene(splash);

    // Also moves the first-run flags on: isFirstRunAfterInstall stays true throughout the first
    // launch and turns false here on the second.
    KQUtils::start();
    KQUtils::randomize();
    _visitTimer->startStartTimer();
    Common::loadCommonEffect();
    if (DEBUG_NO_ADS) KQUtils::setAdsDisabled(true);
    KQUtils::setMoreGameEventCallbackEnabled();
    // Keeps a repeated launch call from registering a second listener, which would play each sound
    // twice.
    if (!_moreGameListener) {
        _moreGameListener = engine::EventListenerCustom::create("rhMoreGameEvent", onMoreGameEvent);
        _moreGameListener->retain();
        director->getEventDispatcher()->addEventListenerWithFixedPriority(_moreGameListener, 1);
    }
    KQUtils::logDebug(__func__, "-- APP TARGET Google --");
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::getInstance()->stopAnimation();
    KQUtils::pauseSound3x();
    _backgroundTime = KQUtils::millisecond();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::getInstance()->startAnimation();
    KQUtils::resumeSound();
    // Only a return from the background can be a new visit.
    if (_backgroundTime < 0) {
        KQUtils::logDebug(__func__, "not in the background; no new visit");
        KQUtils::onAppResume(false);
        return;
    }
    int64_t away = KQUtils::millisecond() - _backgroundTime;
    _backgroundTime = -1;
    // An absence of 59999 ms continues the visit; 60000 ms opens a new one.
    if (away >= kNewVisitMs) {
        // Forced, so the request does not depend on the shared interstitial counter, which it sets
        // back to 0; the ads-disabled switch can still stop it.
        KQUtils::showChartboostOnAppResume(true, false, 1);
        _visitTimer->startResumeTimer();
        KQUtils::onAppResume(true);
    } else {
        engine::logf(engine::LogLevel::Debug, "KQUtils", "%s: %s %d", __func__, "session resume less than:",
                     static_cast<int>(kNewVisitMs));
        KQUtils::onAppResume(false);
    }
}
