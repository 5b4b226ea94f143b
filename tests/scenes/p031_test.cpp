// The dressing room, played through the harness on the sample pack: a visit from entry to
// the way home and back, then tables of the rules it plays by (the plate, the first page,
// release thresholds and hanger swings, locks, the new-clothes list, worn marks, swipes,
// and what a busy room refuses).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/config/config_data_template.h"
#include "app/config/config_data_template_xml.h"
#include "app/config/config_records.h"
#include "app/config/message_template.h"
#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "app/state/game_save_data.h"
#include "desktop/script/scene_query.h"
#include "engine/audio/sound_log.h"
#include "engine/event/input.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"
#include "engine/nodes/label.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "play/characters/chef.h"
#include "play/dialog/pop_dialog.h"
#include "scenes/p031/p031.h"
#include "support/gestures.h"
#include "support/scene_harness.h"
#include "support/scene_probe.h"
#include "support/test_support.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_utils_capture.h"

using engine::Input;
using engine::Node;
using engine::Vec2;
using kqtest::SceneHarness;
using kqtest::findIn;
using kqtest::worldOf;

namespace {

constexpr int kRoom = 16;
// A point of the carousel's window below every item, and one of the floor.
const Vec2 kWindowStrip(681, 312);
const Vec2 kFloor(681, 150);

// Began at the first point, then each leg in frames moves, ended at the last point.
void dragPath(const std::vector<Vec2>& points, int framesPerLeg) {
    Input::touchBegan(0, points.front());
    kqtest::step();
    for (size_t i = 1; i < points.size(); ++i) {
        for (int f = 1; f <= framesPerLeg; ++f) {
            Input::touchMoved(0, points[i - 1].lerp(points[i], static_cast<float>(f) / static_cast<float>(framesPerLeg)));
            kqtest::step();
        }
    }
    Input::touchEnded(0, points.back());
    kqtest::step();
}

// Home until the home scene registers itself: a plain layer under 20, made at run time so
// that a real record, made at static initialisation, always wins.
void standInHomeWhereFree() {
    static std::unique_ptr<PLoader> record;
    if (!PLoader::getLoader(Loading::kHomeGameNumber))
        record = std::make_unique<PLoader>(Loading::kHomeGameNumber, [](void*) -> Node* { return engine::Layer::create(); },
                                           nullptr);
}

bool soundStarted(const std::string& key, size_t from) {
    const auto& log = engine::soundLog();
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].key == key) return true;
    return false;
}

class DressingRoom : public ::testing::Test {
protected:
    // The store as the finish dialog leaves it; every value may be overridden before enter().
    void seed(const std::string& key, int value) { engine::UserDefault::getInstance()->setIntegerForKey(key.c_str(), value); }
    void seed(const std::string& key, const std::string& value) {
        engine::UserDefault::getInstance()->setStringForKey(key.c_str(), value);
    }
    bool enter() {
        harness = std::make_unique<SceneHarness>();
        return harness->launch() && harness->runToHome() && harness->enterScene(kRoom) && room();
    }
    // Into the room again from wherever the child is.
    bool reenter() { return harness->enterScene(kRoom) && room(); }
    P031* room() const { return findIn<P031>(kqdesktop::playedScene()); }
    bool settle(double bound = 4) {
        return harness->runUntil([this] { return room() && !room()->isBusy(); }, bound, "the room to settle");
    }
    Node* item(int type) const { return room()->getShowPage()->getChildByName("item0" + std::to_string(type + 1)); }
    KQSprite* picture(int type) const { return static_cast<KQSprite*>(item(type)->getChildByName("itemThing")); }
    Node* light(int type) const { return item(type)->getChildByName("light"); }
    std::string worn(int type) const { return KQBase::convertToKQBase(item(type))->getUserString(); }
    void flick(float dx) { kqtest::drag(kWindowStrip, kWindowStrip + Vec2(dx, 0), 6); }
    std::string pictureFile(int type) const { return picture(type)->getSpriteFileName(); }

    std::unique_ptr<SceneHarness> harness;
};

}  // namespace

// ---- the visit ----

