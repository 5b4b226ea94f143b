// The dressing room, played through the harness on the sample pack: a visit from entry to
// the way home and back, then tables of the rules it plays by (the plate, the first page,
// release thresholds and hanger swings, locks, the new-clothes list, worn marks, swipes,
// and what a busy room refuses).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/config/config_data_template.h"
#include "app/config/config_records.h"
#include "app/loading/loading.h"
#include "app/loading/p_loader.h"
#include "app/state/game_save_data.h"
#include "desktop/script/scene_query.h"
#include "engine/audio/sound_log.h"
#include "engine/event/input.h"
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
#include "support/test_support.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using engine::Input;
using engine::Node;
using engine::Vec2;
using kqtest::SceneHarness;

namespace {

constexpr int kRoom = 16;
// A point of the carousel's window below every item, and one of the floor.
const Vec2 kWindowStrip(681, 312);
const Vec2 kFloor(681, 150);

Vec2 world(Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }

template <class T>
T* findIn(Node* node) {
    if (!node) return nullptr;
    if (auto* found = dynamic_cast<T*>(node)) return found;
    for (Node* child : node->getChildren())
        if (T* found = findIn<T>(child)) return found;
    return nullptr;
}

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
    kqtest::tap(world(picture(P031::kHat)));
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
    const Vec2 onGirl = world(r->getFrontChef()) + Vec2(0, 160);
    const Vec2 clothes = world(picture(P031::kCloth));
    dragPath({clothes, clothes + Vec2(0, 60), onGirl}, 10);
    EXPECT_TRUE(r->isBusy());
    EXPECT_EQ(h.storedString("girlEquip"), "1:4:0:3");
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(worn(P031::kCloth), P031::kWorn);
    EXPECT_FALSE(picture(P031::kCloth)->isVisible());
    EXPECT_EQ(KQBase::convertToKQBase(item(P031::kCloth))->getUserRef(), nullptr);

    // Dropped on the floor, the shoes fly back onto their hanger with "P031:013".
    sounds = engine::soundLog().size();
    const Vec2 shoes = world(picture(P031::kShoes));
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
    kqtest::tap(world(picture(P031::kShoes)));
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
    kqtest::tap(world(r->getBackChef()) + Vec2(0, 110));
    EXPECT_EQ(r->getFrontNpc(), P031::kBoy);
    ASSERT_TRUE(settle());

    // The back button leads home through the loading screen.
    standInHomeWhereFree();
    ASSERT_NE(r->getBackButton(), nullptr);
    kqtest::tap(kqdesktop::touchPoint(r->getBackButton()));
    ASSERT_TRUE(h.runUntil([] { return findIn<Loading>(kqdesktop::playedScene()) != nullptr; }, 2, "the loading screen"));
    EXPECT_EQ(findIn<Loading>(kqdesktop::playedScene())->getGameNumber(), Loading::kHomeGameNumber);
    ASSERT_TRUE(h.runUntil([this] { return kqdesktop::sceneStands() && !room(); }, 10, "the way home"));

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
