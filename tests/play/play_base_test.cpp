// The scene base on a small test scene (registered under a number no scene uses, answering
// whatever scene number a test gives it): the set-up of a play scene and of the home scene,
// the per-number tables as the host hears them, the back button's timing, the finish
// operation, the banner band, the step after entering, the next button and the praise.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/config/message_template.h"
#include "app/host/kq_host_actions.h"
#include "app/host/kq_utils_host.h"
#include "app/launch/screen_scale.h"
#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "app/state/game_save_data.h"
#include "engine/audio/sound_log.h"
#include "engine/base/clock.h"
#include "engine/event/input.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/nodes/label.h"
#include "engine/nodes/particle_system.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "play/base/p_base.h"
#include "play/dialog/pop_finish.h"
#include "play/dialog/rh_popup_menu.h"
#include "play/utils/particle_system_quad_ex.h"
#include "support/scene_harness.h"
#include "support/shell_support.h"
#include "support/test_support.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_data_cache.h"
#include "toolkit/sprites/kq_sprite.h"

using namespace engine;
using kqtest::SceneHarness;

namespace {

// A number no scene uses (90 to 93 belong to the shell's, the harness's and the finish
// dialog's test scenes).
constexpr int kBaseScene = 94;
constexpr float kNear = 0.5f;

// What the test scene saw.
struct SceneRecord {
    int nextClicks = 0;
    int snapshots = 0;
    int infoDialogs = 0;
    int64_t enteredMs = -1;
    std::function<void()> onEntered;
};
SceneRecord s_record;
// The scene number the next test scene answers.
GameNumber s_number = 1;

class TestScene : public PBase {
public:
    explicit TestScene(GameNumber number) : _number(number) {}

    static TestScene* make(GameNumber number) {
        auto* scene = new TestScene(number);
        scene->autorelease();
        if (scene->init()) scene->initSceneJson("harness/board.json");
        scene->setName("baseTestScene");
        return scene;
    }
    static Node* createSceneNode(void* data) {
        TestScene* scene = make(s_number);
        scene->setSceneData(data);
        return scene;
    }

    GameNumber getGameNumber() override { return _number; }
    void onEnterTransitionDidFinish() override {
        if (s_record.onEntered) s_record.onEntered();
        PBase::onEnterTransitionDidFinish();
        s_record.enteredMs = Clock::millisecond();
    }
    void onNextButtonClick() override {
        ++s_record.nextClicks;
        PBase::onNextButtonClick();
    }
    // The dialogs themselves are tested apart: here only who asks for them.
    void showSnapshot(const char*) override { ++s_record.snapshots; }
    void showInfoDialog() override { ++s_record.infoDialogs; }
    // The praise layout as a broken pack would leave it: absent.
    void dropPraise() {
        if (_scoreJson) _scoreJson->removeFromParent();
        _scoreJson = nullptr;
    }

private:
    GameNumber _number;
};
PLoader s_baseRecord(kBaseScene, TestScene::createSceneNode, nullptr);

// The home scene's stand-in while the real one is not in the build: a change to 20 then
// goes through as it will with it.
Node* createHomeStandIn(void*) {
    KQLayer* root = KQLayer::create();
    root->setName("homeStandIn");
    return root;
}
void registerHomeWhenMissing() {
    // Records live for the whole process by design.
    if (!PLoader::getLoader(PBase::kHomeScene)) new PLoader(PBase::kHomeScene, createHomeStandIn, nullptr);
}

std::vector<std::string> events(SceneHarness& h, const std::string& prefix = std::string()) {
    std::vector<std::string> out;
    for (const HostCall& c : h.host()->callsFor(KQHostActionAnalyticsEvent))
        if (c.text.rfind(prefix, 0) == 0) out.push_back(c.text);
    return out;
}

int soundCount(const std::string& key) {
    int n = 0;
    for (const SoundLogEntry& e : soundLog()) n += e.key == key;
    return n;
}

Vec2 world(Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }

class BaseTest : public ::testing::Test {
protected:
    // Launches with the options, runs hostSetUp before the home scene and enters the test
    // scene answering number.
    TestScene* start(GameNumber number, const kqtest::HarnessOptions& options = kqtest::HarnessOptions(),
                     const std::function<void(DesktopHost*)>& hostSetUp = nullptr) {
        s_number = number;
        harness = std::make_unique<SceneHarness>(options);
        if (!harness->launch()) return nullptr;
        if (hostSetUp) hostSetUp(harness->host());
        registerHomeWhenMissing();
        if (!harness->runToHome()) return nullptr;
        // What the home scene played is not the test scene's.
        clearSoundLog();
        if (!harness->enterScene(kBaseScene)) return nullptr;
        for (Node* child : Director::getInstance()->getRunningScene()->getChildren())
            if (auto* scene = dynamic_cast<TestScene*>(child)) return scene;
        ADD_FAILURE() << "the test scene is not running";
        return nullptr;
    }
    std::unique_ptr<SceneHarness> harness;
};

}  // namespace

// ---- set-up ----

struct FrameCase {
    Size frame;
    Vec2 origin;
    Size visible;
};

class BaseSetUpTest : public BaseTest, public ::testing::WithParamInterface<FrameCase> {};

