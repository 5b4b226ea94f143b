// The home scene, played from the launch: the start page with its run-in, balloon and zoom
// out into the landscape, an entry tap into a game and the way back home; then tables for
// the landscape's edge rule, spring-back and automatic scroll, drags that start on an
// entry, the interface buttons' debounce, the entries' destinations and idle cycles, the
// walking pair on fixture paths, and the start page's tool bar and information dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/config/config_data_template.h"
#include "app/config/config_language_setting.h"
#include "app/config/config_records.h"
#include "app/config/message_template.h"
#include "app/host/kq_host_actions.h"
#include "app/host/kq_utils_host.h"
#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "app/state/game_save_data.h"
#include "desktop/script/scene_query.h"
#include "engine/audio/sound_log.h"
#include "engine/event/input.h"
#include "engine/host/desktop_host.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/nodes/label.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scene.h"
#include "engine/scene/transition.h"
#include "play/characters/chef.h"
#include "play/dialog/rh_modal_dialog.h"
#include "play/dialog/rh_popup_menu.h"
#include "play/dialog/rh_toolbar.h"
#include "scenes/p051/p051.h"
#include "scenes/p051/pop_mission.h"
#include "scenes/p051/tool_bar_and_dialog.h"
#include "scenes/p051_fixture.h"
#include "support/gestures.h"
#include "support/scene_probe.h"
#include "support/scene_harness.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/button/kq_button.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using namespace engine;
using kqtest::SceneHarness;
using namespace p051test;

namespace {

constexpr int kTouch = 7;

// A play scene that has not landed yet takes its number from a stand-in, so an entry's
// change goes ahead and the loading screen shows where it leads.
Node* createStandIn(void*) {
    KQLayer* layer = KQLayer::create();
    layer->setName("standIn");
    return layer;
}
void registerStandIns() {
    for (int n : {1, 2, 3, 5, 7, 8, 9, 10, 11, P051::kDressingRoom})
        if (!PLoader::getLoader(n)) new PLoader(n, createStandIn, nullptr);
}

class HomeScene : public p051test::HomeTest {
protected:
    void SetUp() override { registerStandIns(); }

    // To the home scene; without the start page the launch flag is cleared before the
    // splash builds it.
    P051* launchHome(bool startPage) {
        if (!harness.launch()) return nullptr;
        if (!startPage) GameSaveData::getInstance()->setIsLaunchGame(false);
        if (!harness.runToHome()) return nullptr;
        P051* scene = home();
        EXPECT_NE(scene, nullptr) << harness.tree();
        return scene;
    }
    size_t hostCount(int action) const { return harness.host()->callsFor(action).size(); }
};

// ---- the playthrough ----

TEST_F(HomeScene, FromLaunchThroughTheStartPageIntoAGameAndBack) {
    P051* scene = launchHome(true);
    ASSERT_NE(scene, nullptr);
    // The start page: input locked, the tool bar sliding in with the host's more-games button.
    EXPECT_TRUE(scene->isStartPage());
    EXPECT_TRUE(scene->isInputLocked());
    EXPECT_EQ(hostCount(KQHostActionShowMoreGameButton), 1u);
    EXPECT_FALSE(scene->getPopupMenu()->isVisible());
    KQLayer* bg = scene->getBackground();
    const Vec2 bgAt = bg->getPosition();
    harness.tap("musichouse");
    harness.tap("headIcon");
    harness.dragTo("sceneBg", kqdesktop::touchPoint(bg) + Vec2(-200, 0));
    EXPECT_EQ(sounds("P051:001"), 0);
    EXPECT_FALSE(scene->isLeaving());
    EXPECT_EQ(bg->getPosition(), bgAt) << "the landscape keeps still under the start page";

    // The run-in: the balloon takes no tap outside its box, nor before the boy's happy end.
    KQSkeletonAnimation* balloon = dynamic_cast<KQSkeletonAnimation*>(harness.node("balloonSke"));
    ASSERT_NE(balloon, nullptr);
    harness.tapSlot("balloonSke", "box");
    EXPECT_EQ(sounds("Homepage:004"), 0) << "before the children arrived";
    ASSERT_TRUE(harness.runUntil([] { return sounds("P050:001") == 1; }, 4, "the girl's arrival"));
    harness.advance(1.8 - 0.3);  // the boy's happy animation is 1.8 s
    harness.tapSlot("balloonSke", "box");
    EXPECT_EQ(sounds("Homepage:004"), 0) << "during the boy's happy animation";
    harness.advance(0.4);
    harness.tapAt(balloon->convertToWorldSpace(Vec2(0, 30)));
    EXPECT_EQ(sounds("Homepage:004"), 0) << "on the basket, outside the box";
    // A press on the balloon that drags off it is no tap.
    Vec2 box;
    ASSERT_TRUE(kqdesktop::slotTouchPoint(balloon, "box", box));
    kqtest::drag(box, box + Vec2(0, -120), 10, kTouch);
    harness.step();
    EXPECT_EQ(sounds("Homepage:004"), 0) << "dragged off";

    harness.tapSlot("balloonSke", "box");
    ASSERT_EQ(sounds("Homepage:004"), 1);
    EXPECT_EQ(hostCount(KQHostActionHideMoreGameButton), 1u);
    harness.advance(P051::kIntroSeconds - 0.5);
    EXPECT_GT(bg->getScale(), P051::kSceneScale);
    EXPECT_TRUE(scene->isInputLocked());
    harness.advance(0.7);
    EXPECT_FLOAT_EQ(bg->getScale(), P051::kSceneScale);
    EXPECT_FALSE(scene->isInputLocked());
    EXPECT_FALSE(harness.node("homePageLayer")->isRunning()) << "the start page is removed";
    EXPECT_TRUE(scene->getPopupMenu()->isVisible());
    ASSERT_NE(scene->getGirl(), nullptr);
    EXPECT_FLOAT_EQ(scene->getGirl()->getScale(), 0.24f);
    EXPECT_EQ(scene->getGirl()->getParent(), scene->getPairLayer());
    EXPECT_EQ(scene->getBoy()->getParent(), scene->getPairLayer());
    const std::vector<HostCall> banners = harness.host()->callsFor(KQHostActionShowBanner);
    ASSERT_FALSE(banners.empty());
    EXPECT_NE(banners.back().text.find(",-2,"), std::string::npos) << "a banner at the bottom";
    // The walk: after the fade in the pair layer moves along its path.
    const Vec2 placed = scene->getPairLayer()->getPosition();
    harness.advance(3);
    EXPECT_NE(scene->getPairLayer()->getPosition(), placed);
    // The balloon's press is over: a drag on the landscape moves the near layer the other way.
    const float nearX = scene->getNearLayer()->getPositionX();
    EXPECT_FALSE(scene->isPressValid());
    const float bgX = bg->getPositionX();
    harness.dragTo("sceneBg", kqdesktop::touchPoint(bg) + Vec2(-200, 0));
    EXPECT_GT(scene->getNearLayer()->getPositionX(), nearX + 50);
    EXPECT_LT(bg->getPositionX(), bgX - 100);
    harness.advance(1);

    // An entry: its sound and click animation, then the game 0.5 s later with the stars at 0;
    // a second entry tapped meanwhile leads nowhere.
    GameSaveData::getInstance()->setScore(5);
    KQSkeletonAnimation* music = dynamic_cast<KQSkeletonAnimation*>(harness.node("musichouse"));
    ASSERT_NE(music, nullptr);
    harness.tap("musichouse");
    EXPECT_EQ(sounds("P051:001"), 1);
    EXPECT_EQ(music->getPlayingAnimationName(3), "aniClick");
    EXPECT_TRUE(scene->isLeaving());
    harness.tap("treehole");
    EXPECT_EQ(sounds("P051:001"), 1);
    harness.advance(P051::kEntryDelay - 0.2);
    EXPECT_EQ(loadingScreen(), nullptr);
    EXPECT_EQ(GameSaveData::getInstance()->getScore(), 5);
    EXPECT_EQ(loadingTarget(), 2);
    EXPECT_EQ(GameSaveData::getInstance()->getScore(), 0);

    // Back home: no start page, the pair walks at once.
    ASSERT_TRUE(harness.runUntil([] { return kqdesktop::sceneStands(); }, 10, "the game"));
    ASSERT_TRUE(harness.enterScene(P051::kGameNumber));
    P051* again = home();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isStartPage());
    EXPECT_FALSE(again->isInputLocked());
    EXPECT_FALSE(harness.node("homePageLayer")->isVisible());
    EXPECT_EQ(again->getToolBar(), nullptr);
    EXPECT_FLOAT_EQ(again->getGirl()->getScale(), 0.24f);
    EXPECT_EQ(again->getPairLayer()->getTag(), P051::kTagPair);
}