TEST_F(DressingRoom, AVisitFromEntryToTheWayHomeIsKeptForTheNextOne) {
    seed("npcLevel", 5);
    seed("npcExp", 170);
    seed("girlNewCloths", "0:13:14");
    seed("girlNewShowIdx", 4);
    seed("boyNewCloths", "0:9");
    seed("boyNewShowIdx", 3);
    seed("girlEquip", "2:1:0:3");
    seed("boyEquip", "1:2:1:0");
    engine::UserDefault::getInstance()->setBoolForKey("haveNewEquip", true);
    ASSERT_TRUE(enter());
    SceneHarness& h = *harness;
    P031* r = room();
    KQLayerJson* layout = r->getSceneJson();

    // Entry: the girl in front on the left, the boy behind on the right; her plate at level
    // 5 half full; the boy's head button carries the new-clothes badge.
    ASSERT_TRUE(r->getFrontChef() && r->getBackChef());
    EXPECT_EQ(r->getFrontChef()->getModelNO(), 8);
    EXPECT_EQ(r->getFrontChef()->getPosition(), layout->getSubNode("leftFrontPos")->getPosition());
    EXPECT_EQ(r->getBackChef()->getModelNO(), 9);
    EXPECT_EQ(r->getBackChef()->getPosition(), layout->getSubNode("rightBackPos")->getPosition());
    EXPECT_TRUE(r->isFrontOnLeft());
    KQSprite* girlPlate = layout->getSubSprite("stagenela");
    EXPECT_TRUE(girlPlate->isVisible());
    EXPECT_FALSE(layout->getSubSprite("stagetoibn")->isVisible());
    EXPECT_EQ(static_cast<engine::Label*>(girlPlate->getChildByName("levelLb"))->getString(), "等级5");
    EXPECT_FLOAT_EQ(girlPlate->getChildByName("expBar")->getScaleX(), 0.5f);
    EXPECT_TRUE(layout->getSubSprite("head_tobin")->isVisible());
    EXPECT_FALSE(layout->getSubSprite("head_nela")->isVisible());
    EXPECT_TRUE(layout->getSubSprite("headNew")->isVisible());
    EXPECT_FALSE(h.storedBool("haveNewEquip", true));
    EXPECT_EQ(h.storedInt("girlNewShowIdx", -1), 0);

    // The girl's wardrobe slides past for 2.5 s and settles on page 4 with its new marks.
    EXPECT_TRUE(r->isBusy());
    EXPECT_TRUE(layout->getSubLayer("clothScrollgirl")->isVisible());
    const double slideStart = h.seconds();
    ASSERT_TRUE(settle());
    EXPECT_NEAR(h.seconds() - slideStart, 2.5, 0.05);
    EXPECT_FALSE(layout->getSubLayer("clothScrollgirl")->isVisible());
    EXPECT_EQ(r->getCurrentPage(), 4);
    EXPECT_EQ(pictureFile(P031::kCloth), "game/p031_cloth/cloth/cloth_g/04.png");
    EXPECT_EQ(pictureFile(P031::kShoes), "game/p031_cloth/cloth/shoes_g/04.png");
    EXPECT_TRUE(light(P031::kCloth)->isVisible());
    EXPECT_TRUE(light(P031::kHat)->isVisible());
    EXPECT_FALSE(light(P031::kAddition)->isVisible());
    EXPECT_FALSE(light(P031::kShoes)->isVisible());
    EXPECT_TRUE(soundStarted("P031:004", 0));

    // A tap on the new hat: its mark goes, the stored list loses it, and it is put on.
    size_t sounds = engine::soundLog().size();
    kqtest::tap(worldOf(picture(P031::kHat)));
    EXPECT_FALSE(light(P031::kHat)->isVisible());
    EXPECT_EQ(h.storedString("girlNewCloths"), "0:13");
    EXPECT_EQ(GameSaveData::getInstance()->getGirlNewCloths(), std::vector<std::string>{"13"});
    EXPECT_EQ(h.storedString("girlEquip"), "2:4:0:3");
    EXPECT_EQ(worn(P031::kHat), P031::kWorn);
    EXPECT_FALSE(picture(P031::kHat)->isVisible());
    EXPECT_TRUE(soundStarted("P031:007", sounds));
    EXPECT_TRUE(soundStarted("P031:005", sounds));

    // The tap also settled the carousel (0.5 s, busy). A drag past a whole page turns it on
    // the way, and the flick of its rest turns the next: page 6.
    EXPECT_TRUE(r->isBusy());
    ASSERT_TRUE(settle(1));
    kqtest::drag(kWindowStrip, kWindowStrip + Vec2(-700, 0), 12);
    ASSERT_TRUE(settle());
    EXPECT_EQ(r->getCurrentPage(), 6);
    EXPECT_EQ(pictureFile(P031::kHat), "game/p031_cloth/cloth/head_g/06.png");

    // Flicks turn the pages through the wrap: 7, 8, 9, 1, and back to 9, then 1 again.
    for (int expected : {7, 8, 9, 1}) {
        flick(-100);
        ASSERT_TRUE(settle());
        EXPECT_EQ(r->getCurrentPage(), expected);
    }
    EXPECT_EQ(pictureFile(P031::kCloth), "game/p031_cloth/cloth/cloth_g/01.png");
    flick(100);
    ASSERT_TRUE(settle());
    EXPECT_EQ(r->getCurrentPage(), 9);
    flick(-100);
    ASSERT_TRUE(settle());
    ASSERT_EQ(r->getCurrentPage(), 1);

    // Lifted and dropped on the girl, page 1's clothes are put on; the copy fades out.
    const Vec2 onGirl = worldOf(r->getFrontChef()) + Vec2(0, 160);
    const Vec2 clothes = worldOf(picture(P031::kCloth));
    dragPath({clothes, clothes + Vec2(0, 60), onGirl}, 10);
    EXPECT_TRUE(r->isBusy());
    EXPECT_EQ(h.storedString("girlEquip"), "1:4:0:3");
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(worn(P031::kCloth), P031::kWorn);
    EXPECT_FALSE(picture(P031::kCloth)->isVisible());
    EXPECT_EQ(KQBase::convertToKQBase(item(P031::kCloth))->getUserRef(), nullptr);

    // Dropped on the floor, the shoes fly back onto their hanger with "P031:013".
    sounds = engine::soundLog().size();
    const Vec2 shoes = worldOf(picture(P031::kShoes));
    dragPath({shoes, shoes + Vec2(0, -60), kFloor}, 10);
    EXPECT_TRUE(soundStarted("P031:013", sounds));
    // Back on its hanger after 0.3 s, but the carousel settles for 0.5 s: busy until then.
    h.advance(0.35);
    EXPECT_TRUE(r->isBusy());
    ASSERT_TRUE(settle(1));
    EXPECT_TRUE(picture(P031::kShoes)->isVisible());
    EXPECT_EQ(picture(P031::kShoes)->getScaleX(), picture(P031::kShoes)->getSavedScaleX());
    EXPECT_EQ(h.storedString("girlEquip"), "1:4:0:3");

    // A tap on page 9's locked shoes explains the level they need, with their picture.
    flick(100);
    ASSERT_TRUE(settle());
    ASSERT_EQ(r->getCurrentPage(), 9);
    EXPECT_EQ(worn(P031::kShoes), P031::kLocked);
    kqtest::tap(worldOf(picture(P031::kShoes)));
    PopDialog* pop = r->getPopDialog();
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(pop->isVisible());
    EXPECT_EQ(pop->getLayout()->getSubLabel("text")->getString(), "达到15级就能解锁哦！");
    EXPECT_EQ(pop->getLayout()->getSubSprite("icon")->getSpriteFileName(), "game/p031_cloth/cloth/shoes_g/09.png");
    EXPECT_EQ(h.storedString("girlEquip"), "1:4:0:3");
    h.advance(0.5);
    kqtest::tap(kqdesktop::touchPoint(pop->getLayout()->getSubNode("close")));
    h.advance(0.8);
    EXPECT_FALSE(pop->isVisible());

    // The head button brings the boy to the front on the right; his wardrobe opens on the
    // page of his newest clothes, which carries his new mark.
    h.tap("head_tobin");
    EXPECT_EQ(r->getFrontNpc(), P031::kBoy);
    EXPECT_FALSE(layout->getSubSprite("headNew")->isVisible());
    EXPECT_TRUE(layout->getSubSprite("head_nela")->isVisible());
    h.advance(0.65);
    EXPECT_EQ(r->getFrontChef()->getModelNO(), 9);
    EXPECT_FALSE(r->isFrontOnLeft());
    EXPECT_EQ(r->getFrontChef()->getPosition(), layout->getSubNode("rightFrontPos")->getPosition());
    EXPECT_EQ(r->getBackChef()->getPosition(), layout->getSubNode("leftBackPos")->getPosition());
    EXPECT_TRUE(layout->getSubSprite("stagetoibn")->isVisible());
    EXPECT_FALSE(layout->getSubSprite("stagenela")->isVisible());
    ASSERT_TRUE(settle());
    EXPECT_EQ(r->getCurrentPage(), 3);
    EXPECT_EQ(h.storedInt("boyNewShowIdx", -1), 0);
    EXPECT_EQ(pictureFile(P031::kCloth), "game/p031_cloth/cloth/cloth_b/03.png");
    EXPECT_TRUE(light(P031::kCloth)->isVisible());

    // A swipe towards the front child brings the girl back; a tap on the boy behind swaps again.
    kqtest::drag(kFloor, kFloor + Vec2(160, 0), 10);
    EXPECT_EQ(r->getFrontNpc(), P031::kGirl);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(r->isFrontOnLeft());
    kqtest::tap(worldOf(r->getBackChef()) + Vec2(0, 110));
    EXPECT_EQ(r->getFrontNpc(), P031::kBoy);
    ASSERT_TRUE(settle());

    // The back button leads home through the loading screen.
    standInHomeWhereFree();
    ASSERT_NE(r->getBackButton(), nullptr);
    engine::RefPtr<KQSprite> keptPicture(picture(P031::kHat));
    kqtest::tap(kqdesktop::touchPoint(r->getBackButton()));
    ASSERT_TRUE(h.runUntil([] { return kqtest::loadingScreen() != nullptr; }, 2, "the loading screen"));
    EXPECT_EQ(kqtest::loadingScreen()->getGameNumber(), Loading::kHomeGameNumber);
    ASSERT_TRUE(h.runUntil([this] { return kqdesktop::sceneStands() && !room(); }, SceneHarness::kSceneBoundSeconds,
                           "the way home"));
    // The room is gone with all it held: nothing but this test holds one of its pictures.
    h.step(2);
    EXPECT_EQ(keptPicture->getReferenceCount(), 1u);
    keptPicture = nullptr;

    // The next visit finds what this one stored: her outfit, her list, the worn clothes.
    ASSERT_TRUE(reenter());
    ASSERT_TRUE(settle());
    r = room();
    EXPECT_EQ(r->getFrontNpc(), P031::kGirl);
    EXPECT_EQ(r->getCurrentPage(), 1);
    EXPECT_EQ(worn(P031::kCloth), P031::kWorn);
    EXPECT_FALSE(picture(P031::kCloth)->isVisible());
    EXPECT_EQ(worn(P031::kHat), "");
    EXPECT_EQ(h.storedString("girlEquip"), "1:4:0:3");
    EXPECT_EQ(h.storedString("boyEquip"), "1:2:1:0");
    EXPECT_EQ(h.storedString("girlNewCloths"), "0:13");
    EXPECT_EQ(h.storedString("boyNewCloths"), "0:9");
}