// A play scene: window and visible area, the interface layers, the back button in the
// visible area's upper left corner, the next button in its upper right corner, the banner
// band above it, the praise parked off screen, the layout in the middle.
TEST_P(BaseSetUpTest, PlaySceneBuildsItsPiecesInsideTheVisibleArea) {
    const FrameCase& c = GetParam();
    kqtest::HarnessOptions options;
    options.frame = c.frame;
    TestScene* scene = start(1, options, [](DesktopHost* host) { host->setAnswer(KQHostActionAdsSize, "{600,90}"); });
    ASSERT_NE(scene, nullptr);

    EXPECT_EQ(scene->getWinSize(), Size(1363, 768));
    EXPECT_NEAR(scene->getVisibleOrigin().x, c.origin.x, kNear);
    EXPECT_NEAR(scene->getVisibleOrigin().y, c.origin.y, kNear);
    EXPECT_NEAR(scene->getVisibleSize().width, c.visible.width, kNear);
    EXPECT_NEAR(scene->getVisibleSize().height, c.visible.height, kNear);
    EXPECT_EQ(scene->getVisibleRect().origin, scene->getVisibleOrigin());

    for (KQLayer* layer : {scene->getTopLayer(), scene->getBottomLayer()}) {
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getParent(), scene);
        EXPECT_EQ(layer->getLocalZOrder(), 1000);
    }
    EXPECT_EQ(scene->getPopupMenu(), nullptr);

    KQSprite* back = scene->getBackButton();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getParent(), scene->getTopLayer());
    EXPECT_EQ(back->getLocalZOrder(), 1000);
    EXPECT_EQ(back->getAnchorPoint(), Vec2(0, 1));
    EXPECT_FLOAT_EQ(back->getScale(), TO_SCALE_HEIGHT);
    EXPECT_NEAR(back->getPositionX(), c.origin.x + 10, kNear);
    EXPECT_NEAR(back->getPositionY(), 768 - c.origin.y - 10, kNear);
    EXPECT_TRUE(back->isEnabled());

    KQSprite* next = scene->getNextButton();
    ASSERT_NE(next, nullptr);
    const Size content = next->getContentSize();
    EXPECT_EQ(next->getParent(), scene->getTopLayer());
    EXPECT_EQ(next->getLocalZOrder(), 1000);
    EXPECT_NEAR(next->getPositionX(), c.visible.width + c.origin.x - content.width / 2 - 10, kNear);
    EXPECT_NEAR(next->getPositionY(), c.visible.height + c.origin.y - content.height / 2 - 10, kNear);
    EXPECT_EQ(next->getSavedPosition(), next->getPosition());
    EXPECT_FALSE(next->isVisible());
    EXPECT_FALSE(next->isEnabled());
    ParticleSystemQuadEx* particles = scene->getNextParticle();
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->getParent(), scene->getTopLayer());
    EXPECT_EQ(particles->getLocalZOrder(), 999);
    EXPECT_EQ(particles->getPosition(), next->getPosition());
    EXPECT_FALSE(particles->isActive());

    LayerColor* band = scene->getAdsBacking();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->getLocalZOrder(), 8000);
    EXPECT_EQ(band->getColor4B(), Color4B(110, 110, 110, 125));
    EXPECT_FLOAT_EQ(band->getContentSize().width, 1363);
    EXPECT_GT(scene->GetAdsH(), 0);
    EXPECT_FLOAT_EQ(scene->GetAdsH(), band->getContentSize().height);
    EXPECT_FALSE(scene->isAdsShown());
    const float top = c.origin.y + c.visible.height;
    EXPECT_NEAR(band->getPositionY(), top + scene->GetAdsH() + 5, kNear);
    EXPECT_NE(band->getActionByTag(PBase::kTagAdsPoll), nullptr);

    KQLayerJson* praise = scene->getScoreJson();
    ASSERT_NE(praise, nullptr);
    EXPECT_EQ(praise->getLocalZOrder(), 9999999);
    EXPECT_EQ(praise->getPosition(), Vec2(-999, -999));
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(scene->getScoreScale(i), 1.0f) << i;

    KQLayerJson* layout = scene->getSceneJson();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getLocalZOrder(), 0);
    EXPECT_EQ(layout->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(layout->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layout->getPosition(), Vec2(1363 / 2.0f, 384));
    scene->initSceneJson("harness/board.json");
    EXPECT_EQ(scene->getSceneJson(), layout) << "a second layout step keeps the first layout";
}

INSTANTIATE_TEST_SUITE_P(Frames, BaseSetUpTest,
                         ::testing::Values(FrameCase{Size(1024, 768), Vec2(169.5f, 0), Size(1024, 768)},
                                           FrameCase{Size(1600, 768), Vec2(0, 57.0f), Size(1363, 654.0f)}));

struct HomeCase {
    const char* store;
    const char* moreGames;
    bool rate;
    bool moreGame;
};

class BaseHomeTest : public BaseTest, public ::testing::WithParamInterface<HomeCase> {};