// ---- the landscape ----

class Landscape : public HomeScene {
protected:
    void SetUp() override {
        HomeScene::SetUp();
        scene = launchHome(false);
        ASSERT_NE(scene, nullptr);
        bg = scene->getBackground();
        near = scene->getNearLayer();
        bg->stopAllActions();
        v = scene->getVisibleRect();
    }
    // The background's position with its left edge `beyond` units past the visible left edge.
    float xWithLeftEdgeBeyond(float beyond) const {
        return v.getMinX() + bg->getContentSize().width * bg->getScaleX() * bg->getAnchorPoint().x - beyond;
    }
    P051* scene = nullptr;
    KQLayer* bg = nullptr;
    KQLayer* near = nullptr;
    Rect v;
};

TEST_F(Landscape, MarginsAreHalfTheExcessAtMostTheFullBand) {
    // The pack's background at 0.4 is 1920 x 960 on a 1363 x 768 screen: full bands.
    EXPECT_FLOAT_EQ(scene->getMarginX(), P051::kMarginX);
    EXPECT_FLOAT_EQ(scene->getMarginY(), P051::kMarginY);
    struct Row {
        float excess, full, margin;
    } rows[] = {{600, 256, 256}, {512, 256, 256}, {400, 256, 200}, {0, 256, 0}, {-80, 256, 0}};
    for (const Row& r : rows) EXPECT_FLOAT_EQ(P051::bandMargin(r.full, r.excess), r.margin) << r.excess;
}

TEST_F(Landscape, SpringBackLeavesTheBandBeyondEachEdge) {
    const float band = scene->getMarginX() * bg->getScaleX();
    struct Row {
        const char* what;
        float beyond;
        float moved;
    } rows[] = {
        {"exactly the band beyond the edge", band, 0},
        {"one unit less", band - 1, -1},
        {"far inside the band", 20, 20 - band},
    };
    for (const Row& r : rows) {
        bg->setPosition(xWithLeftEdgeBeyond(r.beyond), bg->getSavedPosition().y);
        near->setPosition(near->getSavedPosition());
        const Vec2 start = bg->getPosition();
        scene->checkResumeBound();
        harness.advance(P051::kSpringSeconds + 0.05);
        EXPECT_NEAR(bg->getPositionX() - start.x, r.moved, 0.01) << r.what;
        EXPECT_NEAR(near->getPositionX() - near->getSavedPosition().x, -0.5f * r.moved, 0.01) << r.what;
    }
}

TEST_F(Landscape, APinchReleasedPastALimitSnapsBackAndSpringsAtTheReleaseScale) {
    struct Row {
        float released, snapped;
        float placedFor;  // the left edge exactly the band beyond at this scale
        bool springs;
    } rows[] = {
        {0.82f, 0.8f, 0.82f, false},  // measured at 0.82, where nothing is missing
        {0.8f, 0.8f, 0.82f, true},    // the same place at 0.8 lacks the band
        {0.38f, 0.4f, 0.38f, false},
    };
    const float w = bg->getContentSize().width, ax = bg->getAnchorPoint().x;
    for (const Row& r : rows) {
        bg->stopAllActions();
        bg->setScale(r.released);
        const float x = v.getMinX() + (w * ax - scene->getMarginX()) * r.placedFor;
        bg->setPosition(x, bg->getSavedPosition().y);
        scene->onSceneTouchEnded(bg, nullptr);
        EXPECT_EQ(bg->getActionByTag(P051::kTagZoomSnap) != nullptr, r.released != r.snapped) << r.released;
        harness.advance(P051::kSnapSeconds + 0.05);
        EXPECT_NEAR(bg->getScale(), r.snapped, 1e-4) << r.released;
        EXPECT_EQ(std::fabs(bg->getPositionX() - x) > 1, r.springs) << r.released;
    }
}