// ---- the plate ----

// The bar fills by the level row's need, within 0 to 100; from level 15, or without a
// usable row, it is full (a missing or zero need also leaves a log line).
TEST(DressingRoomRules, ThePlateFillsByTheLevelsNeedWithinItsBar) {
    ConfigDataTemplate<LevelTemplate>::Tem("level07")->exp = 0;
    struct Row {
        int level, experience;
        float fill;
        bool logged;
    } rows[] = {
        {1, 75, 50, false},     {1, 0, 0, false},       {14, 500, 50, false},  {15, 0, 100, false},
        {15, 99999, 100, false}, {1, 300, 100, false},  {3, -20, 0, false},    {2, 2147483647, 100, false},
        {0, 10, 100, true},      {7, 10, 100, true},
    };
    for (const Row& row : rows) {
        kqtest::LogCapture log;
        EXPECT_FLOAT_EQ(P031::plateFill(row.level, row.experience), row.fill) << row.level << " " << row.experience;
        EXPECT_EQ(log.contains("no experience need"), row.logged) << row.level;
    }
    struct Clamp {
        int stored, level;
    } levels[] = {{-3, 1}, {0, 1}, {1, 1}, {14, 14}, {15, 15}, {16, 15}, {99, 15}};
    for (const Clamp& c : levels) EXPECT_EQ(P031::clampLevel(c.stored), c.level) << c.stored;
}