// The home scene: the pop-up menu in place of the back button, its buttons by the store's
// name and the host's more-games answer, and a back key that asks for the quit prompt.
TEST_P(BaseHomeTest, HomeSceneBuildsItsMenuByStoreAndMoreGames) {
    const HomeCase& c = GetParam();
    kqtest::HarnessOptions options;
    options.frame = Size(1024, 768);
    TestScene* scene = start(PBase::kHomeScene, options, [&c](DesktopHost* host) {
        host->setAnswer(KQHostActionPlatformStoreName, c.store);
        host->setAnswer(KQHostActionIsMoreGameEnabled, c.moreGames);
    });
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getBackButton(), nullptr);
    RHPopupMenu* menu = scene->getPopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getParent(), scene->getTopLayer());
    EXPECT_EQ(menu->getLocalZOrder(), 1000);
    EXPECT_TRUE(menu->isAutoCloseMenu());
    EXPECT_EQ(menu->getSavedPosition(), menu->getPosition());

    KQButton* main = menu->getButtonByTag(RHToolbar::kTagMenu);
    ASSERT_NE(main, nullptr);
    EXPECT_NEAR(main->getPositionX(), 169.5f + 60, kNear);
    EXPECT_NEAR(main->getPositionY(), 768 - 60, kNear);
    EXPECT_EQ(main->getLocalZOrder(), 100);
    for (int tag : {RHToolbar::kTagMenu, RHToolbar::kTagHome, RHToolbar::kTagMusic, PBase::kTagCamera}) {
        KQButton* button = menu->getButtonByTag(tag);
        ASSERT_NE(button, nullptr) << tag;
        EXPECT_EQ(button->getClickAniType(), 2) << tag;
        EXPECT_FALSE(button->getMoveEffect()) << tag;
    }
    EXPECT_EQ(menu->getButtonByTag(PBase::kTagInfo) != nullptr, c.rate);
    EXPECT_EQ(menu->getButtonByTag(PBase::kTagMoreGame) != nullptr, c.moreGame);
    EXPECT_EQ(menu->getHorizontalButtonCount(), 1);
    EXPECT_EQ(menu->getVerticalButtonCount(), 2 + (c.rate ? 1 : 0) + (c.moreGame ? 1 : 0));

    harness->host()->clearCalls();
    harness->key(RHToolbar::kKeyBack);
    std::vector<HostCall> quit = harness->host()->callsFor(RHToolbar::kHostActionQuitPrompt);
    ASSERT_EQ(quit.size(), 1u) << "the back key asks for the quit prompt once";
    EXPECT_EQ(quit[0].text, "");
}

INSTANTIATE_TEST_SUITE_P(Stores, BaseHomeTest,
                         ::testing::Values(HomeCase{"GooglePlay", "1", true, true},
                                           HomeCase{"Huawei_InTouch", "1", false, true},
                                           HomeCase{"GooglePlay", "0", true, false}));

// ---- per-number tables ----

struct NumberCase {
    GameNumber number;
    const char* id;
    const char* group;  // "_free", "_pay" or "" (no game events)
    bool miniGame;
    const char* music;  // "" for none
    std::vector<std::string> backEvents;
};

class BaseNumberTest : public BaseTest, public ::testing::WithParamInterface<NumberCase> {};

// What the host hears of a scene: the game-in event on entering, the game count of first
// scenes, the music, the back events (with the windmill's and the gopher's own), and the
// finish event; play-count and play-day events go out without an analytics id too.
TEST_P(BaseNumberTest, TablesReachTheHost) {
    const NumberCase& c = GetParam();
    TestScene* scene = start(c.number);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getGameIdForUmeng(), c.id);
    EXPECT_EQ(scene->isMiniGame(), c.miniGame);
    EXPECT_EQ(scene->getGameType(), std::string(c.group) == "_free" ? 1 : std::string(c.group) == "_pay" ? 2 : 0);
    EXPECT_EQ(scene->getGameName(), Common::getGameName(c.number));
    EXPECT_EQ(harness->sceneNumber(), c.number);
    EXPECT_EQ(GameSaveData::getInstance()->getCharBoostGameCount(), c.miniGame ? 1 : 0);

    const std::string suffix = std::string(c.group) + "," + c.id;
    const bool grouped = *c.group != 0;
    EXPECT_EQ(events(*harness, "gameIn"),
              grouped ? std::vector<std::string>{"gameIn" + suffix} : std::vector<std::string>{});

    // The music: a row whose file is in the pack is heard; one without a file is not.
    bool heard = false;
    for (const SoundLogEntry& e : soundLog())
        if (e.music && e.key == c.music) heard = true;
    if (*c.music && FileUtils::getInstance()->isFileExist(Common::sound.getSoundFilePath(c.music, nullptr))) {
        EXPECT_TRUE(heard) << c.music;
    }
    for (const SoundLogEntry& e : soundLog()) {
        if (e.music) {
            EXPECT_EQ(e.key, c.music) << "no other music starts";
        }
    }

    scene->onBackButtonClick(nullptr, nullptr);
    std::vector<std::string> back = events(*harness, "gameBack");
    for (const std::string& e : events(*harness, "p00")) back.push_back(e);
    std::vector<std::string> expected;
    if (grouped) expected.push_back("gameBack" + suffix);
    for (const std::string& e : c.backEvents) expected.push_back(e);
    EXPECT_EQ(back, expected);

    scene->pGameFinish();
    EXPECT_EQ(events(*harness, "gameFinish"),
              grouped ? std::vector<std::string>{"gameFinish" + suffix} : std::vector<std::string>{});
    EXPECT_EQ(events(*harness, "gameTime"), std::vector<std::string>{"gameTime,time1"});
    EXPECT_EQ(events(*harness, "gameDay").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, BaseNumberTest,
    ::testing::Values(NumberCase{1, "p001_teaparty", "_free", true, "BGM:p001_teaparty03", {}},
                      NumberCase{2, "p002_musicHouse", "_free", true, "", {}},
                      NumberCase{3, "p003_windmill", "_free", true, "BGM:p003_windmill", {"p003,back_deco"}},
                      NumberCase{4, "p003_windmill", "_free", false, "BGM:p003_windmill", {"p003,back_cloud"}},
                      NumberCase{5, "p004_gopherlost", "_pay", true, "BGM:p004_gopherlost", {"p004,back_maze"}},
                      NumberCase{6, "p004_gopherlost", "_pay", false, "BGM:p004_gopherlost", {"p004,back_door"}},
                      NumberCase{7, "p005_monkeyeat", "_pay", true, "BGM:p005_monkeyeat", {}},
                      NumberCase{8, "p006_treehole", "_pay", true, "BGM:p006_treehole", {}},
                      NumberCase{9, "p007_anolehunt", "_free", true, "BGM:p007_anolehunt", {}},
                      NumberCase{10, "p008_skymirror", "_pay", true, "BGM:p008_skymirror", {}},
                      NumberCase{11, "p009_cloudcatch", "_pay", true, "BGM:p009_cloudcatch", {}},
                      NumberCase{16, "", "", false, "BGM:p031_cloth", {}},
                      NumberCase{20, "", "", false, "BGM:p031_cloth", {}},
                      NumberCase{42, "", "", false, "", {}}));