TEST_F(Landscape, TheEdgesNeverComeInsideTheScreen) {
    // Far right, far up, then far left and down: every frame the edge comes back to the screen's.
    const float w = bg->getContentSize().width * bg->getScaleX(), h = bg->getContentSize().height * bg->getScaleY();
    bg->setPosition(v.getMaxX() + 500, v.getMaxY() + 500);
    harness.step();
    EXPECT_NEAR(bg->getPositionX() - w * bg->getAnchorPoint().x, v.getMinX(), 0.01);
    EXPECT_NEAR(bg->getPositionY() - h * bg->getAnchorPoint().y, v.getMinY(), 0.01);
    bg->setPosition(v.getMinX() - 2000, v.getMinY() - 2000);
    harness.step();
    EXPECT_NEAR(bg->getPositionX() + w * (1 - bg->getAnchorPoint().x), v.getMaxX(), 0.01);
    EXPECT_NEAR(bg->getPositionY() + h * (1 - bg->getAnchorPoint().y), v.getMaxY(), 0.01);
}

TEST_F(Landscape, AutomaticScrollStopsAtTheBand) {
    const Vec2 rest = bg->getSavedPosition();
    const float s = bg->getScaleX();
    // From the centre the room each way is the half excess less the band.
    const float roomX = (bg->getContentSize().width * s - v.size.width) / 2 - scene->getMarginX() * s;
    const float roomY = (bg->getContentSize().height * s - v.size.height) / 2 - scene->getMarginY() * s;
    struct Row {
        Vec2 offset, moved;
    } rows[] = {
        {Vec2(100, 0), Vec2(100 * s, 0)},
        {Vec2(5000, 0), Vec2(roomX, 0)},
        {Vec2(-5000, 0), Vec2(-roomX, 0)},
        {Vec2(0, 5000), Vec2(0, roomY)},
        {Vec2(0, -5000), Vec2(0, -roomY)},
    };
    for (const Row& r : rows) {
        bg->setPosition(rest);
        near->setPosition(near->getSavedPosition());
        scene->autoMoveSceneToPos(r.offset, 0.5f);
        harness.advance(0.6);
        EXPECT_NEAR(bg->getPositionX() - rest.x, r.moved.x, 0.01) << r.offset.x << "," << r.offset.y;
        EXPECT_NEAR(bg->getPositionY() - rest.y, r.moved.y, 0.01) << r.offset.x << "," << r.offset.y;
        EXPECT_EQ(near->getPosition(), near->getSavedPosition());
    }
}

TEST_F(Landscape, ADragFromAnEntryCancelsItsPressAndTheNearLayerFollowsFromThen) {
    const Vec2 bgStart = bg->getPosition(), nearStart = near->getPosition();
    Node* entry = harness.node("musichouse");
    const Vec2 from = kqdesktop::touchPoint(entry);
    Input::touchBegan(kTouch, from);
    harness.step();
    EXPECT_TRUE(scene->isPressValid());
    // Three small steps stay a press; the fourth passes the drag-out test.
    for (int i = 1; i <= 3; ++i) {
        Input::touchMoved(kTouch, from + Vec2(-3.0f * static_cast<float>(i), 0));
        harness.step();
    }
    EXPECT_TRUE(scene->isPressValid());
    const float bgBeforeDragOut = bg->getPositionX();
    EXPECT_EQ(near->getPosition(), nearStart) << "no following during the press";
    for (int i = 1; i <= 20; ++i) {
        Input::touchMoved(kTouch, from + Vec2(-9 - 15.0f * static_cast<float>(i), 0));
        harness.step();
    }
    EXPECT_FALSE(scene->isPressValid()) << "the drag-out test passed";
    const float bgMoved = bg->getPositionX() - bgStart.x, nearMoved = near->getPositionX() - nearStart.x;
    const float afterDragOut = bg->getPositionX() - bgBeforeDragOut;
    Input::touchEnded(kTouch, from + Vec2(-309, 0));
    harness.step(2);
    EXPECT_LT(bgMoved, -200);
    // From the drag-out on: half the background's way, the other way (one step behind).
    EXPECT_GT(nearMoved, 0);
    EXPECT_NEAR(nearMoved, -0.5f * afterDragOut, 8);
    EXPECT_EQ(sounds("P051:001"), 0);
    EXPECT_FALSE(scene->isLeaving());
    EXPECT_FALSE(scene->isPressing());
}

// ---- entries and buttons ----

TEST_F(HomeScene, EachEntryLeadsToItsGame) {
    struct Row {
        const char* node;
        int scene;
    } rows[] = {{"musichouse", 2}, {"gopherGame", 5}, {"monkeyGame", 7},
                {"treehole", 8},   {"anoleGame", 9},  {"clothHouse", P051::kDressingRoom}};
    ASSERT_NE(launchHome(false), nullptr);
    for (const Row& r : rows) {
        if (!home()) {
            ASSERT_TRUE(harness.enterScene(P051::kGameNumber)) << r.node;
        }
        harness.tap(r.node);
        EXPECT_EQ(loadingTarget(), r.scene) << r.node;
        // A game that preloads files may stand only after the loading screen's watchdog (10 s).
        ASSERT_TRUE(harness.runUntil([] { return kqdesktop::sceneStands(); }, SceneHarness::kSceneBoundSeconds, r.node));
        ASSERT_TRUE(harness.enterScene(P051::kGameNumber)) << r.node;
    }
}

