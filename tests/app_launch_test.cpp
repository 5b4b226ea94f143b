// Launch, life cycle and splash: the launch sequence through the application entry, the
// more-games events' sounds, the start timer's host actions, the splash's timing and its
// action 14, the sound and the 60000 ms rule of background and foreground, and one road from launch through the splash and the loading
// screen into two test scenes, checked against the desktop host's call log. All on the
// engine clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/config/config_language_setting.h"
#include "app/launch/app_delegate.h"
#include "app/launch/app_entry.h"
#include "app/launch/screen_scale.h"
#include "app/launch/splash.h"
#include "app/loading/loading.h"
#include "app/sound/kq_audio.h"
#include "engine/base/clock.h"
#include "engine/event/event.h"
#include "engine/event/event_dispatcher.h"
#include "engine/event/event_listener.h"
#include "engine/host/desktop_host.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "play/dialog/rh_toolbar.h"
#include "support/gestures.h"
#include "support/gl_support.h"
#include "support/shell_support.h"
#include "support/test_support.h"

using namespace engine;

namespace {

// A frame of 1/32 s: exact in the clock's microseconds and in the timers' floats. A timer
// counts from the frame after the one it was scheduled in, so a 2.0 s timer set at launch
// fires in the 65th frame, 2.03125 s on the clock.
constexpr float kDt = 1.0f / 32;
constexpr int64_t kFrameMs = 32;
constexpr int kStartTimerFrame = 64;  // 0-based
// A timer set from another timer starts its count a frame later still: a scene shown by the
// splash's second timer comes up to three frames after its due time.
constexpr int64_t kTimerSlackMs = 3 * kFrameMs;

std::vector<int> actionsOf(const std::vector<HostCall>& calls) {
    std::vector<int> out;
    for (const HostCall& c : calls) out.push_back(c.action);
    return out;
}

// The home scene stand-in: how much engine time its set-up takes, and when it was built.
int64_t s_homeSetUpMs = 0;
int s_homeBuilds = 0;
unsigned s_homeBuiltFrame = 0;
int64_t s_homeBuiltMs = 0;

Node* buildHome() {
    Clock::advance(static_cast<double>(s_homeSetUpMs) / 1000.0);
    ++s_homeBuilds;
    s_homeBuiltFrame = Director::getInstance()->getTotalFrames();
    s_homeBuiltMs = Clock::millisecond();
    Node* home = Node::create();
    home->setName("home");
    return home;
}

Splash* runningSplash() {
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (Node* child : scene->getChildren())
        if (auto* splash = dynamic_cast<Splash*>(child)) return splash;
    return nullptr;
}

class Launch : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::getInstance()->setSearchPaths({KQ_ASSETS});
        host = DesktopHost::install();
        kqtest::installLoadingStandIns();
        Splash::setHomeSceneBuilder(buildHome);
    }
    void step(int frames = 1) { kqtest::step(frames, kDt); }
    AppDelegate* launch() {
        kq_app_init();
        auto* app = dynamic_cast<AppDelegate*>(Application::getInstance());
        EXPECT_NE(app, nullptr);
        if (app) {
            EXPECT_TRUE(app->run());
        }
        return app;
    }

    DesktopHost* host = nullptr;
};

}  // namespace