// A store the room cannot read as it is: the level is brought into 1 to 15, the stored page
// of the newest clothes names no page (still reset), and the caption rows are missing.
TEST_F(DressingRoom, OutOfRangeValuesAndMissingTextsStillShowARoom) {
    seed("npcLevel", 20);
    seed("npcExp", 99999);
    seed("girlNewShowIdx", 12);
    seed("girlEquip", "1:1:1:1");
    harness = std::make_unique<SceneHarness>();
    ASSERT_TRUE(harness->launch() && harness->runToHome());
    MessageTemplate::InitData();
    ConfigDataTemplateXml<MessageTemplate>::mapdata.erase("common:level");
    ConfigDataTemplateXml<MessageTemplate>::mapdata.erase("cloth:p031");
    ASSERT_TRUE(harness->enterScene(kRoom) && room());
    P031* r = room();
    KQLayerJson* layout = r->getSceneJson();
    EXPECT_EQ(r->getLevel(), 15);
    KQSprite* plate = layout->getSubSprite("stagenela");
    EXPECT_EQ(static_cast<engine::Label*>(plate->getChildByName("levelLb"))->getString(), "15");
    EXPECT_FLOAT_EQ(plate->getChildByName("expBar")->getScaleX(), 1.0f);
    EXPECT_EQ(layout->getSubLayer("btn")->getPosition(), Vec2(0, 170));
    EXPECT_EQ(harness->storedInt("girlNewShowIdx", -1), 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(r->getCurrentPage(), 2);
}

// ---- the first page ----

TEST(DressingRoomRules, TheWardrobeOpensOnThePageOfTheNewestClothes) {
    struct Row {
        int newest;
        const char* equipment;
        int page;
    } rows[] = {
        {0, "1:1:1:1", 2},  {0, "1:1:1:0", 1}, {0, "0:0:0:0", 1}, {4, "1:1:1:1", 4}, {4, "0:0:0:0", 4},
        {9, "0:0:0:0", 9},  {1, "1:1:1:1", 1}, {12, "1:1:1:1", 2}, {12, "0:0:0:0", 1}, {-1, "1:1:1:1", 2},
        {10, "2:1:1:1", 1},
    };
    for (const Row& row : rows) EXPECT_EQ(P031::firstPage(row.newest, row.equipment), row.page) << row.newest << " " << row.equipment;
}

// ---- turning the pages ----

// A release turns the page from 30 units within 500 ms and from 300 after; a settle longer
// than 150 swings the hangers, to the left when the page slides left. A drag on the
// carousel never swaps the children.
TEST_F(DressingRoom, AReleaseTurnsThePageByItsDragAndSpeed) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(settle());
    P031* r = room();
    struct Row {
        int moves;
        float dx;
        int turn;           // pages: -1 back, 0 stays, 1 on
        const char* swing;  // the show page's hangers after the settle
    } rows[] = {
        {6, -28, 0, ""},       {6, -32, 1, "aniActionL03"},  {6, 32, -1, "aniActionR03"},
        {6, 28, 0, ""},        {27, -100, 1, "aniActionL03"}, {31, -100, 0, ""},
        {40, -290, 0, "aniActionR03"}, {40, -200, 0, "aniActionR03"}, {40, -140, 0, ""},
        {40, -310, 1, "aniActionL03"}, {40, 310, -1, "aniActionR03"}, {40, 290, 0, "aniActionL03"},
    };
    for (const Row& row : rows) {
        for (KQLayer* item : r->getItems()) static_cast<KQSkeletonAnimation*>(item->getChildByName("hanger"))->stopAllAnimation();
        const int before = r->getCurrentPage();
        kqtest::drag(kWindowStrip, kWindowStrip + Vec2(row.dx, 0), row.moves);
        ASSERT_TRUE(settle(1));
        EXPECT_EQ(r->getCurrentPage(), P031::wrapPage(before + row.turn)) << row.moves << " " << row.dx;
        for (int t = 0; t < 4; ++t) {
            auto* hanger = static_cast<KQSkeletonAnimation*>(item(t)->getChildByName("hanger"));
            EXPECT_EQ(hanger->getPlayingAnimationName(0), row.swing) << row.moves << " " << row.dx << " " << t;
        }
        EXPECT_EQ(r->getFrontNpc(), P031::kGirl);
        // The show page sits in the window again, the next page beside it on the right.
        EXPECT_NEAR(worldOf(r->getShowPage()).x, 401, 0.01) << row.moves << " " << row.dx;
        EXPECT_NEAR(worldOf(r->getHidePage()).x, 401 + r->getPageWidth(), 0.01);
    }
}