TEST_F(HomeScene, ThePairTapLeavesAtOnceWithoutASound) {
    P051* scene = launchHome(false);
    ASSERT_NE(scene, nullptr);
    GameSaveData::getInstance()->setScore(3);
    clearSoundLog();
    // The pair layer takes the tap wherever the children stand.
    harness.tap("chefLayer");
    EXPECT_EQ(GameSaveData::getInstance()->getScore(), 0);
    EXPECT_TRUE(Loading::isSceneChangeUnderWay());
    EXPECT_EQ(loadingTarget(), P051::kDressingRoom);
    EXPECT_TRUE(soundLog().empty());
}

TEST_F(HomeScene, TheHeadIconLeadsToTheDressingRoomOnceAndKeepsTheStars) {
    P051* scene = launchHome(false);
    ASSERT_NE(scene, nullptr);
    GameSaveData::getInstance()->setScore(3);
    harness.tap("headIcon");
    EXPECT_EQ(sounds("Common:button"), 1);
    EXPECT_TRUE(scene->isLeaving());
    // A quick entry tap after it leads nowhere else.
    harness.tap("musichouse");
    EXPECT_EQ(sounds("P051:001"), 0);
    EXPECT_EQ(loadingTarget(), P051::kDressingRoom);
    EXPECT_EQ(GameSaveData::getInstance()->getScore(), 3);
}

TEST_F(HomeScene, InterfaceButtonsTakeOnePressASecond) {
    P051* scene = launchHome(false);
    ASSERT_NE(scene, nullptr);
    Node* gift = harness.node("giftBtnLayer");
    gift->setVisible(true);  // as while a mission exists
    // The entry the landscape shows under the button would take the presses it refuses.
    KQBase::convertToKQBase(harness.node("treehole"))->setEnabled(false, true);
    // The button's own square, which its touch area is.
    const Vec2 at = gift->convertToWorldSpace(Vec2(gift->getContentSize().width / 2, gift->getContentSize().height / 2));
    struct Row {
        double after;  // seconds since the last accepted press began
        bool accepted;
    } rows[] = {{0, true}, {0.5, false}, {1.2, true}, {0.9, false}, {1.1, true}};
    double acceptedAt = harness.seconds();
    for (const Row& r : rows) {
        harness.advance(std::max(0.0, acceptedAt + r.after - harness.seconds() - SceneHarness::kFrame));
        Input::touchBegan(kTouch, at);
        harness.step();
        if (r.accepted) acceptedAt = harness.seconds();
        harness.step(8);
        EXPECT_EQ(scene->isPressing(), r.accepted) << r.after;
        EXPECT_EQ(gift->getScale() > 1.01f, r.accepted) << r.after;
        Input::touchEnded(kTouch, at);
        harness.step(8);
        EXPECT_FALSE(scene->isPressing());
        // The fresh store's mission: an accepted press opened its dialog, which steps aside.
        if (PopMission* dialog = scene->getMissionDialog()) dialog->close(0);
    }
}

TEST_F(HomeScene, APressWhoseNodeLeavesTheStageEndsWithIt) {
    P051* scene = launchHome(false);
    ASSERT_NE(scene, nullptr);
    Node* entry = harness.node("treehole");
    Input::touchBegan(kTouch, kqdesktop::touchPoint(entry));
    harness.step(2);
    ASSERT_TRUE(scene->isPressing());
    // As a gift flight replaces an entry: the node goes before the finger lifts.
    RefPtr<Node> keep(entry);
    entry->removeFromParent();
    harness.step();
    EXPECT_FALSE(scene->isPressing());
    Input::touchEnded(kTouch, Vec2(10, 10));
    harness.step();
    harness.tap("musichouse");
    EXPECT_EQ(sounds("P051:001"), 1) << "the next entry still answers";
}

// Without the stand-ins: an entry whose game has not landed yet.
TEST(HomeWithoutGames, AnEntryWhoseGameIsMissingLeavesTheHomeUsable) {
    const char* missing = nullptr;
    for (const auto& entry : {std::make_pair("treehole", 8), std::make_pair("anoleGame", 9),
                              std::make_pair("monkeyGame", 7), std::make_pair("gopherGame", 5)})
        if (!PLoader::getLoader(entry.second)) missing = entry.first;
    if (!missing) GTEST_SKIP() << "every entry's game is registered";
    SceneHarness harness;
    ASSERT_TRUE(harness.launch());
    GameSaveData::getInstance()->setIsLaunchGame(false);
    ASSERT_TRUE(harness.runToHome());
    P051* scene = home();
    ASSERT_NE(scene, nullptr);
    for (int tap = 1; tap <= 2; ++tap) {
        harness.tap(missing);
        harness.advance(P051::kEntryDelay + 0.1);
        EXPECT_FALSE(scene->isLeaving()) << tap;
        EXPECT_FALSE(Loading::isSceneChangeUnderWay()) << tap;
        EXPECT_EQ(sounds("P051:001"), tap) << "the second tap still answers";
    }
}

// A home layout without what the scene looks up: the scene stands, with a log line, and
// its steps (the start page's included) run on without it.
class BrokenLayout : public ::testing::TestWithParam<const char*> {};

