// The home scene's gifts and missions: a whole mission cycle from the board into the game
// and back to the completed dialog and the reward's flight; the ways of closing that dialog;
// what each gift level places; the decorations' taps; the icon fit; giving up; the dialog
// used again; an entry tapped during the flight; and a dialog that cannot be built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/common/common.h"
#include "app/host/kq_host_actions.h"
#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "app/state/game_save_data.h"
#include "desktop/script/scene_query.h"
#include "engine/audio/sound_log.h"
#include "engine/event/input.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "play/base/p_base.h"
#include "play/dialog/pop_dialog.h"
#include "scenes/p051/p051.h"
#include "scenes/p051/pop_mission.h"
#include "scenes/p051_fixture.h"
#include "support/scene_probe.h"
#include "support/scene_harness.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using namespace engine;
using namespace p051test;

namespace {

// Mission 2 of the table: asker 3 asks for game 2, the music house.
constexpr int kMission = 2;
constexpr int kAsker = 3;
constexpr int kGame = 2;

// A play scene that has not landed yet: a scene on the base, so its finish runs as a game's.
class GameStandIn : public PBase {
public:
    explicit GameStandIn(GameNumber number) : _number(number) {}
    GameNumber getGameNumber() override { return _number; }

private:
    GameNumber _number;
};
Node* createGameStandIn(void*) {
    auto* scene = new GameStandIn(kGame);
    scene->autorelease();
    if (scene->init()) scene->initSceneJson("harness/board.json");
    return scene;
}
Node* createPlainStandIn(void*) { return KQLayer::create(); }
void registerStandIns() {
    if (!PLoader::getLoader(kGame)) new PLoader(kGame, createGameStandIn, nullptr);
    for (int n : {1, 3, 5, 7, 8, 9, 10, 11, P051::kDressingRoom})
        if (!PLoader::getLoader(n)) new PLoader(n, createPlainStandIn, nullptr);
}

int missionData(int level) { return 2000000 + kMission * 10000 + kAsker * 100 + level; }

// The centre of a node's own rectangle in world space.
Vec2 centreOf(Node* node) {
    const Size s = node->getContentSize();
    return node->convertToWorldSpace(Vec2(s.width / 2, s.height / 2));
}

class HomeGifts : public p051test::HomeTest {
protected:
    void SetUp() override { registerStandIns(); }

    // Launches to the home scene (no start page) with the store prepared by prepare.
    P051* launchHome(const std::function<void()>& prepare = nullptr) {
        if (!harness.launch()) return nullptr;
        GameSaveData::getInstance()->setIsLaunchGame(false);
        if (prepare) prepare();
        if (!harness.runToHome()) return nullptr;
        return home();
    }
    // A completed mission of game 2 that reaches level; home opens its dialog on arrival.
    P051* arriveWithCompleted(int level) {
        P051* scene = launchHome([level] {
            UserDefault* store = UserDefault::getInstance();
            store->setIntegerForKey("giftLevel", level - 1);
            store->setIntegerForKey("missionData", missionData(level));
            GameSaveData::getInstance()->setIsMissionComplete(true);
        });
        if (scene) harness.advance(0.5);
        return scene;
    }
    std::vector<std::string> events(const std::string& prefix) {
        std::vector<std::string> out;
        for (const HostCall& c : harness.host()->callsFor(KQHostActionAnalyticsEvent))
            if (c.text.rfind(prefix, 0) == 0) out.push_back(c.text);
        return out;
    }
    // The placed node of that name beside the placeholder, or null.
    Node* placed(const std::string& name) {
        Node* tings = harness.find("tings");
        std::function<Node*(Node*)> search = [&](Node* n) -> Node* {
            if (n->getName() == name) return n;
            for (Node* c : n->getChildren())
                if (Node* hit = search(c)) return hit;
            return nullptr;
        };
        return tings ? search(tings) : nullptr;
    }
    // What a placed node shows: a picture's file or a skeleton's base name.
    std::string shows(const std::string& name) {
        Node* node = placed(name);
        if (auto* sk = dynamic_cast<KQSkeletonAnimation*>(node)) return sk->getSkeletonDataFile();
        if (auto* sprite = dynamic_cast<KQSprite*>(node)) return sprite->getSpriteFileName();
        return node ? "other" : "";
    }
};

// ---- the mission cycle ----

TEST_F(HomeGifts, AMissionFromTheBoardIntoTheGameAndBackToItsReward) {
    P051* scene = launchHome([] { UserDefault::getInstance()->setIntegerForKey("missionData", missionData(1)); });
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getMission().game, kGame);
    // The board hangs at the game's place, the gift button shows.
    Node* board = scene->getMissionBoard();
    ASSERT_NE(board, nullptr);
    Node* place = harness.node("missionPos002");
    EXPECT_EQ(board->getParent(), place->getParent());
    EXPECT_EQ(board->getPosition(), place->getPosition());
    EXPECT_EQ(board->getTag(), P051::kTagMissionBoard);
    EXPECT_TRUE(harness.node("giftBtnLayer")->isVisible());