TEST_F(Launch, TheLaunchSequence) {
    UserDefault::getInstance()->setIntegerForKey("LanguageType", 5);
    Application::setPlatformFrameSize(Size(1920, 1080));
    Director* director = Director::getInstance();
    ASSERT_FALSE(director->hasOpenGLView());
    kqtest::LogCapture log;
    ASSERT_NE(launch(), nullptr);
    kq_app_init();  // a second call keeps the one application object
    EXPECT_EQ(Application::getInstance(), Application::getInstance());

    GLContextAttrs attrs = Application::getGLContextAttrs();
    EXPECT_EQ(std::vector<int>({attrs.redBits, attrs.greenBits, attrs.blueBits, attrs.alphaBits, attrs.depthBits,
                                attrs.stencilBits}),
              std::vector<int>({8, 8, 8, 8, 24, 8}));

    // The view, the design and the scale factors of a 1920 x 1080 screen with no border.
    ASSERT_TRUE(director->hasOpenGLView());
    GLView* view = director->getOpenGLView();
    EXPECT_EQ(view->getViewName(), AppDelegate::kWindowTitle);
    EXPECT_EQ(view->getFrameSize(), Size(1920, 1080));
    EXPECT_EQ(view->getDesignResolutionSize(), Size(1363, 768));
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::NO_BORDER);
    EXPECT_FLOAT_EQ(TO_SCALE_WIDTH, 1.0f);
    EXPECT_NEAR(TO_SCALE_HEIGHT, 1080.0f * 1363.0f / 1920.0f / 768.0f, 1e-4f);
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);

    // Chinese, stored, and its folder first among the search paths.
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("LanguageType"), 1);
    EXPECT_EQ(ConfigLanguageSetting::instance()->getCurLanguage(), 1);
    const std::vector<std::string>& paths = FileUtils::getInstance()->getSearchPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths[0].substr(paths[0].size() - 6), "zh-cn/");

    // The bridge started (the first run's flag advanced), the more-games events asked for,
    // no interstitial at start-up, and the closing log line.
    EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("isFirstRunAfterInstall2", true));
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("isFirstRunAfterInstall", true));
    EXPECT_EQ(actionsOf(host->calls()), std::vector<int>({89}));
    EXPECT_TRUE(log.contains("applicationDidFinishLaunching: -- APP TARGET Google --", "KQUtils"));
    // The common sounds are registered.
    EXPECT_NE(Common::sound.findConParam("Common:button"), nullptr);
    EXPECT_GE(KQUtils::getEffectIndexByKey("button"), 0);

    // The splash is the first scene, without a transition.
    EXPECT_EQ(runningSplash(), nullptr);
    step();
    EXPECT_NE(runningSplash(), nullptr);
}

TEST_F(Launch, MoreGamesEventsPlayTheirSounds) {
    launch();
    struct Row {
        const char* text;
        const char* key;  // null: nothing plays
    };
    const std::vector<Row> rows = {
        {"show", "Common:popup"}, {"close", "Common:close"}, {"selected", "Common:button"},
        {"other", nullptr},       {"", nullptr},             {"Show", nullptr},
    };
    const char* const keys[] = {"Common:popup", "Common:close", "Common:button"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<int> before;
        for (const char* key : keys) before.push_back(Common::sound.findConParam(key)->soundId);
        Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("rhMoreGameEvent", row.text);
        for (size_t i = 0; i < 3; ++i) {
            const ConParam* param = Common::sound.findConParam(keys[i]);
            bool played = param->soundId != before[i];
            EXPECT_EQ(played, row.key && std::string(row.key) == keys[i]) << keys[i];
            if (played) {
                EXPECT_TRUE(KQUtils::isEffectPlaying(param->soundId));
            }
        }
    }
}

TEST_F(Launch, AViewTheEngineHasIsKept) {
    GLView* view = GLView::create("runner");
    view->setFrameSize(1024, 768);
    Director::getInstance()->setOpenGLView(view);
    launch();
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), view);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(1363, 768));
    EXPECT_NEAR(TO_SCALE_WIDTH, 1024.0f / 1363.0f, 1e-5f);
    EXPECT_FLOAT_EQ(TO_SCALE_HEIGHT, 1.0f);
}

TEST_F(Launch, TheStartTimerAsksTheHostAt2s) {
    launch();
    host->clearCalls();
    step(kStartTimerFrame);
    EXPECT_TRUE(host->callsFor(21).empty());
    step(1);
    std::vector<HostCall> calls = host->calls();
    ASSERT_EQ(actionsOf(calls), std::vector<int>({21, 22}));
    EXPECT_EQ(calls[0].text, ",1,com.kqplay.littlegarden");
    EXPECT_EQ(calls[1].text, ",,market://details?id=com.kqplay.littlegarden,0");
    step(200);
    EXPECT_EQ(host->callsFor(21).size(), 1u);
}