TEST(BaseMissionIndexTest, IndexMapsToSceneNumbers) {
    TestScene scene(1);
    struct Case {
        int index;
        GameNumber first;
        GameNumber second;
    };
    for (const Case& c : {Case{-1, 1, 1}, Case{0, 1, 1}, Case{1, 1, 1}, Case{2, 2, 2}, Case{3, 3, 4}, Case{4, 5, 6},
                          Case{5, 7, 7}, Case{6, 8, 8}, Case{7, 9, 9}, Case{8, 10, 10}, Case{9, 11, 11},
                          Case{10, 1, 1}}) {
        EXPECT_EQ(scene.getGameNumberByIndex(c.index, false), c.first) << c.index;
        EXPECT_EQ(scene.getGameNumberByIndex(c.index, true), c.second) << c.index;
    }
}

// ---- back button ----

// Two clicks 300 ms apart and a back key 400 ms after the first leave the scene once: the
// layout is off at once and the change home starts 0.3 s after the click.
TEST_F(BaseTest, BackButtonLeavesOnceAfterAPause) {
    TestScene* scene = start(1);
    ASSERT_NE(scene, nullptr);
    KQSprite* back = scene->getBackButton();
    ASSERT_NE(back, nullptr);
    harness->host()->clearCalls();
    const int buttonSounds = soundCount("Common:button");

    harness->tap("backButton");
    const int64_t clickedAt = Clock::millisecond();
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(scene->getSceneJson()->isEnabled());
    EXPECT_TRUE(GameSaveData::getInstance()->getIsBackGame());
    EXPECT_FALSE(Loading::isSceneChangeUnderWay());

    int64_t changeAt = -1;
    bool tappedAgain = false, keyed = false;
    while (Clock::millisecond() - clickedAt < 700) {
        const int64_t since = Clock::millisecond() - clickedAt;
        if (!tappedAgain && since >= 300 - 17) {
            tappedAgain = true;
            harness->tapAt(world(back));
        } else if (!keyed && since >= 400) {
            keyed = true;
            harness->key(RHToolbar::kKeyBack);
        } else {
            harness->step();
        }
        if (changeAt < 0 && Loading::isSceneChangeUnderWay()) changeAt = Clock::millisecond() - clickedAt;
    }
    EXPECT_TRUE(tappedAgain && keyed);
    EXPECT_NEAR(static_cast<double>(changeAt), 300, 20);
    EXPECT_EQ(events(*harness, "gameBack"), std::vector<std::string>{"gameBack_free,p001_teaparty"});
    EXPECT_EQ(soundCount("Common:button") - buttonSounds, 1);
    Loading* loading = nullptr;
    harness->runUntil([&loading] { return (loading = kqtest::runningLoading()) != nullptr; }, 3, "the loading screen");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getGameNumber(), PBase::kHomeScene);
}

// The back key acts through the back button: while the button is off, the key does nothing.
TEST_F(BaseTest, BackKeyActsOnlyWhileTheButtonIsEnabled) {
    TestScene* scene = start(1);
    ASSERT_NE(scene, nullptr);
    scene->hideBackButton();
    EXPECT_FALSE(scene->getBackButton()->isVisible());
    harness->key(RHToolbar::kKeyBack);
    harness->advance(0.5);
    EXPECT_TRUE(events(*harness, "gameBack").empty());
    EXPECT_FALSE(Loading::isSceneChangeUnderWay());

    scene->onBackNoClick(nullptr, nullptr);
    harness->advance(1.0);  // past the bars' shared key pause
    harness->key(RHToolbar::kKeyBack);
    EXPECT_EQ(events(*harness, "gameBack").size(), 1u);
}