// ---- what an item shows ----

// Page 4's accessory and shoes are granted at level 5: locked with their level below it.
TEST_F(DressingRoom, ALevelLockShowsBelowItsLevelOnly) {
    struct Row {
        int level;
        bool locked[4];
    } rows[] = {{4, {false, false, true, true}}, {5, {false, false, false, false}}};
    bool first = true;
    for (const Row& row : rows) {
        seed("npcLevel", row.level);
        seed("girlNewShowIdx", 4);
        ASSERT_TRUE(first ? enter() : reenter());
        first = false;
        ASSERT_TRUE(settle());
        ASSERT_EQ(room()->getCurrentPage(), 4);
        for (int t = 0; t < 4; ++t) {
            Node* lock = item(t)->getChildByName("lock");
            auto* text = static_cast<engine::Label*>(lock->getChildByName("Textlock"));
            EXPECT_EQ(worn(t) == P031::kLocked, row.locked[t]) << row.level << " " << t;
            EXPECT_EQ(lock->isVisible(), row.locked[t]) << row.level << " " << t;
            EXPECT_EQ(text->isVisible(), row.locked[t]) << row.level << " " << t;
            if (row.locked[t]) {
                EXPECT_EQ(text->getString(), "等级5");
                EXPECT_FLOAT_EQ(KQBase::convertToKQBase(item(t))->getUserTag(), 5);
            }
            // A locked item still shows its picture under the lock.
            EXPECT_TRUE(picture(t)->isVisible());
        }
    }
}

