// The scene registry and the loading screen: registration, the scene names, the layout type
// tables and the layout chosen on the way home, the timing of a change (nothing queued,
// requests completing at chosen frames, the watchdog), building exactly once, the refusal of
// a second change, the sound at the start, the order of the freeing steps, the third
// layout's sound and wait, the second layout's skeleton sound, the back key and the
// interstitial on the way home. All on the engine clock with the test scenes of the shell
// support and the simulated audio engine over the sample asset pack.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/loading/loading.h"
#include "app/loading/loading_links.h"
#include "app/loading/p_loader.h"
#include "app/sound/kq_audio.h"
#include "app/state/game_save_data.h"
#include "engine/base/clock.h"
#include "engine/event/event_dispatcher.h"
#include "engine/host/desktop_host.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/transition.h"
#include "engine/skeleton/skeleton_animation.h"
#include "play/dialog/rh_toolbar.h"
#include "support/gestures.h"
#include "support/gl_support.h"
#include "support/shell_support.h"
#include "support/test_support.h"
#include "engine/image/texture2d.h"
#include "engine/image/texture_cache.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/preload/kq_layer_json_preload.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"
#include "toolkit/utils/kq_utils_capture.h"

using namespace engine;
using kqtest::shellCount;
using kqtest::shellTime;

namespace {

constexpr float kDt = 0.01f;
constexpr int64_t kFrameMs = 10;
// Actions started from callbacks start on the next frame, and a transition hands over on
// the frame after its end: a few frames of slack.
constexpr int64_t kSlackMs = 4 * kFrameMs;
// The watchdog's ten 1 s delays may each end a frame late (their time is summed in floats);
// a tick earlier or later would be a second off.
constexpr int64_t kWatchdogSlackMs = 10 * kFrameMs;

#define EXPECT_WITHIN(actual, expected, slack)              \
    do {                                                    \
        int64_t a_ = (actual), e_ = (expected);             \
        EXPECT_GE(a_, e_) << "expected at " << e_;          \
        EXPECT_LE(a_, e_ + (slack)) << "expected at " << e_; \
    } while (0)
#define EXPECT_AT(actual, expected) EXPECT_WITHIN(actual, expected, kSlackMs)

engine::Node* createOther(void*) { return engine::Node::create(); }

class LoadingScreen : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefault::setStorePath(":memory:");
        FileUtils::getInstance()->setSearchPaths({KQ_ASSETS});
        host = DesktopHost::install();
        kqtest::installLoadingStandIns();
        Director::getInstance()->runWithScene(Scene::create());
        step();
    }
    void step(int frames = 1) { kqtest::step(frames, kDt); }
    // Starts a change and steps until the loading layer's work has begun; its start time.
    int64_t switchTo(GameNumber number, void* data = nullptr) {
        Loading::gotoScene(number, data);
        bool started = kqtest::stepUntil(
            [] {
                Loading* loading = kqtest::runningLoading();
                return loading && loading->getStartTime() > 0;
            },
            500, kDt);
        EXPECT_TRUE(started);
        return started ? kqtest::runningLoading()->getStartTime() : -1;
    }
    // Steps until the change is over and the target's node runs.
    bool finishChange(const std::string& name) {
        return kqtest::stepUntil(
            [&] {
                return !Loading::isSceneChangeUnderWay() && kqtest::runningChild(name) != nullptr;
            },
            3000, kDt);
    }

    DesktopHost* host = nullptr;
};

}  // namespace

// ---- registry and names ----

TEST(SceneRegistry, TheFirstRecordOfANumberWins) {
    PLoader* first = PLoader::getLoader(kqtest::kQuietScene);
    ASSERT_NE(first, nullptr);
    static PLoader second(kqtest::kQuietScene, createOther, nullptr);
    EXPECT_EQ(PLoader::getLoader(kqtest::kQuietScene), first);
    EXPECT_NE(first->getCreateSceneSelector(), &createOther);
    EXPECT_EQ(first->getGameNumber(), kqtest::kQuietScene);
    EXPECT_EQ(first->getAsyncLoadSceneSelector(), nullptr);
    EXPECT_NE(PLoader::getLoader(kqtest::kBusyScene)->getAsyncLoadSceneSelector(), nullptr);
    EXPECT_EQ(PLoader::getLoader(12345), nullptr);
}