// ---- finish ----

struct FinishCase {
    GameNumber number;
    int missionIndex;
    bool keepsStars;
    bool keepsExp;
    bool completes;
};

class BaseFinishTest : public BaseTest, public ::testing::WithParamInterface<FinishCase> {};

// Stars and experience kept or drawn, the finish dialog, the sounds stopped, the mission
// completed or counted, and a second call ignored.
TEST_P(BaseFinishTest, FinishSetsScoresOpensTheDialogAndCountsTheMission) {
    const FinishCase& c = GetParam();
    TestScene* scene = start(c.number);
    ASSERT_NE(scene, nullptr);
    GameSaveData* state = GameSaveData::getInstance();
    state->setScore(7);
    state->setGotExp(33);
    state->setMissionGameIndex(c.missionIndex);
    state->setIsMissionComplete(false);
    UserDefault::getInstance()->setIntegerForKey("missionData", 0);
    Common::sound.play("Common:button");

    scene->pGameFinish();
    if (c.keepsStars) {
        EXPECT_EQ(state->getScore(), 7);
    } else {
        EXPECT_GE(state->getScore(), 2);
        EXPECT_LE(state->getScore(), 4);
    }
    // The finish dialog takes the experience won into "npcExp" (level 1 needs more than 80).
    const int won = harness->storedInt("npcExp");
    if (c.keepsExp) {
        EXPECT_EQ(won, 33);
    } else {
        EXPECT_TRUE(won == 75 || won == 80) << won;
    }

    PopFinish* dialog = nullptr;
    for (Node* child : scene->getChildren())
        if (auto* d = dynamic_cast<PopFinish*>(child)) dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getLocalZOrder(), 999999);
    const ConParam* button = Common::sound.findConParam("Common:button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->state, ConParam::kDone);
    EXPECT_FALSE(button->paused);

    EXPECT_EQ(state->getIsMissionComplete(), c.completes);
    EXPECT_EQ(state->getMissionGameIndex(), c.completes ? 0 : c.missionIndex);
    EXPECT_EQ(harness->storedInt("missionData"), c.completes ? 0 : 1000000);
    EXPECT_TRUE(scene->isGameFinished());

    kqtest::LogCapture log;
    scene->pGameFinish();
    EXPECT_TRUE(log.contains("finished already"));
    EXPECT_EQ(harness->storedInt("playGameCount"), 1);
    EXPECT_EQ(harness->storedInt("missionData"), c.completes ? 0 : 1000000);
    EXPECT_EQ(events(*harness, "gameTime").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Finishes, BaseFinishTest,
                         ::testing::Values(FinishCase{1, 0, false, true, false}, FinishCase{2, 2, false, false, true},
                                           FinishCase{3, 3, false, false, false}, FinishCase{4, 3, true, true, true},
                                           FinishCase{5, 4, false, false, false}, FinishCase{6, 4, false, false, true},
                                           FinishCase{9, 0, true, true, false}, FinishCase{11, 9, true, true, true},
                                           FinishCase{10, 1, false, false, false}));

// Two finishes in a day count twice and send "gameDay" once; one the next day sends it again.
TEST_F(BaseTest, PlayCountAndPlayDayOverTwoDays) {
    std::tm noon{};
    noon.tm_year = 2026 - 1900;
    noon.tm_mon = 5;
    noon.tm_mday = 10;
    noon.tm_hour = 12;
    const std::time_t day0 = std::mktime(&noon);
    kqtest::HarnessOptions options;
    options.epoch = day0;
    TestScene* scene = start(1, options);
    ASSERT_NE(scene, nullptr);
    scene->pGameFinish();
    TestScene::make(2)->pGameFinish();
    EXPECT_EQ(events(*harness, "gameTime"), (std::vector<std::string>{"gameTime,time1", "gameTime,time2"}));
    EXPECT_EQ(events(*harness, "gameDay"), std::vector<std::string>{"gameDay,day0"});

    DateSource::setEpoch(day0 + 24 * 3600);
    TestScene::make(7)->pGameFinish();
    EXPECT_EQ(events(*harness, "gameTime").back(), "gameTime,time3");
    EXPECT_EQ(events(*harness, "gameDay"), (std::vector<std::string>{"gameDay,day0", "gameDay,day1"}));
    EXPECT_EQ(harness->storedInt("playGameCount"), 3);
    EXPECT_EQ(harness->storedInt("playGameDay"), 1);
    DateSource::clear();
}

// ---- banner ----

// The band and the interface layer of the banner's side slide in when the banner shows and
// out when it goes, on the side it came in on, even when the host moved it meanwhile.
TEST_F(BaseTest, BannerBandFollowsTheHostsBanner) {
    TestScene* scene = start(1, kqtest::HarnessOptions(),
                             [](DesktopHost* host) { host->setAnswer(KQHostActionAdsSize, "{1363,90}"); });
    ASSERT_NE(scene, nullptr);
    LayerColor* band = scene->getAdsBacking();
    ASSERT_NE(band, nullptr);
    const float h = scene->GetAdsH();
    ASSERT_NEAR(h, 90, kNear);
    KQLayer* top = scene->getTopLayer();
    KQLayer* bottom = scene->getBottomLayer();
    const Vec2 backAt = world(scene->getBackButton());

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* visible;  // the host's answer to "really visible"
        float bandY;
        float topShift;
        float bottomShift;
    };
    const Step steps[] = {
        {"hidden at the start", [] {}, "", 768 + h + 5, 0, 0},
        {"appears at the bottom", [] {}, "Y", h, 0, h + 10},
        {"vanishes at the bottom", [] {}, "", -5, 0, 0},
        {"appears at the top", [] { Common::showAds(true); }, "Y", 768, -(h + 10), 0},
        {"moved to the bottom while shown", [] { Common::showAds(false); }, "Y", 768, -(h + 10), 0},
        {"vanishes where it came in", [] {}, "", 768 + h + 5, 0, 0},
    };
    for (const Step& s : steps) {
        s.act();
        harness->host()->setAnswer(KQHostActionIsAdsReallyVisible, s.visible);
        harness->advance(0.6);
        EXPECT_NEAR(band->getPositionY(), s.bandY, kNear) << s.what;
        EXPECT_NEAR(band->getPositionX(), 0, kNear) << s.what;
        EXPECT_NEAR(top->getPositionY() - top->getSavedPosition().y, s.topShift, kNear) << s.what;
        EXPECT_NEAR(bottom->getPositionY() - bottom->getSavedPosition().y, s.bottomShift, kNear) << s.what;
        EXPECT_NEAR(world(scene->getBackButton()).y - backAt.y, s.topShift, kNear) << s.what;
        EXPECT_EQ(scene->isAdsShown(), *s.visible != 0) << s.what;
    }
}