TEST_P(BrokenLayout, TheHomeSceneStandsWithoutItsNodes) {
    SceneHarness harness;
    ASSERT_TRUE(harness.launch());
    std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
    paths.insert(paths.begin(), std::string(KQ_FIXTURES) + "/scenes/" + GetParam() + "/");
    FileUtils::getInstance()->setSearchPaths(paths);
    kqtest::LogCapture log;
    ASSERT_TRUE(harness.runToHome());
    P051* scene = home();
    ASSERT_NE(scene, nullptr);
    harness.advance(12);
    harness.tapAt(Vec2(681, 384));
    kqtest::drag(Vec2(800, 400), Vec2(300, 300), 20, kTouch);
    harness.advance(2);
    EXPECT_TRUE(kqdesktop::sceneStands());
    if (!scene->getBackground()) {
        EXPECT_TRUE(log.contains("the home layout has no background"));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BrokenLayout, ::testing::Values("p051_empty", "p051_bare"));

// The idle cycles of the three animals, by the animation after each completion on track 0.
TEST_F(HomeScene, TheAnimalsRunTheirIdleCycles) {
    ASSERT_NE(launchHome(false), nullptr);
    auto* gopher = dynamic_cast<KQSkeletonAnimation*>(harness.node("gopherGame"));
    auto* monkey = dynamic_cast<KQSkeletonAnimation*>(harness.node("monkeyGame"));
    auto* lizard = dynamic_cast<KQSkeletonAnimation*>(harness.node("anoleGame"));
    ASSERT_TRUE(gopher && monkey && lizard);
    EXPECT_EQ(gopher->getUserString(), "gopherGame");
    EXPECT_EQ(monkey->getUserString(), "monkeyGame");
    EXPECT_EQ(lizard->getUserString(), "anoleGame");
    // Record what each starts on track 0, frame by frame, over 20 s.
    std::vector<std::string> seen[3];
    KQSkeletonAnimation* animals[] = {gopher, monkey, lizard};
    for (int f = 0; f < 20 * 60; ++f) {
        harness.step();
        for (int a = 0; a < 3; ++a) {
            const std::string name = animals[a]->getPlayingAnimationName(0);
            if (seen[a].empty() || seen[a].back() != name) seen[a].push_back(name);
        }
    }
    for (const std::string& name : seen[0]) EXPECT_TRUE(name == "aniIdle01" || name == "aniIdle02") << name;
    // The monkey eats after every three idle loops (0.9 s each), then idles again.
    ASSERT_GE(seen[1].size(), 4u);
    EXPECT_EQ(seen[1][0], "aniIdle");
    EXPECT_EQ(seen[1][1], "aniEat");
    EXPECT_EQ(seen[1][2], "aniIdle");
    // The lizard: a changed animation name marks aniEat and aniIdle02 after the run of idles.
    const std::vector<std::string> lizardCycle = {"aniIdle01", "aniEat", "aniIdle02", "aniIdle01", "aniEat"};
    ASSERT_GE(seen[2].size(), lizardCycle.size());
    EXPECT_EQ(std::vector<std::string>(seen[2].begin(), seen[2].begin() + 5), lizardCycle);
}

// ---- the sky, the small windmill and the interface layer ----

TEST_F(HomeScene, TwelveCloudsDriftAndEachThatEndsIsReplaced) {
    P051* scene = launchHome(false);
    ASSERT_NE(scene, nullptr);
    Node* sky = harness.node("cloudLayerFar");
    const float w = sky->getContentSize().width, h = sky->getContentSize().height;
    ASSERT_EQ(sky->getChildrenCount(), static_cast<size_t>(P051::kCloudCount));
    for (Node* cloud : sky->getChildren()) {
        // The first clouds start on the side edges (they have moved a little since).
        const float x = cloud->getPositionX();
        EXPECT_TRUE(x < 20 || x > w - 20) << x;
        EXPECT_GE(cloud->getScaleX(), 0.25f);
        EXPECT_LT(cloud->getScaleX(), 0.4f);
        EXPECT_GE(cloud->getOpacity(), 127);
    }
    // Every later cloud starts 0.3 to 0.6 times the layer's height from the left.
    for (int i = 0; i < 20; ++i) {
        Node* ended = sky->getChildren().front();
        ended->stopAllActions();
        ended->setTag(1);
        scene->cloudMoveEnd();
        ASSERT_EQ(sky->getChildrenCount(), static_cast<size_t>(P051::kCloudCount));
        const float x = sky->getChildren().back()->getPositionX();
        EXPECT_GE(x, 0.3f * h);
        EXPECT_LT(x, 0.6f * h);
    }
}

TEST_F(HomeScene, TheSmallWindmillAndTheHeadIconShowWhatWasStored) {
    ASSERT_NE(launchHome(false), nullptr);
    auto file = [&](const char* name) { return dynamic_cast<KQSprite*>(harness.node(name))->getSpriteFileName(); };
    // Nothing stored: the first stick and pin, the layout's own wheel, a still head icon.
    EXPECT_EQ(file("windmillSmall02"), "game/p003_windmill/stick/stick_01.png");
    EXPECT_EQ(file("windmillSmall03"), "game/p003_windmill/pin/pin_01.png");
    EXPECT_EQ(file("windmillSmall01"), "game/p051_scene/tings/windmill_wheel.png");
    EXPECT_FALSE(harness.node("hParNode")->isVisible());
    EXPECT_EQ(dynamic_cast<KQSkeletonAnimation*>(harness.node("headIcon"))->getPlayingAnimationName(0), "");
    const float rotation = harness.node("windmillSmall01")->getRotation();
    harness.advance(1.5);
    EXPECT_NEAR(harness.node("windmillSmall01")->getRotation() - rotation, -180, 4) << "a turn every 3 s";

    // The workshop's picture and choices, and new clothes: the next visit shows them.
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("P003WindMillStickIndex", 2);
    store->setIntegerForKey("P003WindMillPinIndex", 5);
    store->setBoolForKey("haveNewEquip", true);
    const std::string picture = KQUtils::getTemporaryFolderPath() + "p003_windmill.png";
    kqtest::writeFile(picture, kqtest::readFile(std::string(KQ_ASSETS) + "/game/p051_scene/tings/cloud01.png"));
    ASSERT_TRUE(harness.enterScene(P051::kGameNumber));
    EXPECT_EQ(file("windmillSmall02"), "game/p003_windmill/stick/stick_03.png");
    EXPECT_EQ(file("windmillSmall03"), "game/p003_windmill/pin/pin_06.png");
    EXPECT_EQ(file("windmillSmall01"), picture);
    EXPECT_TRUE(harness.node("hParNode")->isVisible());
    EXPECT_EQ(dynamic_cast<KQSkeletonAnimation*>(harness.node("headIcon"))->getPlayingAnimationName(0), "aniIdle");
    EXPECT_FLOAT_EQ(harness.node("headIcon")->getPositionX(), home()->getVisibleRect().getMaxX() - 65);
    EXPECT_FLOAT_EQ(harness.node("giftBtnLayer")->getPositionX(), harness.node("headIcon")->getPositionX());
}

TEST_F(HomeScene, ANewMissionIsAnnouncedOnArrivalAndTheSnapshotHidesTheInterface) {
    ASSERT_TRUE(harness.launch());
    GameSaveData::getInstance()->setIsLaunchGame(false);
    GameSaveData::getInstance()->setHaveNewMission(true);
    ASSERT_TRUE(harness.runToHome());
    EXPECT_EQ(sounds("P023:001"), 1);
    EXPECT_EQ(sounds("P051:006"), 1);
    EXPECT_EQ(sounds("P051:003"), 1);
    EXPECT_FALSE(GameSaveData::getInstance()->getHaveNewMission());
    P051* scene = home();
    ASSERT_NE(scene, nullptr);
    scene->onSnapshotBefore();
    EXPECT_FALSE(harness.node("uiLayer")->isVisible());
    scene->onSnapshotAfter();
    EXPECT_TRUE(harness.node("uiLayer")->isVisible());
}

// ---- the walking pair on fixture paths ----

struct FixturePoint {
    const char* name;
    float x;
};

class Walk : public HomeScene {
protected:
    void SetUp() override {
        HomeScene::SetUp();
        scene = launchHome(false);
        ASSERT_NE(scene, nullptr);
        girl = scene->getGirl();
        ASSERT_NE(girl, nullptr);
    }
    // Every one of the five paths becomes the fixture, so whichever path is drawn holds it.
    void setPaths(const std::vector<FixturePoint>& points) {
        for (int p = 1; p <= P051::kPathCount; ++p) {
            Node* layer = harness.node("path0" + std::to_string(p));
            layer->removeAllChildren();
            for (const FixturePoint& f : points) {
                Node* point = Node::create();
                point->setName(f.name);
                point->setPosition(f.x, 400);
                layer->addChild(point);
            }
        }
    }
    // Stops the walk in progress and puts the pair onto the fixture (as a path change does).
    void changeOntoFixture() {
        scene->getPairLayer()->stopAllActions();
        girl->stopAllActions();
        scene->npcChangePath();
    }
    int index() const { return girl->getPathItemIdx(); }
    bool moving() const { return scene->getPairLayer()->getNumberOfRunningActions() > 0; }

    P051* scene = nullptr;
    Chef* girl = nullptr;
};

TEST_F(Walk, ThePairWalksToAnEndTurnsAndWalksBack) {
    setPaths({{"pt", 1000}, {"pt", 1400}, {"pt", 1800}});
    changeOntoFixture();
    ASSERT_EQ(index(), 0);
    EXPECT_FALSE(girl->getIsLeft()) << "at the first point it faces right";
    // Fade in 0.5 s, then 4 s a leg at 100 units a second; looked at in the middle of legs.
    struct Row {
        double at;
        int index;
        bool left;
    } rows[] = {{2.5, 0, false}, {6.5, 1, false}, {10.5, 2, true}, {14.5, 1, true}, {18.5, 0, false}};
    const double start = harness.seconds();
    for (const Row& r : rows) {
        harness.advance(start + r.at - harness.seconds());
        EXPECT_EQ(index(), r.index) << r.at;
        EXPECT_EQ(girl->getIsLeft(), r.left) << r.at;
        EXPECT_EQ(scene->getBoy()->getIsLeft(), r.left) << r.at;
        const float x = scene->getPairLayer()->getPositionX();
        harness.step();
        EXPECT_EQ(scene->getPairLayer()->getPositionX() < x, r.left) << r.at;
    }
}

TEST_F(Walk, APathChangeEntersAtTheLastChangePoint) {
    struct Row {
        std::vector<FixturePoint> points;
        int entry;
        const char* facing;  // "left", "right" or "any"
    } rows[] = {
        {{{"pt", 1000}, {"nP_sp", 1300}, {"pt", 1600}, {"nP_sp", 1900}, {"pt", 2200}}, 3, "any"},
        {{{"pt", 1000}, {"pt", 1300}}, 0, "right"},
        {{{"pt", 1000}, {"nP_sp", 1300}}, 1, "left"},
    };
    for (const Row& r : rows) {
        setPaths(r.points);
        changeOntoFixture();
        EXPECT_EQ(index(), r.entry);
        if (std::string(r.facing) != "any") {
            EXPECT_EQ(girl->getIsLeft(), std::string(r.facing) == "left") << r.entry;
        }
        const Vec2 world = scene->getPathPoints()[static_cast<size_t>(r.entry)]->getParent()->convertToWorldSpace(
            scene->getPathPoints()[static_cast<size_t>(r.entry)]->getPosition());
        const Vec2 at = scene->getPairLayer()->getParent()->convertToWorldSpace(scene->getPairLayer()->getPosition());
        EXPECT_NEAR(at.distance(world), 0, 0.01) << r.entry;
        // The girl fades back in over 0.5 s.
        EXPECT_EQ(girl->getOpacity(), 0);
        harness.advance(P051::kPairFadeSeconds + 0.05);
        EXPECT_EQ(girl->getOpacity(), 255);
    }
}

TEST_F(Walk, ARestResumesTheWalkATenthOfASecondAfterItsAnimation) {
    // Point 0 arms the rest flag; at point 1, "np_rest", the pair rests.
    setPaths({{"pt", 1000}, {"np_rest", 1400}, {"pt", 1800}, {"pt", 2200}});
    changeOntoFixture();
    ASSERT_TRUE(harness.runUntil([&] { return girl->getWalkState() == Chef::kResting; }, 6, "the rest"));
    EXPECT_EQ(index(), 1);
    const double rested = harness.seconds();
    const std::string rest = girl->getSkeleton()->getPlayingAnimationName(0);
    const double t = girl->getSkeleton()->getAnimation(rest)->getDuration();
    ASSERT_TRUE(harness.runUntil([&] { return moving(); }, 4, "the walk after the rest"));
    EXPECT_NEAR(harness.seconds() - rested, t + P051::kRestExtraSeconds, 2.5 * SceneHarness::kFrame) << rest;
    EXPECT_EQ(girl->getWalkState(), Chef::kWalking);
}

TEST_F(Walk, PathsOfFewerThanTwoPointsAreSkipped) {
    setPaths({{"pt", 1000}, {"pt", 1400}});
    changeOntoFixture();
    const std::vector<Node*> walked = scene->getPathPoints();
    harness.advance(1);
    // With no path to change to, the pair comes back where it was and walks on.
    for (const std::vector<FixturePoint>& points : {std::vector<FixturePoint>{{"nP_sp", 1200}}, std::vector<FixturePoint>{}}) {
        for (int p = 1; p <= P051::kPathCount; ++p) {
            Node* layer = harness.node("path0" + std::to_string(p));
            // Keep the walked path's own nodes where they are: only the other layers change.
            if (!walked.empty() && walked.front()->getParent() == layer) continue;
            layer->removeAllChildren();
            for (const FixturePoint& f : points) {
                Node* point = Node::create();
                point->setName(f.name);
                layer->addChild(point);
            }
        }
        changeOntoFixture();
        EXPECT_EQ(scene->getPathPoints(), walked) << points.size();
        harness.advance(P051::kPairFadeSeconds + 0.05);
        EXPECT_EQ(girl->getOpacity(), 255) << points.size();
        EXPECT_TRUE(moving()) << points.size();
    }
}

TEST_F(HomeScene, WithNoWalkablePathTheStartPageStillPutsThePairIntoTheLandscape) {
    P051* scene = launchHome(true);
    ASSERT_NE(scene, nullptr);
    for (int p = 1; p <= P051::kPathCount; ++p) {
        Node* layer = harness.node("path0" + std::to_string(p));
        layer->removeAllChildren();
        if (p == 2) layer->addChild(Node::create());
    }
    harness.advance(P051::kRunInSeconds + 2);
    harness.tapSlot("balloonSke", "box");
    ASSERT_EQ(sounds("Homepage:004"), 1);
    harness.advance(P051::kIntroSeconds + 0.7);
    EXPECT_FALSE(harness.node("homePageLayer")->isRunning());
    EXPECT_EQ(scene->getGirl()->getParent(), scene->getPairLayer());
    EXPECT_EQ(scene->getBoy()->getParent(), scene->getPairLayer());
    EXPECT_EQ(scene->getGirl()->getOpacity(), 255);
    EXPECT_TRUE(scene->getPairLayer()->isVisible());
    EXPECT_EQ(scene->getPairLayer()->getTag(), P051::kTagPair);
}

// ---- the tool bar and the information dialog ----

class ToolBar : public ::testing::Test {
protected:
    static std::string setting(const char* key) {
        CommonTemplate* row = ConfigDataTemplate<CommonTemplate>::Tem(key);
        EXPECT_NE(row, nullptr) << key;
        return row ? row->value : "";
    }
    // The host answers before anything asks, as a device of that store and type would.
    void start(const std::string& store, const std::string& device) {
        FileUtils::getInstance()->setDefaultResourceRootPath(KQ_ASSETS);
        FileUtils::getInstance()->setSearchPaths({KQ_ASSETS});
        host = DesktopHost::install();
        host->setAnswer(KQHostActionPlatformStoreName, store);
        host->setAnswer(KQHostActionDeviceType, device);
        host->setAnswer(KQHostActionFeedbackText, "|device Android 14");
        Director::getInstance()->getOpenGLView()->setFrameSize(1363, 768);
        Director::getInstance()->getOpenGLView()->setDesignResolutionSize(1363, 768, ResolutionPolicy::NO_BORDER);
        Scene* scene = kqtest::runScene();
        container = Node::create();
        scene->addChild(container);
        bar = ToolBarAndDialog::create(container);
        bar->initToolbar();
        bar->restoreToolBarPosition();
        kqtest::step();
    }
    KQButton* button(int tag) const { return bar->getToolbar()->getButtonByTag(tag); }
    Vec2 at(int tag) const { return button(tag)->getPosition(); }
    void slide(bool hide) {
        bar->playBottomAni(hide, 0.2f);
        kqtest::step(20);
    }

    DesktopHost* host = nullptr;
    Node* container = nullptr;
    std::shared_ptr<ToolBarAndDialog> bar;
};

// The store name and device type are asked once a process: one process a row.
struct PlaceRow {
    const char* store;
    const char* device;
    bool info;
    Vec2 music;
};
const PlaceRow kPlaceRows[] = {{"GooglePlay", "Android", true, Vec2(1363 - 115, 25)},
                               {"Huawei_InTouch", "Android", false, Vec2(1363 - 115, 25)},
                               {"GooglePlay", "iPhone9,1", true, Vec2(1363 - 160, 20)}};

class ToolBarPlaces : public ToolBar, public ::testing::WithParamInterface<size_t> {};

TEST_P(ToolBarPlaces, ButtonsStandAtTheEdgesAndSlideInAndOut) {
    const PlaceRow& r = kPlaceRows[GetParam()];
    start(r.store, r.device);
    ASSERT_NE(button(ToolBarAndDialog::kTagParents), nullptr);
    ASSERT_NE(button(ToolBarAndDialog::kTagMusic), nullptr);
    ASSERT_EQ(button(ToolBarAndDialog::kTagInfo) != nullptr, r.info);
    EXPECT_EQ(bar->getToolbar()->getParent(), container);
    EXPECT_EQ(bar->getToolbar()->getLocalZOrder(), ToolBarAndDialog::kToolbarZOrder);
    EXPECT_EQ(button(ToolBarAndDialog::kTagParents)->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(button(ToolBarAndDialog::kTagMusic)->getAnchorPoint(), Vec2(1, 0));
    EXPECT_EQ(button(ToolBarAndDialog::kTagMusic)->getSpriteFileName(), "button/uiButton015.png");
    EXPECT_EQ(button(ToolBarAndDialog::kTagMusic)->getContentSize(), Size(80, 80));
    // Off screen first, then at their places, twice over, then off again.
    EXPECT_EQ(at(ToolBarAndDialog::kTagParents), Vec2(20, 768 + 100));
    EXPECT_EQ(at(ToolBarAndDialog::kTagMusic), r.music + Vec2(0, -100));
    for (int round = 0; round < 2; ++round) {
        slide(false);
        EXPECT_EQ(at(ToolBarAndDialog::kTagParents), Vec2(20, 768));
        EXPECT_EQ(at(ToolBarAndDialog::kTagMusic), r.music);
        if (r.info) {
            EXPECT_EQ(at(ToolBarAndDialog::kTagInfo), Vec2(20, 20));
        }
    }
    EXPECT_EQ(host->callsFor(KQHostActionShowMoreGameButton).size(), 2u);
    slide(true);
    EXPECT_EQ(at(ToolBarAndDialog::kTagParents), Vec2(20, 768 + 100));
    EXPECT_EQ(at(ToolBarAndDialog::kTagMusic), r.music + Vec2(0, -100));
    if (r.info) {
        EXPECT_EQ(at(ToolBarAndDialog::kTagInfo), Vec2(20, 20 - 100));
    }
    EXPECT_EQ(host->callsFor(KQHostActionHideMoreGameButton).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Stores, ToolBarPlaces, ::testing::Range<size_t>(0, 3));

TEST_F(ToolBar, ClicksReachTheHostActions) {
    start("GooglePlay", "Android");
    // The parents button: the host's parents dialog with the application id and the page.
    bar->onToolbarClick(button(ToolBarAndDialog::kTagParents), nullptr);
    ASSERT_EQ(host->callsFor(KQHostActionForParentDialog).size(), 1u);
    EXPECT_EQ(host->callsFor(KQHostActionForParentDialog)[0].text,
              "com.kqplay.littlegarden|" + setting(ToolBarAndDialog::kParentsPageKey));

    // The information button: the dialog, its labels from the text table.
    bar->onToolbarClick(button(ToolBarAndDialog::kTagInfo), nullptr);
    kqtest::step(40);
    RHModalDialog* dialog = kqtest::findIn<RHModalDialog>(Director::getInstance()->getRunningScene());
    ASSERT_NE(dialog, nullptr);
    KQLayerJson* layout = kqtest::findIn<KQLayerJson>(dialog);
    ASSERT_NE(layout, nullptr);
    const Rect shown = layout->getSelfRectInWorld();
    EXPECT_NEAR(shown.getMidX(), 1363 / 2.0f, 1) << "centred in the window";
    EXPECT_NEAR(shown.getMidY(), 768 / 2.0f, 1);
    auto* label = dynamic_cast<Label*>(layout->getSubNode("rate_us")->getChildByName("text"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), MessageTemplate::getText("info:rate_us"));
    EXPECT_FALSE(label->getString().empty());
    struct Row {
        const char* entry;
        int action;
        std::string text;
    } rows[] = {
        {"like_us", KQHostActionOpenURL,
         setting(ConfigLanguageSetting::instance()->getCurLanguage() == 1 ? ToolBarAndDialog::kSocialPageChineseKey
                                                                          : ToolBarAndDialog::kSocialPageKey)},
        // The feedback mail setting followed directly by the host's text for it.
        {"contact_us", KQHostActionSendEMail, setting("Google:EMAIL_FEEDBACK") + "|device Android 14"},
        {"rate_us", KQHostActionPromptForRating, ",,market://details?id=com.kqplay.littlegarden,0"},
    };
    for (const Row& r : rows) {
        bar->onInfoDialogClick(layout->getSubNode(r.entry), nullptr);
        ASSERT_EQ(host->callsFor(r.action).size(), 1u) << r.entry;
        EXPECT_EQ(host->callsFor(r.action)[0].text, r.text) << r.entry;
    }
    EXPECT_EQ(host->callsFor(KQHostActionFeedbackText).size(), 1u);
    bar->onInfoDialogClick(layout->getSubNode("close"), nullptr);
    kqtest::step(60);
    EXPECT_EQ(kqtest::findIn<RHModalDialog>(Director::getInstance()->getRunningScene()), nullptr) << "closed and removed";
}

TEST_F(ToolBar, LabelsShrinkToTheirBoxOnly) {
    Label* label = Label::create();
    label->setString("x");
    label->setDimensions(100, 60);  // a content size of 100 x 60
    struct Row {
        Size box;
        float scale;
    } rows[] = {{Size(200, 30), 0.5f},   // narrower than the box but twice as high
                {Size(50, 60), 0.5f},    // twice as wide
                {Size(400, 400), 1.0f},  // fits: left alone
                {Size(0, 40), 1.0f},     // an empty box leaves it alone
                {Size(40, 0), 1.0f}};
    for (const Row& r : rows) {
        label->setScale(1);
        ToolBarAndDialog::fitLabelToBox(label, r.box);
        EXPECT_FLOAT_EQ(label->getScale(), r.scale) << r.box.width << "x" << r.box.height;
    }
}

TEST_F(ToolBar, AMissingSettingSkipsItsActionWithALogLine) {
    start("GooglePlay", "Android");
    kqtest::LogCapture log;
    // The rating prompt's store page row missing, as a broken deployment table would have it.
    ASSERT_NE(ConfigDataTemplate<CommonTemplate>::Tem("Google:THIS_APP_STORE_URL"), nullptr);
    ConfigDataTemplate<CommonTemplate>::mapdata.erase("Google:THIS_APP_STORE_URL");
    KQLayerJson* layout = KQLayerJson::create("game/json/infoDialog.json");
    Director::getInstance()->getRunningScene()->addChild(layout);
    bar->onInfoDialogClick(layout->getSubNode("rate_us"), nullptr);
    EXPECT_TRUE(host->callsFor(KQHostActionPromptForRating).empty());
    EXPECT_FALSE(log.lines().empty());
}

}  // namespace