// Touching a new item takes its id off the list: the game state keeps the other entries,
// the store "0" and each of them; an id that is not there changes nothing.
TEST_F(DressingRoom, ATouchedNewItemLeavesTheListOfNewClothes) {
    ASSERT_TRUE(enter());
    P031* r = room();
    GameSaveData* state = GameSaveData::getInstance();
    struct Row {
        const char* stored;
        int id;
        bool remove;
        bool found;
        const char* storedAfter;
        std::vector<std::string> listAfter;
    } rows[] = {
        {"0:13:14", 13, true, true, "0:14", {"14"}},
        {"0:13", 13, true, true, "0", {}},
        {"0:5:0:13:7", 13, true, true, "0:5:7", {"5", "7"}},
        {"0:13:13", 13, true, true, "0", {}},
        {"0:13", 20, true, false, "0:13", {"0", "13"}},
        {"0:131", 13, true, false, "0:131", {"0", "131"}},
        {"0:13", 13, false, true, "0:13", {"0", "13"}},
    };
    for (const Row& row : rows) {
        seed("girlNewCloths", row.stored);
        state->initNewCloths();
        EXPECT_EQ(r->checkIsNew(row.id, row.remove), row.found) << row.stored << " " << row.id;
        EXPECT_EQ(harness->storedString("girlNewCloths"), row.storedAfter) << row.stored << " " << row.id;
        EXPECT_EQ(state->getGirlNewCloths(), row.listAfter) << row.stored << " " << row.id;
    }
}