// The band asks for a bottom banner on entering and moves with the slide's duration.
TEST_F(BaseTest, BannerSlidesOverThePollInterval) {
    TestScene* scene = start(1, kqtest::HarnessOptions(),
                             [](DesktopHost* host) { host->setAnswer(KQHostActionAdsSize, "{1363,90}"); });
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(KQUtils::getAdsLastPosY(), -2) << "entering asks for a bottom banner";
    EXPECT_FALSE(harness->host()->callsFor(KQHostActionShowBanner).empty());
    harness->host()->setAnswer(KQHostActionIsAdsReallyVisible, "Y");
    LayerColor* band = scene->getAdsBacking();
    ASSERT_TRUE(harness->runUntil([&] { return scene->isAdsShown(); }, 0.5, "the band to show"));
    // Mid-slide: between its start (-5) and its end (90).
    harness->advance(0.1);
    EXPECT_GT(band->getPositionY(), -5 + 10);
    EXPECT_LT(band->getPositionY(), 90 - 10);
    harness->advance(0.2);
    EXPECT_NEAR(band->getPositionY(), 90, kNear);

    harness->host()->clearCalls();
    scene->onExit();
    EXPECT_EQ(harness->host()->callsFor(KQHostActionHideBanner).size(), 1u) << "leaving hides the banner";
    scene->onEnter();
}

// ---- after entering ----

// The loading number, the game count of first scenes, and the purge of unused skeleton data
// 0.1 s after the step.
TEST_F(BaseTest, AfterEnteringPurgesUnusedDataATenthLater) {
    const std::string skeleton = "game/skeleton/MC/Tobin.json";
    s_record.onEntered = [skeleton] {
        KQSkeletonDataCache::getInstance()->addSkeletonData(skeleton, "game/skeleton/MC/Tobin.atlas");
    };
    std::vector<std::pair<int64_t, bool>> samples;
    // Sample every frame from the step on.
    s_number = 5;
    harness = std::make_unique<SceneHarness>();
    ASSERT_TRUE(harness->launch() && harness->runToHome());
    Loading::gotoScene(kBaseScene, nullptr);
    ASSERT_TRUE(harness->runUntil([] { return s_record.enteredMs >= 0; }, 10, "the test scene's entry"));
    while (Clock::millisecond() - s_record.enteredMs < 200) {
        samples.emplace_back(Clock::millisecond() - s_record.enteredMs,
                             KQSkeletonDataCache::getInstance()->getSkeletonData(skeleton) != nullptr);
        harness->step();
    }
    ASSERT_FALSE(samples.empty());
    EXPECT_TRUE(samples.front().second) << "the data is there after the step";
    int64_t goneAt = -1;
    for (const auto& [ms, present] : samples)
        if (!present && goneAt < 0) goneAt = ms;
    EXPECT_NEAR(static_cast<double>(goneAt), 100, 20);
    EXPECT_EQ(harness->sceneNumber(), 5);
    EXPECT_EQ(GameSaveData::getInstance()->getCharBoostGameCount(), 1);
    s_record.onEntered = nullptr;
}

// ---- next button ----