TEST(SceneRegistry, GameNamesAndNumbers) {
    const std::vector<std::pair<GameNumber, std::string>> names = {
        {1, "P001"},    {3, "P003_01"},       {4, "P003_02"},       {6, "P004_02"},       {11, "P009"},
        {12, "P021"},   {16, "P031"},         {19, "P050"},         {20, "P051"},         {21, "P061Loading1"},
        {23, "P063Loading3"}, {0, "P000"},    {24, "P024"},         {99, "P099"},         {1234, "P1234"},
    };
    for (const auto& row : names) EXPECT_EQ(Common::getGameName(row.first), row.second) << row.first;
    EXPECT_EQ(Common::s_gameNamesMap.size(), 23u);

    const std::vector<std::pair<std::string, GameNumber>> numbers = {
        {"P051", 20}, {"P003_02", 4}, {"P063Loading3", 23}, {"P099", 99}, {"X12abc", 12},
        {"P", 0},     {"", 0},        {"Pabc", 0},          {"p001", 1},          {"P99999999999", INT_MAX},
    };
    for (const auto& row : numbers) EXPECT_EQ(Common::getGameNumber(row.first), row.second) << row.first;
}

// ---- layout types ----

TEST(LoadingLinks, LoadingLayoutsComeFromTheLayoutLoader) {
    engine::Node* layout = LoadingLinks::get().createLayout(kqtest::fixture("layout/main.json"));
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(dynamic_cast<KQLayerJson*>(layout), nullptr);
    EXPECT_EQ(LoadingLinks::get().createLayout(kqtest::fixture("layout/malformed.json")), nullptr);
    ASSERT_NE(LoadingLinks::get().preloadTaskCount, nullptr);
    EXPECT_EQ(LoadingLinks::get().preloadTaskCount(), KQLayerJsonPreload::getInstance()->getTaskCount());
}

TEST(LoadingTypes, TablesByGameNumber) {
    struct Row {
        GameNumber number;
        int loading, miniGame;
        bool gameOut;
    };
    const std::vector<Row> rows = {
        {0, -1, -1, false}, {1, 0, 0, true},     {2, 0, 0, true},    {3, 0, 0, true},    {4, 3, 0, true},
        {5, 1, 1, true},    {6, 3, 1, true},     {7, 1, 1, true},    {8, 1, 1, true},    {9, 1, 1, true},
        {10, 2, 2, true},   {11, 2, 2, true},    {12, -1, -1, false}, {16, 0, -1, false}, {20, -1, -1, false},
        {21, -1, -1, false}, {-1, -1, -1, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Loading::getLoadingType(row.number), row.loading) << row.number;
        EXPECT_EQ(Loading::getMiniGameLoadingType(row.number), row.miniGame) << row.number;
        EXPECT_EQ(Loading::isGameOut(row.number), row.gameOut) << row.number;
    }
}

TEST_F(LoadingScreen, TheLayoutOfEachTargetAndOfTheWayHome) {
    struct Row {
        GameNumber number;
        int lastScene;        // the game state's loading number before
        const char* layout;   // "" for none
        bool black;
        int lastSceneAfter;
    };
    const std::vector<Row> rows = {
        {1, 5, "game/json/loading1.json", false, 5},   {16, 5, "game/json/loading1.json", false, 5},
        {5, 5, "game/json/loading2.json", false, 5},   {9, 5, "game/json/loading2.json", false, 5},
        {10, 5, "game/json/loading3.json", false, 5},  {4, 5, "", true, 5},
        {6, 5, "", true, 5},                           {kqtest::kQuietScene, 5, "", false, 5},
        {20, 10, "game/json/loading3.json", false, -1}, {20, 8, "game/json/loading2.json", false, -1},
        {20, 16, "game/json/loading1.json", false, -1}, {20, -1, "game/json/loading1.json", false, -1},
        {20, 4, "game/json/loading1.json", false, -1},  {20, 11, "game/json/loading3.json", false, -1},
    };
    Size win = Director::getInstance()->getWinSize();
    GameSaveData* state = GameSaveData::getInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "game " << row.number << " from " << row.lastScene);
        state->setGameLoading(row.lastScene);
        RefPtr<Loading> loading(Loading::create(row.number, nullptr, Loading::PHASE_1));
        ASSERT_NE(loading.get(), nullptr);
        EXPECT_EQ(state->getGameLoading(), row.lastSceneAfter);
        Node* layout = loading->getLayout();
        EXPECT_EQ(layout ? layout->getName() : std::string(), row.layout);
        EXPECT_EQ(loading->getColorLayer() != nullptr, row.black);
        if (layout) {
            EXPECT_EQ(layout->getParent(), loading.get());
            EXPECT_FALSE(layout->isIgnoreAnchorPointForPosition());
            EXPECT_EQ(layout->getAnchorPoint(), Vec2(0.5f, 0));
            EXPECT_EQ(layout->getPosition(), Vec2(win.width * 0.5f, 0));
        }
        if (row.black) {
            EXPECT_EQ(loading->getColorLayer()->getColor(), Color3B(0, 0, 0));
        }
        EXPECT_TRUE(loading->isClickAble());
        EXPECT_FALSE(loading->getClickEffect());
        EXPECT_TRUE(loading->isTouchSwallowsTouches());
        EXPECT_EQ(loading->getCustomizeTouchRect(), Rect(0, 0, win.width, win.height));
    }
}