    // The board opens the new-mission dialog; the asker speaks once it has shown.
    clearSoundLog();
    harness.tapAt(centreOf(board));
    PopMission* dialog = scene->getMissionDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getType(), eMissionTypeNew);
    EXPECT_TRUE(dialog->isShowing());
    EXPECT_EQ(sounds("P023:005"), 0);
    harness.advance(1);
    EXPECT_EQ(sounds("P023:005"), 1);
    EXPECT_TRUE(harness.node("playBtn")->isVisible());
    EXPECT_FALSE(harness.node("GO")->isVisible());

    // Play: into game 2 with the stars at 0; its finish marks the mission done.
    GameSaveData::getInstance()->setScore(4);
    harness.tap("playBtn");
    EXPECT_EQ(loadingTarget(), kGame);
    EXPECT_EQ(GameSaveData::getInstance()->getScore(), 0);
    ASSERT_TRUE(harness.runUntil([] { return kqdesktop::sceneStands() && !loadingScreen(); }, 10, "the game"));
    auto* game = kqtest::findIn<PBase>(kqdesktop::playedScene());
    ASSERT_NE(game, nullptr);
    game->pGameFinish();
    EXPECT_TRUE(GameSaveData::getInstance()->getIsMissionComplete());

    // Home again: no board, the gift button, and after the entry the completed dialog.
    ASSERT_TRUE(harness.enterScene(P051::kGameNumber));
    P051* again = home();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getMissionBoard(), nullptr);
    harness.advance(0.5);
    ASSERT_NE(again->getMissionDialog(), nullptr);
    EXPECT_EQ(again->getMissionDialog()->getType(), eMissionTypeComplete);
    EXPECT_TRUE(again->getMissionDialog()->isShowing());
    EXPECT_EQ(harness.storedInt("giftLevel"), 1);
    EXPECT_EQ(events("deco"), std::vector<std::string>{"deco,deco_1"});
    EXPECT_FALSE(GameSaveData::getInstance()->getIsMissionComplete());

    // Stored before the dialog: with the state and the store gone, the next home shows the gift.
    GameSaveData::destroy();
    UserDefault::destroyInstance();
    GameSaveData::getInstance()->setIsLaunchGame(false);
    ASSERT_TRUE(harness.enterScene(P051::kGameNumber));
    EXPECT_EQ(shows("giftStarN"), "game/p051_scene/tings/star.png");
}

struct CloseCase {
    const char* what;
    std::vector<std::string> ways;  // "GO", "outside", "back", in order
};