// Shown: enabled once it has appeared, with its particles; it first pulses 3 s later, then
// in cycles of three pulses with 5 s between cycles. A click calls the scene's override,
// which hides it.
TEST_F(BaseTest, NextButtonShowsPulsesAndClicks) {
    TestScene* scene = start(1);
    ASSERT_NE(scene, nullptr);
    KQSprite* next = scene->getNextButton();
    const int cues = soundCount("P001:002");
    scene->showNextButton();
    EXPECT_EQ(soundCount("P001:002") - cues, 1);
    ASSERT_TRUE(harness->runUntil([&] { return next->isEnabled(); }, 2, "the next button to be enabled"));
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(scene->getNextParticle()->isVisible());
    EXPECT_TRUE(scene->getNextParticle()->isActive());
    scene->showNextButton();
    EXPECT_EQ(soundCount("P001:002") - cues, 1) << "showing a shown button does nothing";

    // Rest periods: stretches of at least 1 s at the resting scale.
    const double shownAt = harness->seconds();
    std::vector<std::pair<double, double>> rests;
    double restStart = shownAt;
    bool resting = true;
    while (harness->seconds() - shownAt < 16) {
        harness->step();
        const bool atRest = std::fabs(next->getScale() - next->getSavedScale()) < 1e-3f;
        if (atRest && !resting) restStart = harness->seconds();
        if (!atRest && resting && harness->seconds() - restStart > 1) rests.emplace_back(restStart, harness->seconds());
        resting = atRest;
    }
    ASSERT_GE(rests.size(), 3u);
    // Each delayed start takes its first step a frame or two late.
    EXPECT_NEAR(rests[0].second - rests[0].first, 3.0, 0.1) << "the first pulse 3 s after it appeared";
    EXPECT_NEAR(rests[1].second - rests[1].first, 5.0, 0.1) << "5 s between cycles";
    EXPECT_NEAR(rests[2].second - rests[2].first, 5.0, 0.1);
    EXPECT_NEAR(rests[1].first - rests[0].second, 0.9, 0.1) << "three pulses of 0.3 s";

    harness->tapAt(world(next));
    EXPECT_EQ(s_record.nextClicks, 1);
    EXPECT_FALSE(next->isEnabled());
    harness->advance(1);
    EXPECT_FALSE(next->isVisible());
    EXPECT_FALSE(scene->getNextParticle()->isActive());
}

// A touch that slides off the button ends there: no click, and sliding back does not revive
// it; the pulsing stops with the touch.
TEST_F(BaseTest, NextButtonTouchEndsWhenTheFingerLeaves) {
    TestScene* scene = start(1);
    ASSERT_NE(scene, nullptr);
    KQSprite* next = scene->getNextButton();
    scene->showNextButton();
    ASSERT_TRUE(harness->runUntil([&] { return next->isEnabled(); }, 2, "the next button to be enabled"));

    const Vec2 at = world(next);
    const Vec2 off = at - Vec2(next->getContentSize().width, 0);
    Input::touchBegan(7, at);
    harness->step();
    EXPECT_FLOAT_EQ(next->getScale(), 1.1f);
    for (const Vec2& p : {at - Vec2(5, 0), off, off - Vec2(5, 0), at}) {
        Input::touchMoved(7, p);
        harness->step();
    }
    harness->step();
    EXPECT_FLOAT_EQ(next->getScale(), 1.0f);
    Input::touchEnded(7, at);
    harness->step();
    EXPECT_EQ(s_record.nextClicks, 0);
    EXPECT_FLOAT_EQ(next->getPositionX(), next->getSavedPosition().x) << "the button never moves";

    harness->advance(10);
    EXPECT_FLOAT_EQ(next->getScale(), 1.0f) << "no pulse after a touch";
    EXPECT_TRUE(next->isVisible());
}

// ---- praise ----

struct PraiseCase {
    float factor;
};

class BasePraiseTest : public BaseTest, public ::testing::WithParamInterface<PraiseCase> {};

// One of four labels, starting at 0.5 x s x k and springing to s = k x its scale, with its
// text, its voice and the particles, then the callback once.
TEST_P(BasePraiseTest, PraiseSpringsSpeaksAndCallsBackOnce) {
    const float k = GetParam().factor;
    TestScene* scene = start(1);
    ASSERT_NE(scene, nullptr);
    KQLayerJson* praise = scene->getScoreJson();
    ASSERT_NE(praise, nullptr);
    int calls = 0;
    clearSoundLog();
    scene->showScore(Vec2(300, 200), [&calls] { ++calls; }, k);

    EXPECT_EQ(praise->getPosition(), Vec2(300, 200));
    Label* shown = nullptr;
    int index = -1;
    const char* names[] = {"Goodjob", "Prettygood", "Bravo", "Welldone"};
    for (int i = 0; i < 4; ++i) {
        Label* label = praise->getSubLabel(names[i]);
        ASSERT_NE(label, nullptr);
        if (label->isVisible()) {
            EXPECT_EQ(shown, nullptr) << "one label only";
            shown = label;
            index = i;
        }
    }
    ASSERT_NE(shown, nullptr);
    const float s = k * scene->getScoreScale(index);
    EXPECT_FLOAT_EQ(shown->getScale(), 0.5f * s * k);
    EXPECT_EQ(shown->getString(), MessageTemplate::getText("commontips:tips0" + std::to_string(index + 1)));
    EXPECT_EQ(soundCount("Common:girl_praise0" + std::to_string(index + 1)), 1);
    int particles = 0;
    for (Node* child : praise->getChildren())
        if (dynamic_cast<ParticleSystemQuadEx*>(child) && child->getLocalZOrder() == 999999) ++particles;
    EXPECT_EQ(particles, 1);

    harness->advance(0.25);
    EXPECT_NEAR(shown->getScale(), s, 1e-3f) << "sprung to s";
    harness->advance(1.2);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(shown->isVisible());
    harness->advance(1);
    EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Factors, BasePraiseTest, ::testing::Values(PraiseCase{1.0f}, PraiseCase{0.5f}));