// ---- timing ----

TEST_F(LoadingScreen, ASceneThatQueuesNothingIsBuiltAfterTheStepAndShownAt500ms) {
    int data = 7;
    // Events while no loading layer listens change nothing.
    kqtest::preloadRequest();
    kqtest::preloadComplete();
    int64_t asked = Clock::millisecond();
    int64_t start = switchTo(kqtest::kQuietScene, &data);
    EXPECT_AT(start, asked + 800);
    int64_t shown = kqtest::stepUntilShown(200, kDt);
    EXPECT_AT(shellTime("built quiet"), start + 100);
    EXPECT_AT(shown, start + 500);
    ASSERT_TRUE(finishChange("quiet"));
    EXPECT_AT(Clock::millisecond(), shown + 800);
    EXPECT_EQ(kqtest::runningChild("quiet")->getUserData(), &data);
    EXPECT_EQ(shellCount("built quiet"), 1);
}

TEST_F(LoadingScreen, RequestsCompletingAtChosenTimes) {
    struct Row {
        int requests;
        std::vector<int64_t> completions;  // ms after the work started
        int64_t built, shown;
    };
    const std::vector<Row> rows = {
        {3, {150, 200, 250}, 250, 500},
        {2, {300, 900}, 900, 900},
        {1, {600}, 600, 600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.requests << " requests");
        kqtest::shellEvents().clear();
        kqtest::setBusySceneRequests(row.requests);
        int64_t start = switchTo(kqtest::kBusyScene);
        size_t next = 0;
        kqtest::stepUntil(
            [&] {
                while (next < row.completions.size() && Clock::millisecond() >= start + row.completions[next]) {
                    kqtest::preloadComplete();
                    ++next;
                }
                return !Loading::s_isLoading;
            },
            3000, kDt);
        int64_t shown = Clock::millisecond();
        EXPECT_EQ(kqtest::preloadTasks(), 0);
        EXPECT_AT(shellTime("preload busy"), start + 100);
        EXPECT_AT(shellTime("built busy"), start + row.built);
        EXPECT_AT(shown, start + row.shown);
        ASSERT_TRUE(finishChange("busy"));
        EXPECT_EQ(shellCount("built busy"), 1);
    }
}

TEST_F(LoadingScreen, TheWatchdogGivesUpOnTheTenthTickWithoutACompletion) {
    struct Row {
        int requests;
        std::vector<int64_t> completions;
        int64_t built;
    };
    const std::vector<Row> rows = {
        // Ticks from 1100 ms after the start, every second; the tenth shows the scene.
        {1, {}, 10100},
        // A completion at 5150 ms sets the count back: the tenth tick after it is at 15100.
        {2, {5150}, 15100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.requests << " requests");
        kqtest::shellEvents().clear();
        kqtest::LogCapture log;
        kqtest::setBusySceneRequests(row.requests);
        int64_t start = switchTo(kqtest::kBusyScene);
        size_t next = 0;
        kqtest::stepUntil(
            [&] {
                if (next < row.completions.size() && Clock::millisecond() >= start + row.completions[next]) {
                    kqtest::preloadComplete();
                    ++next;
                }
                return shellCount("built busy") > 0;
            },
            3000, kDt);
        EXPECT_WITHIN(shellTime("built busy"), start + row.built, kWatchdogSlackMs);
        EXPECT_FALSE(Loading::s_isLoading);  // shown in the frame it was built
        EXPECT_TRUE(log.contains("loading error, wait async callback timeout.", "KQUtils"));
        ASSERT_TRUE(finishChange("busy"));
        while (kqtest::preloadTasks() > 0) kqtest::preloadComplete();
    }
}