class CompletedClose : public HomeGifts, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CompletedClose, EveryWayOfClosingFliesOneReward) {
    // Level 9: the tea party's earned table replaces its before object, an entry.
    P051* scene = arriveWithCompleted(9);
    ASSERT_NE(scene, nullptr);
    PopMission* dialog = scene->getMissionDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(harness.runUntil([&] { return dialog->isShown(); }, 2, "the dialog shown"));
    EXPECT_EQ(shows("giftTeapartyN"), "game/skeleton/p051_scene/table01.json");
    const Vec2 bgAt = scene->getBackground()->getPosition();
    clearSoundLog();
    for (const std::string& way : GetParam().ways) {
        if (way == "GO")
            harness.tap("GO");
        else if (way == "outside")
            harness.tapAt(Vec2(20, 20));
        else
            harness.key(6);
    }
    EXPECT_EQ(sounds("P051:005"), 1) << GetParam().what;
    EXPECT_FALSE(harness.node("giftBtnLayer")->isVisible());
    harness.advance(P051::kGiftFlySeconds + 0.3);
    EXPECT_NE(scene->getBackground()->getPosition(), bgAt) << "the landscape scrolled";
    EXPECT_EQ(shows("giftTeapartyN"), "game/skeleton/p051_scene/table02.json") << GetParam().what;
    EXPECT_EQ(placed("giftTeapartyN")->getTag(), 1) << "registered again as the tea party's entry";
    EXPECT_EQ(sounds("P051:005"), 1) << GetParam().what;
    EXPECT_FALSE(dialog->isShowing());
}

INSTANTIATE_TEST_SUITE_P(Ways, CompletedClose,
                         ::testing::Values(CloseCase{"GO", {"GO"}}, CloseCase{"outside", {"outside"}},
                                           CloseCase{"back", {"back"}}, CloseCase{"GO, back", {"GO", "back"}},
                                           CloseCase{"GO, outside", {"GO", "outside"}}));

// ---- placement ----

struct LevelCase {
    int level;
    std::vector<std::pair<const char*, const char*>> shown;  // name, what it shows ("" none)
};

class GiftLevels : public HomeGifts, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(GiftLevels, EachLevelPlacesItsGifts) {
    const LevelCase& c = GetParam();
    kqtest::LogCapture log;
    P051* scene = launchHome([&] { UserDefault::getInstance()->setIntegerForKey("giftLevel", c.level); });
    ASSERT_NE(scene, nullptr);
    for (const auto& row : c.shown) {
        const std::string want = row.second;
        const std::string got = shows(row.first);
        const bool picture = want.size() > 4 && want.compare(want.size() - 4, 4, ".png") == 0;
        EXPECT_EQ(got, want.empty() ? "" : (picture ? "game/p051_scene/tings/" + want : "game/skeleton/p051_scene/" + want + ".json"))
            << c.level << " " << row.first;
    }
    for (const char* what : {"placeholder", "fewer entries", "no gift row", "no picture", "no skeleton", "no particle"})
        EXPECT_FALSE(log.contains(what)) << what;
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, GiftLevels,
    ::testing::Values(
        LevelCase{-1, {{"giftTelescopeN", ""}, {"giftStarN", ""}, {"giftTeapartyN", ""}}},
        LevelCase{0,
                  {{"giftTelescopeN", "telescope01"}, {"giftTeapartyN", "table01"}, {"giftBalloonN", "balloon01"},
                   {"giftWindmillN", "windmill01"}, {"giftTreehouseN", "treehouse00.png"}, {"giftWaterN", "waterfall00"},
                   {"giftFlowerN", "flower01"}, {"giftStarN", ""}, {"giftFence01N", ""}}},
        LevelCase{5, {{"giftStarN", "star.png"}, {"giftFence01N", "fence00.png"}, {"giftTelescopeN", "telescope01"}}},
        LevelCase{8, {{"giftTelescopeN", "telescope03"}, {"giftTeapartyN", "table01"}}},
        LevelCase{19, {{"giftFence01N", "fence00.png"}, {"giftAccessoriesN", "accessories00.png"}, {"giftStarN", "starNone.png"}}},
        LevelCase{20, {{"giftFence01N", "fence01.png"}, {"giftFence02N", "fence011.png"}}},
        LevelCase{29, {{"giftTelescopeN", "telescope02"}, {"giftAccessoriesN", "accessories01.png"}, {"giftDorvoN", ""}}},
        LevelCase{30, {{"giftDorvoN", "dorvo.png"}, {"giftFlowerN", "flower02"}, {"giftWindmillN", "windmill02"}}},
        LevelCase{31, {{"giftTelescopeN", ""}, {"giftDorvoN", ""}}}));