// Without its layout the praise still calls back, so the scene goes on; with none given,
// nothing is called.
TEST_F(BaseTest, PraiseWithoutItsLayoutStillCallsBack) {
    TestScene* scene = start(1);
    ASSERT_NE(scene, nullptr);
    scene->dropPraise();
    int calls = 0;
    kqtest::LogCapture log;
    scene->showScore(Vec2(300, 200), [&calls] { ++calls; }, 1);
    scene->showScore(Vec2(300, 200), nullptr, 1);
    EXPECT_TRUE(log.contains("no praise label"));
    harness->advance(1.5);
    EXPECT_EQ(calls, 1);
}

// A second praise while the first runs leaves the first's callback in place: each runs once.
TEST_F(BaseTest, SecondPraiseKeepsTheFirstsCallback) {
    TestScene* scene = start(1);
    ASSERT_NE(scene, nullptr);
    int first = 0, second = 0;
    scene->showScore(Vec2(300, 200), [&first] { ++first; }, 1);
    harness->advance(0.3);
    scene->showScore(Vec2(500, 300), [&second] { ++second; }, 1);
    EXPECT_EQ(scene->getScoreJson()->getPosition(), Vec2(500, 300));
    harness->advance(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

// A finish dialog that cannot be built (a cut-off layout in front of the pack) is left out;
// the finish still counts and reports.
TEST_F(BaseTest, FinishGoesOnWithoutItsDialog) {
    TestScene* scene = start(8);
    ASSERT_NE(scene, nullptr);
    FileUtils::getInstance()->addSearchPath(kqtest::fixture("play/base"), true);
    // In the cool-down after a completed mission (the home scene takes a new one on arrival).
    UserDefault::getInstance()->setIntegerForKey("missionData", 0);
    kqtest::LogCapture log;
    scene->pGameFinish();
    EXPECT_TRUE(log.contains("no finish dialog"));
    for (Node* child : scene->getChildren()) EXPECT_EQ(dynamic_cast<PopFinish*>(child), nullptr);
    EXPECT_EQ(events(*harness, "gameFinish"), std::vector<std::string>{"gameFinish_pay,p006_treehole"});
    EXPECT_EQ(harness->storedInt("playGameCount"), 1);
    EXPECT_EQ(harness->storedInt("missionData"), 1000000);
}

// The home menu's clicks by tag: more games with the app id and the store search, the
// camera at most once in 2 s, the home button reloading home with the launch flag.
TEST_F(BaseTest, HomeMenuClicksByTag) {
    TestScene* scene = start(PBase::kHomeScene);
    ASSERT_NE(scene, nullptr);
    RHPopupMenu* menu = scene->getPopupMenu();
    ASSERT_NE(menu, nullptr);
    DesktopHost* host = harness->host();
    host->clearCalls();

    scene->onPopupMenuClick(menu->getButtonByTag(PBase::kTagMoreGame), nullptr);
    std::vector<HostCall> more = host->callsFor(KQHostActionShowMoreGameDialog);
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(more[0].text, "com.kqplay.littlegarden,market://search?q=pub:kqplay");

    const int buttonSounds = soundCount("Common:button");
    scene->onPopupMenuClick(menu->getButtonByTag(RHToolbar::kTagMenu), nullptr);
    EXPECT_EQ(soundCount("Common:button") - buttonSounds, 1);
    scene->onPopupMenuClick(menu->getButtonByTag(RHToolbar::kTagMusic), nullptr);
    EXPECT_EQ(soundCount("Common:button") - buttonSounds, 1) << "the music button is the tool bar's own";

    KQButton* camera = menu->getButtonByTag(PBase::kTagCamera);
    scene->onPopupMenuClick(camera, nullptr);
    harness->advance(1.9);
    scene->onPopupMenuClick(camera, nullptr);
    EXPECT_EQ(s_record.snapshots, 1);
    harness->advance(0.2);
    scene->onPopupMenuClick(camera, nullptr);
    EXPECT_EQ(s_record.snapshots, 2);
    scene->onClickPhotoButton(nullptr, nullptr);
    EXPECT_EQ(s_record.snapshots, 3);
    scene->onPopupMenuClick(menu->getButtonByTag(PBase::kTagInfo), nullptr);
    EXPECT_EQ(s_record.infoDialogs, 1);

    GameSaveData::getInstance()->setIsLaunchGame(false);
    scene->onPopupMenuClick(menu->getButtonByTag(RHToolbar::kTagHome), nullptr);
    EXPECT_TRUE(GameSaveData::getInstance()->getIsLaunchGame());
    EXPECT_TRUE(Loading::isSceneChangeUnderWay()) << "home reloads at once";
}