TEST_F(LoadingScreen, TheSceneIsBuiltOncePerChange) {
    // The scene is built when its one request completes and shown at 500 ms; a request made
    // and completed in between brings the count to 0 again and must not build it twice.
    int64_t start = switchTo(kqtest::kBusyScene);
    ASSERT_TRUE(kqtest::stepUntil([] { return kqtest::preloadTasks() == 1; }, 50, kDt));
    kqtest::preloadComplete();
    EXPECT_EQ(shellCount("built busy"), 1);
    Loading* loading = kqtest::runningLoading();
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->isNextSceneBuilt());
    step(5);
    kqtest::preloadRequest();
    kqtest::preloadComplete();
    EXPECT_EQ(loading->getPendingCount(), 0);
    EXPECT_AT(kqtest::stepUntilShown(100, kDt), start + 500);
    ASSERT_TRUE(finishChange("busy"));
    step(1200);  // ten more watchdog seconds would tick if it still ran
    EXPECT_EQ(shellCount("built busy"), 1);
}

// ---- refusals, freeing, back key ----

TEST_F(LoadingScreen, ASecondChangeDuringAChangeIsRefused) {
    kqtest::LogCapture log;
    Loading::gotoScene(12345, nullptr);
    EXPECT_TRUE(log.contains("no scene registered for game 12345"));
    EXPECT_FALSE(Loading::isSceneChangeUnderWay());
    EXPECT_TRUE(RHToolbar::isBackKeyEnabled());

    Loading::gotoScene(kqtest::kQuietScene, nullptr);
    EXPECT_TRUE(Loading::s_isLoading);
    log.clear();
    Loading::gotoScene(kqtest::kBusyScene, nullptr);
    EXPECT_TRUE(log.contains("a scene change is under way; refused the change to 91"));
    // Refused again while the loading layer fades in.
    step(10);
    Loading::gotoScene(kqtest::kBusyScene, nullptr);
    ASSERT_TRUE(finishChange("quiet"));
    EXPECT_EQ(shellCount("built quiet"), 1);
    EXPECT_EQ(shellCount("preload busy"), 0);

    // Once the scene stands, the next change goes ahead.
    Loading::gotoScene(kqtest::kQuietScene, nullptr);
    EXPECT_TRUE(Loading::s_isLoading);
    ASSERT_TRUE(finishChange("quiet"));
    EXPECT_EQ(shellCount("built quiet"), 2);
}

TEST_F(LoadingScreen, AChangeAskedWhileTheSceneFadesInGoesAhead) {
    Loading::gotoScene(kqtest::kQuietScene, nullptr);
    ASSERT_TRUE(kqtest::stepUntil([] { return !Loading::s_isLoading; }, 500, kDt));
    auto fadingIn = [] {
        auto* fade = dynamic_cast<TransitionScene*>(Director::getInstance()->getRunningScene());
        return fade ? fade->getInScene()->getChildByName("quiet") : nullptr;
    };
    step(2);
    Node* quiet = fadingIn();
    ASSERT_NE(quiet, nullptr);
    int backs = 0;
    quiet->addChild(RHToolbar::createBackKey([&] {
        ++backs;
        Loading::gotoScene(kqtest::kBusyScene, nullptr);
    }));
    EXPECT_TRUE(RHToolbar::isBackKeyEnabled());
    EXPECT_FALSE(Loading::isSceneChangeUnderWay());

    // A back key 0.3 s into the fade-in: input is off during any transition, so the key
    // arms no debounce, and a press as soon as the scene stands (well within 800 ms) goes back.
    step(28);
    ASSERT_EQ(fadingIn(), quiet);
    kqtest::keyPress(RHToolbar::kKeyBack);
    EXPECT_EQ(backs, 0);
    ASSERT_TRUE(finishChange("quiet"));
    kqtest::keyPress(RHToolbar::kKeyBack);
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(Loading::s_isLoading);
    ASSERT_TRUE(finishChange("busy"));

    // A change asked 0.3 s into the fade-in (by a timer, an action or a host answer) goes
    // ahead, and the fade-in simply ends.
    kqtest::LogCapture log;
    Loading::gotoScene(kqtest::kQuietScene, nullptr);
    ASSERT_TRUE(kqtest::stepUntil([] { return !Loading::s_isLoading; }, 500, kDt));
    step(30);
    ASSERT_NE(fadingIn(), nullptr);
    Loading::gotoScene(kqtest::kBusyScene, nullptr);
    EXPECT_FALSE(log.contains("refused"));
    EXPECT_TRUE(Loading::s_isLoading);
    EXPECT_FALSE(RHToolbar::isBackKeyEnabled());
    ASSERT_TRUE(finishChange("busy"));
    EXPECT_EQ(shellCount("built quiet"), 2);
    EXPECT_EQ(shellCount("built busy"), 2);
    EXPECT_TRUE(RHToolbar::isBackKeyEnabled());
}