TEST_F(Launch, TheSplashShowsTheHomeSceneNoEarlierThan3000ms) {
    struct Row {
        int64_t setUpMs;
        bool shownAtOnce;
    };
    const std::vector<Row> rows = {{0, false}, {200, false}, {3500, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "home set-up of " << row.setUpMs << " ms");
        s_homeSetUpMs = row.setUpMs;
        s_homeBuilds = 0;
        host->clearCalls();
        Scene* splashScene = Splash::createScene();
        ASSERT_NE(splashScene, nullptr);
        Director::getInstance()->replaceScene(splashScene);
        step();  // the splash enters and is drawn
        Splash* splash = runningSplash();
        ASSERT_NE(splash, nullptr);
        int64_t start = splash->getStartTime();
        unsigned firstDrawn = Director::getInstance()->getTotalFrames() - 1;
        EXPECT_EQ(s_homeBuilds, 0);
        // Built on a later frame (the one-shot timer's first frame only starts its count).
        ASSERT_TRUE(kqtest::stepUntil([] { return s_homeBuilds > 0; }, 2, kDt));
        EXPECT_EQ(s_homeBuilds, 1);
        EXPECT_GT(s_homeBuiltFrame, firstDrawn);
        if (!kqtest::runningChild("home")) {
            ASSERT_TRUE(kqtest::stepUntil([] { return kqtest::runningChild("home") != nullptr; }, 200, kDt));
        }
        int64_t shown = Clock::millisecond();
        if (row.shownAtOnce) {
            EXPECT_EQ(shown, s_homeBuiltMs);
        } else {
            EXPECT_GE(shown - start, Splash::kMinimumShowMs);
            EXPECT_LE(shown - start, Splash::kMinimumShowMs + kTimerSlackMs);
        }
        std::vector<HostCall> calls = host->callsFor(14);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, "");
        EXPECT_EQ(calls[0].frame, Director::getInstance()->getTotalFrames() - 1);
        EXPECT_EQ(s_homeBuilds, 1);
        EXPECT_EQ(Director::getInstance()->getRunningScene()->getChildrenCount(), 1u);
    }
}

struct AwayCase {
    double awaySeconds;
    bool newVisit;
};

class LaunchVisit : public Launch, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(LaunchVisit, AReturnAfter60000msIsANewVisit) {
    const AwayCase& row = GetParam();
    AppDelegate* app = launch();
    ASSERT_NE(app, nullptr);
    step(100);
    host->clearCalls();
    kqtest::LogCapture log;

    int music = KQUtils::playBackgroundMusic("sound/bgm2.mp3", 1.0f);
    int effect = Common::sound.play("Common:popup");
    ASSERT_GT(music, 0);
    ASSERT_GT(effect, 0);
    app->applicationDidEnterBackground();
    EXPECT_TRUE(Director::getInstance()->isAnimationStopped());
    EXPECT_TRUE(KQUtils::isEffectPaused(music));
    EXPECT_TRUE(KQUtils::isEffectPaused(effect));
    EXPECT_EQ(app->getBackgroundTime(), Clock::millisecond());
    Clock::advance(row.awaySeconds);
    unsigned frames = Director::getInstance()->getTotalFrames();
    kqtest::step(3, 0);  // steps while away run no frame
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), frames);
    app->applicationWillEnterForeground();
    EXPECT_FALSE(Director::getInstance()->isAnimationStopped());
    EXPECT_TRUE(KQUtils::isEffectPlaying(music));
    EXPECT_TRUE(KQUtils::isEffectPlaying(effect));

    std::vector<HostCall> calls = host->calls();
    if (row.newVisit) {
        ASSERT_EQ(actionsOf(calls), std::vector<int>({31}));
        EXPECT_EQ(calls[0].text, "2");
    } else {
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(log.contains("applicationWillEnterForeground: session resume less than: 60000", "KQUtils"));
    }
    step(kStartTimerFrame);
    EXPECT_TRUE(host->callsFor(21).empty());
    step(1);
    EXPECT_EQ(host->callsFor(21).size(), row.newVisit ? 1u : 0u);
    EXPECT_EQ(host->callsFor(22).size(), row.newVisit ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Away, LaunchVisit,
                         ::testing::Values(AwayCase{59.999, false}, AwayCase{60.0, true}, AwayCase{120.0, true}));