TEST_F(HomeGifts, DecorationsAnswerTapsOnTheTracksOfTheirClickAnimations) {
    P051* scene = launchHome([] { UserDefault::getInstance()->setIntegerForKey("giftLevel", 28); });
    ASSERT_NE(scene, nullptr);
    struct Row {
        const char* name;
        bool enabled;
        std::vector<int> clickTracks;
    } rows[] = {{"giftBridN", true, {1}}, {"giftFlowerN", true, {0, 1}}, {"giftWaterN", false, {}}};
    for (const Row& r : rows) {
        auto* sk = dynamic_cast<KQSkeletonAnimation*>(placed(r.name));
        ASSERT_NE(sk, nullptr) << r.name;
        EXPECT_EQ(sk->getTag(), P051::kTagDecoration);
        EXPECT_EQ(sk->isEnabled(), r.enabled) << r.name;
        if (!r.enabled) continue;
        clearSoundLog();
        ASSERT_TRUE(scene->onGameIntoTouchAble(sk, nullptr));
        scene->onGameIntoTouchEnded(sk, nullptr);
        EXPECT_EQ(sounds("P051:002"), 1);
        for (int track = 0; track <= 1; ++track) {
            const bool clicks = std::find(r.clickTracks.begin(), r.clickTracks.end(), track) != r.clickTracks.end();
            const std::string playing = sk->getPlayingAnimationName(track);
            EXPECT_EQ(playing.rfind("aniClick", 0) == 0, clicks) << r.name << " track " << track << " " << playing;
        }
        EXPECT_FALSE(scene->isLeaving());
    }
}

TEST(HomeIconFit, IconsOnlyShrinkByTheirLargerRatio) {
    kqtest::runScene();
    struct Row {
        Size area;
        float scale;
    } rows[] = {{Size(80, 140), 0.5f},     // twice as wide: the width ratio
                {Size(100, 100), 1 / 1.6f}, // wider by more than higher
                {Size(160, 70), 0.5f},      // twice as high
                {Size(320, 280), 1.0f},     // smaller than the area: kept
                {Size(0, 100), 1.0f}};      // an area of no size: kept, with a log line
    for (const Row& r : rows) {
        KQSprite* icon = KQSprite::create();
        icon->setContentSize(Size(160, 140));
        kqtest::LogCapture log;
        P051::resetIconScale(icon, r.area.width, r.area.height);
        EXPECT_FLOAT_EQ(icon->getScale(), r.scale) << r.area.width << "x" << r.area.height;
        EXPECT_EQ(log.contains("no size"), r.area.width == 0);
    }
}

// ---- giving up, the dialog again ----

struct GiveUpCase {
    const char* answer;  // "no", "yes", or "yes, none left"
};