TEST_F(LoadingScreen, EverySoundStopsAtTheStart) {
    int music = KQUtils::playBackgroundMusic("sound/bgm2.mp3", 1.0f);
    int effect = Common::sound.play("Common:button");
    Common::sound.play("common:loading");
    Common::sound.pause("common:loading");
    ASSERT_GT(music, 0);
    ASSERT_GT(effect, 0);
    ASSERT_TRUE(Common::sound.isPaused("common:loading"));
    Loading::gotoScene(kqtest::kQuietScene, nullptr);
    EXPECT_FALSE(KQUtils::isEffectPlayingOrPaused(music));
    EXPECT_EQ(KQUtils::getBackgroundMusicId(), -1);
    EXPECT_FALSE(KQUtils::isEffectPlayingOrPaused(effect));
    for (const char* key : {"Common:button", "common:loading"}) {
        const ConParam* param = Common::sound.findConParam(key);
        ASSERT_NE(param, nullptr) << key;
        EXPECT_EQ(param->state, ConParam::kDone) << key;
        EXPECT_FALSE(param->paused) << key;
    }
}

TEST_F(LoadingScreen, FreeingRunsInOrderBeforeThePreloadAndTheCommonSounds) {
    // An unused skeleton entry, a key of the sound controller outside the common sounds, and
    // a last screenshot whose texture the test holds, so only the screenshot's release (not
    // the purge of unused textures) takes it from the cache.
    std::string kid = kqtest::fixture("toolkit_skeleton/kid");
    ASSERT_NE(KQSkeletonDataCache::getInstance()->addSkeletonData(kid + ".json", kid + ".atlas"), nullptr);
    Common::sound.play("common:loading");
    RefPtr<Texture2D> shot(KQUtils::captureScreenFromFile(kid + ".png"));
    ASSERT_TRUE(shot);
    static std::string s_shotKey;
    s_shotKey = TextureCache::getInstance()->getTextureFilePath(shot.get());
    ASSERT_NE(TextureCache::getInstance()->getTextureForKey(s_shotKey), nullptr);
    Director::getInstance()->addPurgeHandler([] {
        kqtest::recordShell(std::string("purge, skeletons ") +
                            std::to_string(KQSkeletonDataCache::getInstance()->getSkeletonDataCount()) +
                            (TextureCache::getInstance()->getTextureForKey(s_shotKey) ? ", screenshot" : "") +
                            (Common::sound.findConParam("common:loading") ? ", sound keys" : ""));
    });
    kqtest::setBusyPreloadProbe(
        [] { return ", sound keys " + std::to_string(Common::sound.getConParamCount()); });
    switchTo(kqtest::kBusyScene);
    kqtest::stepUntil([] { return shellCount("preload busy, sound keys 0") > 0; }, 100, kDt);
    const std::vector<std::string> expected = {"purge, skeletons 0, sound keys", "preload busy, sound keys 0"};
    EXPECT_EQ(kqtest::shellWhats(), expected);
    EXPECT_EQ(KQUtils::getLastScreenShotTexture(), nullptr);
    // The common sounds are back after the preload; the scene's own keys are not.
    EXPECT_NE(Common::sound.findConParam("Common:button"), nullptr);
    EXPECT_EQ(Common::sound.findConParam("common:loading"), nullptr);
    kqtest::setBusyPreloadProbe(nullptr);
}