TEST_F(Launch, AForegroundWithoutABackgroundIsNoNewVisit) {
    AppDelegate* app = launch();
    ASSERT_NE(app, nullptr);
    Clock::advance(120);
    step(100);
    host->clearCalls();
    app->applicationWillEnterForeground();
    step(100);
    EXPECT_TRUE(host->calls().empty());
}

TEST_F(Launch, FromLaunchThroughTheSplashIntoTwoScenes) {
    Application::setPlatformFrameSize(Size(1920, 1080));
    launch();
    ASSERT_TRUE(kqtest::stepUntil([] { return kqtest::runningChild("home") != nullptr; }, 200, kDt));
    EXPECT_EQ(actionsOf(host->calls()), std::vector<int>({89, 21, 22, 14}));
    EXPECT_EQ(host->callsFor(89)[0].frame, 0u);
    EXPECT_EQ(host->callsFor(21)[0].frame, static_cast<unsigned>(kStartTimerFrame));
    // The home scene is shown in the first frames at or after 3000 ms.
    // Frame f runs in the (f + 1)-th step, at (f + 1) frames on the clock.
    double shownMs = (host->callsFor(14)[0].frame + 1) * 1000.0 * kDt;
    EXPECT_GE(shownMs, 3000);
    EXPECT_LE(shownMs, 3000 + kTimerSlackMs);

    // Into the quiet scene through the loading screen.
    Loading::gotoScene(kqtest::kQuietScene, nullptr);
    EXPECT_FALSE(RHToolbar::isBackKeyEnabled());
    ASSERT_TRUE(kqtest::stepUntil(
        [] { return !Loading::isSceneChangeUnderWay() && kqtest::runningChild("quiet"); }, 200, kDt));
    EXPECT_TRUE(RHToolbar::isBackKeyEnabled());

    // Back out into the busy scene, whose one request completes half a second into loading.
    Loading::gotoScene(kqtest::kBusyScene, nullptr);
    ASSERT_TRUE(kqtest::stepUntil([] { return kqtest::preloadTasks() == 1; }, 200, kDt));
    step(16);
    kqtest::preloadComplete();
    ASSERT_TRUE(kqtest::stepUntil(
        [] { return !Loading::isSceneChangeUnderWay() && kqtest::runningChild("busy"); }, 200, kDt));
    EXPECT_TRUE(RHToolbar::isBackKeyEnabled());
    EXPECT_EQ(kqtest::shellWhats(), std::vector<std::string>({"built quiet", "preload busy", "built busy"}));
    // The loading screen asked the host for nothing.
    EXPECT_EQ(actionsOf(host->calls()), std::vector<int>({89, 21, 22, 14}));
}

TEST_F(Launch, ThePlatformsForegroundPostsTheEventAfterTheAppsStep) {
    AppDelegate* app = launch();
    ASSERT_NE(app, nullptr);
    bool runningWhenPosted = false;
    int posted = 0;
    auto* listener = EventListenerCustom::create("event_come_to_foreground", [&](EventCustom*) {
        ++posted;
        runningWhenPosted = !Director::getInstance()->isAnimationStopped();
    });
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    app->enterBackground();
    EXPECT_TRUE(Director::getInstance()->isAnimationStopped());
    EXPECT_EQ(posted, 0);
    app->enterForeground();
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(runningWhenPosted);
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}