// Each type's page is read from its own field of "clothes:hat:shoes:addition"; a worn item
// shows its empty hanger. Shoes hang turned by -90 against their bone and follow its swing.
TEST_F(DressingRoom, WornMarksFollowTheFieldOfEachType) {
    seed("girlEquip", "3:4:5:6");
    seed("npcLevel", 15);
    ASSERT_TRUE(enter());
    ASSERT_TRUE(settle());
    P031* r = room();
    struct Row {
        int page;
        int wornType;  // -1: none
    } rows[] = {{3, P031::kCloth}, {4, P031::kHat}, {5, P031::kShoes}, {6, P031::kAddition}, {7, -1}};
    for (const Row& row : rows) {
        r->updateItemByIndex(r->getShowPage(), row.page);
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(worn(t), t == row.wornType ? P031::kWorn : "") << row.page << " " << t;
            EXPECT_EQ(picture(t)->isVisible(), t != row.wornType) << row.page << " " << t;
            EXPECT_EQ(r->checkIsEquip(t, row.page), t == row.wornType) << row.page << " " << t;
        }
    }
    harness->step();
    EXPECT_FLOAT_EQ(picture(P031::kShoes)->getRotation(), -90);
    EXPECT_FLOAT_EQ(picture(P031::kHat)->getRotation(), 0);
    r->shakeHanger("aniActionL03");
    harness->advance(0.3);
    EXPECT_GT(std::abs(picture(P031::kShoes)->getRotation() + 90), 5);
    EXPECT_FLOAT_EQ(picture(P031::kHat)->getRotation(), 0);
}

// A page filled while a put-on's fade still runs shows every item of that page: the fill
// stops the picture's actions.
TEST_F(DressingRoom, APageFilledDuringAPutOnFadeShowsEveryItem) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(settle());
    P031* r = room();
    ASSERT_EQ(r->getCurrentPage(), 1);
    kqtest::tap(worldOf(picture(P031::kHat)));
    ASSERT_EQ(harness->storedString("girlEquip"), "0:1:0:0");
    r->updateItemByIndex(r->getShowPage(), 2);
    harness->advance(0.6);
    for (int t = 0; t < 4; ++t) {
        EXPECT_TRUE(picture(t)->isVisible()) << t;
        EXPECT_EQ(picture(t)->getOpacity(), 255) << t;
    }
}

// ---- the children ----

// A swipe of 130 or more towards the front child swaps the children; 129, or the other way,
// does nothing, and neither does a tap on the front child.
TEST_F(DressingRoom, ASwipeOf130TowardsTheFrontChildSwapsTheChildren) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(settle());
    P031* r = room();
    kqtest::tap(worldOf(r->getFrontChef()) + Vec2(0, 160));
    harness->advance(0.7);
    EXPECT_EQ(r->getFrontNpc(), P031::kGirl);
    EXPECT_FALSE(r->isBusy());
    struct Row {
        float dx;
        bool swaps;
    } rows[] = {{-129, false}, {200, false}, {-130, true}, {129, false}, {-200, false}, {130, true}, {-131, true}};
    for (const Row& row : rows) {
        const bool wasLeft = r->isFrontOnLeft();
        const int front = r->getFrontNpc();
        kqtest::drag(kFloor, kFloor + Vec2(row.dx, 0), 10);
        EXPECT_EQ(r->getFrontNpc() != front, row.swaps) << row.dx;
        ASSERT_TRUE(settle());
        EXPECT_EQ(r->isFrontOnLeft() != wasLeft, row.swaps) << row.dx;
    }
}

// While the carousel slides in or a lifted copy flies back, the room takes no touch: no
// swipe, tap on the child behind, head button, item or carousel drag does anything.
TEST_F(DressingRoom, ABusyRoomRefusesTouchesAndSwaps) {
    seed("npcLevel", 5);
    ASSERT_TRUE(enter());
    P031* r = room();
    KQLayerJson* layout = r->getSceneJson();
    auto tryEverything = [&](const char* when) {
        ASSERT_TRUE(r->isBusy()) << when;
        const int page = r->getCurrentPage();
        kqtest::drag(kFloor, kFloor + Vec2(-200, 0), 6);
        kqtest::tap(worldOf(r->getBackChef()) + Vec2(0, 110));
        kqtest::tap(kqdesktop::touchPoint(layout->getSubSprite("head_tobin")));
        kqtest::tap(worldOf(picture(P031::kHat)));
        kqtest::drag(kWindowStrip, kWindowStrip + Vec2(-100, 0), 4);
        EXPECT_EQ(r->getFrontNpc(), P031::kGirl) << when;
        EXPECT_EQ(r->getCurrentPage(), page) << when;
        EXPECT_EQ(harness->storedString("girlEquip", "0:0:0:0"), "0:0:0:0") << when;
    };
    tryEverything("sliding in");
    ASSERT_TRUE(settle());
    const Vec2 shoes = worldOf(picture(P031::kShoes));
    dragPath({shoes, shoes + Vec2(0, -60), kFloor}, 6);
    tryEverything("a copy flying back");
    ASSERT_TRUE(settle());
    EXPECT_EQ(r->getFrontNpc(), P031::kGirl);
}