TEST_F(LoadingScreen, TheThirdLayoutPlaysItsSoundAndWaits2500ms) {
    // Going home from the sky mirror.
    GameSaveData::getInstance()->setGameLoading(10);
    Loading::gotoPhase(20, nullptr, Loading::PHASE_1);
    ASSERT_TRUE(kqtest::stepUntil([] { return kqtest::runningLoading() != nullptr; }, 200, kDt));
    int64_t entered = Clock::millisecond();
    Loading* loading = kqtest::runningLoading();
    ASSERT_EQ(loading->getLoadingLayoutType(), LOADING_TYPE_3);
    EXPECT_EQ(kqtest::shellCount("layout game/json/loading3.json"), 1);
    const ConParam* sound = Common::sound.findConParam("common:loading2");
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(KQUtils::isEffectPlaying(sound->soundId));
    ASSERT_TRUE(kqtest::stepUntil([&] { return loading->getStartTime() > 0; }, 400, kDt));
    EXPECT_AT(loading->getStartTime(), entered + 2500);
    // Leave before the home scene is built: only the loading layer is under test here.
    Loading::s_isLoading = false;
    Director::getInstance()->replaceScene(Scene::create());
    step();
}

TEST_F(LoadingScreen, TheSecondLayoutsSkeletonEventsPlayTheLoadingSound) {
    RefPtr<Loading> loading(Loading::create(8, nullptr, Loading::PHASE_1));
    ASSERT_NE(loading->getLayout(), nullptr);
    Node* things = loading->getLayout()->getChildByName("things");
    ASSERT_NE(things, nullptr);
    auto* skeleton = dynamic_cast<skel::SkeletonAnimation*>(things->getChildByName("ani_loading"));
    ASSERT_NE(skeleton, nullptr);
    ASSERT_NE(skeleton->setAnimation(0, "clip", false), nullptr);
    EXPECT_EQ(Common::sound.findConParam("common:loading"), nullptr);
    skeleton->update(0.3f);  // crosses the first event
    const ConParam* sound = Common::sound.findConParam("common:loading");
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(KQUtils::isEffectPlaying(sound->soundId));
}

TEST_F(LoadingScreen, TheBackKeyIsOffFromTheStartUntilTheSceneFadesIn) {
    Loading::gotoScene(kqtest::kQuietScene, nullptr);
    EXPECT_FALSE(RHToolbar::isBackKeyEnabled());
    bool offThroughout = kqtest::stepUntil(
        [] { return RHToolbar::isBackKeyEnabled() || shellCount("built quiet") > 0; }, 500, kDt);
    EXPECT_TRUE(offThroughout);
    EXPECT_FALSE(RHToolbar::isBackKeyEnabled());
    kqtest::stepUntil([] { return RHToolbar::isBackKeyEnabled(); }, 100, kDt);
    EXPECT_FALSE(Loading::s_isLoading);
    EXPECT_NE(dynamic_cast<TransitionScene*>(Director::getInstance()->getRunningScene()), nullptr);
}

// ---- the way home ----

TEST_F(LoadingScreen, GoingHomeAsksForAnInterstitialAtAGameCountOf3) {
    struct Row {
        int count, countAfter;
        bool interstitial;
    };
    for (const Row& row : std::vector<Row>{{2, 2, false}, {3, 0, true}, {5, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "game count " << row.count);
        GameSaveData* state = GameSaveData::getInstance();
        state->setCharBoostGameCount(row.count);
        state->setIsBackGame(true);
        host->clearCalls();
        Loading::gotoPhase(20, nullptr, Loading::PHASE_1);
        ASSERT_TRUE(kqtest::stepUntil([] { return kqtest::runningLoading() != nullptr; }, 200, kDt));
        step();
        EXPECT_EQ(state->getCharBoostGameCount(), row.countAfter);
        EXPECT_FALSE(state->getIsBackGame());
        std::vector<HostCall> calls = host->callsFor(31);
        ASSERT_EQ(calls.size(), row.interstitial ? 1u : 0u);
        if (row.interstitial) {
            EXPECT_EQ(calls[0].text, "3");
        }
        // Leave before the home scene is built: only the loading layer is under test here.
        Loading::s_isLoading = false;
        Director::getInstance()->replaceScene(Scene::create());
        step();
    }
}