class GiveUp : public HomeGifts, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(GiveUp, TheAnswerKeepsOrMovesTheMission) {
    const std::string answer = GetParam().answer;
    P051* scene = launchHome([] { UserDefault::getInstance()->setIntegerForKey("missionData", missionData(1)); });
    ASSERT_NE(scene, nullptr);
    scene->popMissionBoard(false);
    harness.advance(1);
    // The asker's voice blocks the give-up sound while it lasts.
    Common::sound.stop("P023:005");
    clearSoundLog();
    harness.tap("cancelBtn");
    EXPECT_EQ(sounds("P023:002"), 1);
    PopDialog* popup = scene->getGiveUpPopup();
    ASSERT_NE(popup, nullptr);
    harness.advance(1);
    ASSERT_TRUE(popup->isShowing());
    // Inconsistent stored data: the service has no mission to give.
    if (answer == "yes, none left") UserDefault::getInstance()->setIntegerForKey("giftLevel", 30);
    harness.tap(answer == "no" ? "no" : "yes");
    harness.advance(1);
    if (answer == "no") {
        EXPECT_EQ(scene->getMission().mission, kMission);
        EXPECT_EQ(scene->getMissionBoard()->getPosition(), harness.node("missionPos002")->getPosition());
        EXPECT_EQ(sounds("P023:001"), 0);
    } else if (answer == "yes") {
        const MissionStruct& m = scene->getMission();
        ASSERT_NE(m.mission, 0);
        EXPECT_EQ(m.level, 1) << "the same level";
        char place[32];
        std::snprintf(place, sizeof place, "missionPos%03d", m.game);
        ASSERT_NE(scene->getMissionBoard(), nullptr);
        EXPECT_EQ(scene->getMissionBoard()->getPosition(), harness.node(place)->getPosition());
        // Announced ("P023:001" waits behind the give-up sound, its blocker, as the table has it).
        EXPECT_FALSE(GameSaveData::getInstance()->getHaveNewMission());
        EXPECT_EQ(sounds("P051:006"), 1);
        EXPECT_TRUE(harness.node("giftBtnLayer")->isVisible());
    } else {
        EXPECT_EQ(scene->getMissionBoard(), nullptr);
        EXPECT_FALSE(harness.node("giftBtnLayer")->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, GiveUp,
                         ::testing::Values(GiveUpCase{"no"}, GiveUpCase{"yes"}, GiveUpCase{"yes, none left"}));

TEST_F(HomeGifts, ASecondOpeningReusesTheDialog) {
    P051* scene = launchHome([] { UserDefault::getInstance()->setIntegerForKey("missionData", missionData(1)); });
    ASSERT_NE(scene, nullptr);
    scene->popMissionBoard(false);
    PopMission* first = scene->getMissionDialog();
    ASSERT_NE(first, nullptr);
    harness.advance(1);
    harness.tap("closeBtn");
    harness.advance(1);
    EXPECT_FALSE(first->isShowing());
    // Closing the new-mission dialog flies nothing and leaves the board.
    EXPECT_NE(scene->getMissionBoard(), nullptr);
    EXPECT_EQ(sounds("P051:005"), 0);
    // The mission's own entry opens it again after its delay.
    harness.tap("musichouse");
    harness.advance(P051::kEntryDelay + 0.1);
    EXPECT_EQ(scene->getMissionDialog(), first);
    EXPECT_TRUE(first->isShowing());
    EXPECT_FALSE(scene->isLeaving());
    EXPECT_EQ(loadingScreen(), nullptr);
}

// ---- the flight ----

TEST_F(HomeGifts, AnEntryTappedDuringTheFlightStillLeadsToItsGame) {
    // Level 8: the telescope's earned object replaces its before object, the sky mirror's entry.
    P051* scene = arriveWithCompleted(8);
    ASSERT_NE(scene, nullptr);
    PopMission* dialog = scene->getMissionDialog();
    ASSERT_TRUE(harness.runUntil([&] { return dialog->isShown(); }, 2, "the dialog shown"));
    harness.tap("GO");
    harness.advance(1.1);
    RefPtr<Node> before(placed("giftTelescopeN"));
    ASSERT_NE(before.get(), nullptr);
    EXPECT_EQ(before->getTag(), 8);
    harness.tapAt(kqdesktop::touchPoint(before.get()));
    EXPECT_TRUE(scene->isLeaving());
    // The flight ends, replacing the tapped entry, before the tap's delay does.
    harness.advance(0.35);
    EXPECT_EQ(before->getParent(), nullptr);
    EXPECT_EQ(shows("giftTelescopeN"), "game/skeleton/p051_scene/telescope03.json");
    EXPECT_EQ(loadingTarget(), 10);
}

// A mission dialog whose layout cannot be built: nothing opens and the home goes on.
TEST_F(HomeGifts, WithoutItsDialogTheHomeStaysUsable) {
    P051* scene = launchHome([] {
        UserDefault::getInstance()->setIntegerForKey("missionData", missionData(1));
        std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
        paths.insert(paths.begin(), std::string(KQ_FIXTURES) + "/scenes/p023_broken/");
        FileUtils::getInstance()->setSearchPaths(paths);
    });
    ASSERT_NE(scene, nullptr);
    kqtest::LogCapture log;
    harness.tapAt(centreOf(harness.node("giftBtnLayer")));
    EXPECT_EQ(scene->getMissionDialog(), nullptr);
    EXPECT_TRUE(log.contains("no mission dialog"));
    harness.advance(1.1);
    harness.tap("treehole");
    EXPECT_EQ(loadingTarget(), 8);
}

}  // namespace