// ---- a layout that lacks a node ----

TEST_F(DressingRoom, ALayoutWithoutTheRoomsNodesMakesNoScene) {
    harness = std::make_unique<SceneHarness>();
    ASSERT_TRUE(harness->launch() && harness->runToHome());
    engine::FileUtils::getInstance()->setSearchPaths({kqtest::fixture("p031"), KQ_ASSETS});
    kqtest::LogCapture log;
    engine::RefPtr<Node> scene(P031::createSceneNode(nullptr));
    EXPECT_EQ(scene.get(), nullptr);
    EXPECT_TRUE(log.contains("game/json/p031_cloth.json lacks touchArea")) << log.lines().size();
}

// ---- the camera ----

namespace {

// Opaque pixels within 8 of a colour in each channel.
int pixelsOf(const engine::Image& image, int r, int g, int b) {
    const uint8_t* p = image.getData();
    int count = 0;
    for (size_t i = 0; p && i + 3 < image.getDataLen(); i += 4)
        if (p[i + 3] == 255 && std::abs(p[i] - r) <= 8 && std::abs(p[i + 1] - g) <= 8 && std::abs(p[i + 2] - b) <= 8)
            ++count;
    return count;
}

}  // namespace

// The photo leaves out the buttons (camera, heads, back), which come back for the dialog;
// the camera and the head buttons share one 500 ms debounce. At level 15 the camera button
// stands clear of the app icon that the photo carries in its corner.
TEST_F(DressingRoom, APhotoLeavesTheButtonsOutAndSharesTheirDebounce) {
    seed("npcLevel", 15);
    kqtest::HarnessOptions options;
    options.gl = true;
    harness = std::make_unique<SceneHarness>(options);
    ASSERT_TRUE(harness->launch() && harness->runToHome() && harness->enterScene(kRoom) && room());
    ASSERT_TRUE(settle());
    P031* r = room();
    KQLayerJson* layout = r->getSceneJson();
    // The colours of the camera button, the boy's head button and the back button.
    const int colours[][3] = {{180, 100, 220}, {90, 140, 230}, {230, 90, 70}};
    const std::string live = std::string(KQ_BINARY_DIR) + "/p031_live.png";
    ASSERT_TRUE(harness->screenshot(live));
    engine::Image screen;
    ASSERT_TRUE(screen.initWithImageFile(live, false));
    for (const auto& c : colours) EXPECT_GT(pixelsOf(screen, c[0], c[1], c[2]), 100) << c[0];

    // A head button, then the camera within 500 ms: the children swap, no photo is taken.
    harness->tap("head_tobin");
    harness->advance(0.2);
    harness->tap("camera_btn");
    EXPECT_EQ(KQUtils::getLastScreenShotImage(), nullptr);
    ASSERT_TRUE(settle());
    harness->tap("head_nela");
    ASSERT_TRUE(settle());
    ASSERT_EQ(r->getFrontNpc(), P031::kGirl);

    harness->advance(0.6);
    harness->tap("camera_btn");
    engine::Image* photo = KQUtils::getLastScreenShotImage();
    ASSERT_NE(photo, nullptr);
    for (const auto& c : colours) EXPECT_EQ(pixelsOf(*photo, c[0], c[1], c[2]), 0) << c[0];
    EXPECT_TRUE(layout->getSubLayer("btn")->isVisible());
    EXPECT_TRUE(layout->getSubLayer("headLayer")->isVisible());
    EXPECT_TRUE(r->getBackButton()->isVisible());
}
