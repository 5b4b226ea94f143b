// The windmill workshop's last two stages on the sample pack, through the harness with a
// seeded run and a headless GL context: the scene is brought to its decorating step, a
// stick and a pin are put on the windmill, next takes the picture for the home scene and
// stores both choices, wind goes onto the four marks by tap and by drag, next hands the
// windmill over, the flight follows 2 s later flying it, and the home scene's small
// windmill shows the picture, the stick and the pin. Then the tables: stick and pin
// placements (the last one wins), wind drops near and far from the marks, the random mark,
// the rings' timing, and the mended cases: a mark whose wind system ended, sticks and pins
// once the step is over, and the dragged copies that leave the layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/common/common.h"
#include "app/host/kq_utils_host.h"
#include "app/loading/loading.h"
#include "app/state/game_manager.h"
#include "app/state/game_save_data.h"
#include "desktop/script/scene_query.h"
#include "engine/audio/sound_log.h"
#include "engine/base/random.h"
#include "engine/event/input.h"
#include "engine/image/image.h"
#include "engine/nodes/particle_system.h"
#include "engine/scene/layer.h"
#include "play/utils/tip_arrow_sprite.h"
#include "scenes/p003_01/p003_01.h"
#include "scenes/p003_02/p003_02.h"
#include "support/gestures.h"
#include "support/scene_harness.h"
#include "support/scene_probe.h"
#include "toolkit/layers/kq_layer.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/sprites/kq_sprite.h"
#include "toolkit/utils/kq_utils_capture.h"

using engine::Input;
using engine::Node;
using engine::Vec2;
using kqtest::SceneHarness;
using kqtest::worldOf;

namespace {

constexpr int kFinger = 7;

bool contains(Node* root, Node* node) {
    if (!root) return false;
    if (root == node) return true;
    for (Node* child : root->getChildren())
        if (contains(child, node)) return true;
    return false;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WindmillWorkshopEnd : public ::testing::Test {
protected:
    // The picture needs the GL context; the other cases step faster without one.
    void start(bool gl = false) {
        kqtest::registerHomeWhereFree();
        kqtest::HarnessOptions options;
        options.gl = gl;
        h = std::make_unique<SceneHarness>(options);
        ASSERT_TRUE(h->launch());
        ASSERT_TRUE(h->runToHome());
        ASSERT_TRUE(h->enterScene(P003_01::kGameNumber));
        scene = kqtest::playedSceneLayer<P003_01>();
        ASSERT_NE(scene, nullptr);
        layout = scene->getSceneJson();
    }

    // From the paper book to the stick and pin step through the step machine itself: a
    // colour picked, then next for the paper, the cut, the fold and the paint in turn,
    // each after its layout animation.
    bool toDecorating() {
        if (!h->runUntil([&] { return scene->getStep() == 2; }, 2, "the paper book")) return false;
        h->advance(1.2);
        h->tapAt(kqdesktop::touchPoint(scene->getColorIcon(1)));
        for (double wait : {1.6, 0.2, 1.1}) {
            scene->onNextButtonClick();
            h->advance(wait);
        }
        scene->onNextButtonClick();
        // The panel shows disabled as "aniIn3" brings it in, and takes touches once it is in.
        return h->runUntil([&] { return stickPanel()->isVisible(); }, 3, "the stick panel") &&
               h->runUntil([&] { return stick(0)->isEnabled(); }, 3, "the sticks in reach");
    }
    bool toWindWithTheFirstStickAndPin() {
        if (!toDecorating()) return false;
        tapNode(stick(0));
        tapNode(pin(0));
        h->advance(0.8);
        return toWind();
    }
    // Next at step 6, then until the wind items can be taken.
    bool toWind() {
        pressNext();
        return h->runUntil([&] { return windItem(0)->isEnabled() && pulsing(0); }, 4, "the wind items and the rings");
    }
    void pressNext() {
        h->runUntil([&] { return scene->getNextButton()->isVisible() && scene->getNextButton()->isEnabled(); }, 3,
                    "the next button");
        h->tap("nextButton");
    }

    KQLayer* stickPanel() const { return layout->getSubLayer("layer_stick"); }
    KQSprite* stick(int i) const { return scene->getSticks()[static_cast<size_t>(i)]; }
    // The first pin of group g.
    KQSprite* pin(int g) const {
        for (KQSprite* p : scene->getPins())
            if (p->getTag() == g) return p;
        return nullptr;
    }
    KQSprite* windItem(int i) const { return scene->getWindItems()[static_cast<size_t>(i)]; }
    Node* mark(int i) const { return scene->getWindMarks()[static_cast<size_t>(i)]; }
    KQSprite* stickPos() const { return layout->getSubSprite("stick_pos"); }
    KQSprite* pinPos() const { return layout->getSubSprite("pin_pos"); }
    Node* windmill() const { return layout->getSubNode("layer_aniWindmill"); }
    engine::ParticleSystemQuad* windOn(int i) const {
        return dynamic_cast<engine::ParticleSystemQuad*>(mark(i)->getUserObject());
    }
    bool pulsing(int i) const { return mark(i)->getActionByTag(P003_01::kTagCircle) != nullptr; }

    void tapNode(Node* node) { kqtest::tap(kqdesktop::touchPoint(node), kFinger); }
    void dragNode(Node* node, const Vec2& to) { kqtest::drag(kqdesktop::touchPoint(node), to, 12, kFinger); }
    Vec2 zoneCentre(const char* zone) const { return kqdesktop::touchPoint(layout->getSubNode(zone)); }
    // A point well away from the windmill, the drop zones and every mark.
    static Vec2 farAway() { return Vec2(700, 700); }

    std::unique_ptr<SceneHarness> h;
    P003_01* scene = nullptr;
    KQLayerJson* layout = nullptr;
};

// The whole of the two stages: a stick tapped, a pin dropped in its zone, next; the picture
// and both stored integers; wind by tap and by a drag within 80 units, next, the hand-over,
// scene 4 two seconds after the last layout animation, holding the handed windmill; and
// the home scene's small windmill made of the picture, the stick and the pin.
TEST_F(WindmillWorkshopEnd, StickPinWindAndTheHandOverToTheFlight) {
    ASSERT_NO_FATAL_FAILURE(start(true));
    ASSERT_TRUE(toDecorating());
    const int paper = scene->getPaperType();
    EXPECT_EQ(GameSaveData::getInstance()->getP003PaperIndex(), paper);

    tapNode(stick(2));
    h->advance(0.6);
    EXPECT_TRUE(scene->isStickPlaced());
    EXPECT_EQ(scene->getChosenStick(), 2);
    EXPECT_TRUE(stickPos()->isVisible());
    EXPECT_EQ(stickPos()->getSpriteFileName(), stick(2)->getSpriteFileName());
    EXPECT_EQ(stickPos()->getLocalZOrder(), windmill()->getLocalZOrder() - 1);
    EXPECT_FALSE(scene->getNextButton()->isVisible()) << "no pin yet";

    dragNode(pin(4), zoneCentre("layer_touch_pin"));
    h->advance(0.8);
    EXPECT_TRUE(scene->isPinPlaced());
    EXPECT_EQ(scene->getChosenPin(), 4);
    EXPECT_EQ(pinPos()->getSpriteFileName(), pin(4)->getSpriteFileName());
    EXPECT_EQ(pinPos()->getLocalZOrder(), windmill()->getLocalZOrder() + 1);

    // A stamp pressed onto each sail: the picture shows the paint.
    KQSprite* stamp = scene->getStamps().front();
    const Vec2 home = stamp->getPosition();
    for (int k = 1; k <= 4; ++k) {
        Node* sail = windmill()->getChildByName("mase_down1_0" + std::to_string(k));
        ASSERT_NE(sail, nullptr);
        stamp->setPosition(stamp->getParent()->convertToNodeSpace(worldOf(sail)));
        scene->drawLayerFlower(stamp);
    }
    stamp->setPosition(home);

    // A probe of half-covered colour inside the work area shows where the picture is taken
    // from and how its alpha is written.
    engine::LayerColor* probe = engine::LayerColor::create(engine::Color4B(200, 100, 50, 128), 40, 30);
    probe->setPosition(Vec2(10, 20));
    windmill()->addChild(probe, 1 << 24);
    windmill()->setVisible(true);

    ASSERT_TRUE(toWind());
    EXPECT_EQ(h->storedInt("P003WindMillStickIndex", -1), 2);
    EXPECT_EQ(h->storedInt("P003WindMillPinIndex", -1), 4);
    const std::string path = KQUtils::getTemporaryFolderPath() + "p003_windmill.png";
    EXPECT_EQ(scene->getPicturePath(), path);
    engine::Image picture;
    ASSERT_TRUE(picture.initWithImageFile(path, false));
    const engine::Size size = windmill()->getContentSize();
    EXPECT_EQ(picture.getWidth(), static_cast<int>(size.width));
    EXPECT_EQ(picture.getHeight(), static_cast<int>(size.height));
    engine::Image* shot = KQUtils::getLastScreenShotImage();
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->getWidth(), picture.getWidth());
    const uint8_t* straight = picture.getData();
    const uint8_t* blended = shot->getData();
    int half = 0, stickOrPin = 0, paint = 0;
    const int w = picture.getWidth(), hgt = picture.getHeight();
    for (int y = 0; y < hgt; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            const int a = straight[i + 3];
            ASSERT_EQ(a, blended[i + 3]) << x << "," << y;
            if (a == 0) continue;
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(straight[i + c], std::min(255, blended[i + c] * 255 / a), 2) << x << "," << y;
            // The probe: 10..50 across, 20..50 up from the work area's lower left corner.
            if (a < 255 && x >= 10 && x < 50 && hgt - 1 - y >= 20 && hgt - 1 - y < 50) ++half;
            // The first stamp is (240, 90, 120).
            if (a == 255 && std::abs(straight[i] - 240) < 8 && std::abs(straight[i + 1] - 90) < 8 &&
                std::abs(straight[i + 2] - 120) < 8)
                ++paint;
            // The stick and pin of group 5 are both (120, 200, 120).
            if (a == 255 && std::abs(straight[i] - 120) < 8 && std::abs(straight[i + 1] - 200) < 8 &&
                std::abs(straight[i + 2] - 120) < 8)
                ++stickOrPin;
        }
    }
    EXPECT_EQ(half, 40 * 30) << "the probe in straight alpha at the work area's own corner";
    EXPECT_EQ(stickOrPin, 0);
    EXPECT_GT(paint, 4 * 100) << "the stamps on the four sails";
    const std::string written = fileBytes(path);
    probe->removeFromParent();

    // Wind: a tap lands on a calm mark at random, a drag 70 units beside a mark lands there.
    const size_t sounds = engine::soundLog().size();
    tapNode(windItem(0));
    h->advance(0.4);
    int first = -1;
    for (int i = 0; i < 4; ++i)
        if (windOn(i)) first = i;
    ASSERT_GE(first, 0);
    EXPECT_EQ(mark(first)->getTag(), 0);
    EXPECT_FALSE(pulsing(first));
    EXPECT_TRUE(Common::sound.isPlaying("P003:023"));
    EXPECT_EQ(kqtest::soundsSince(sounds, "Common:grab_item").size(), 1u);
    const int target = (first + 1) % 4;
    dragNode(windItem(3), worldOf(mark(target)) + Vec2(70, 0));
    h->advance(0.6);
    ASSERT_NE(windOn(target), nullptr);
    EXPECT_EQ(mark(target)->getTag(), 3);
    EXPECT_EQ(windOn(target)->getParent(), windmill());
    EXPECT_FALSE(pulsing(target));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pulsing(i), i != first && i != target) << i;
    EXPECT_FALSE(scene->getNextButton()->isVisible());
    tapNode(windItem(1));
    h->advance(0.4);
    tapNode(windItem(5));
    h->advance(0.4);
    for (int i = 0; i < 4; ++i) EXPECT_NE(windOn(i), nullptr) << i;
    EXPECT_EQ(fileBytes(path), written) << "the picture is taken once, before the wind";

    pressNext();
    ASSERT_TRUE(h->runUntil([] { return GameManager::getInstance()->getReplaceNode() != nullptr; }, 4, "the hand-over"));
    Node* handed = GameManager::getInstance()->getReplaceNode();
    // Held here to see it freed once the flight is over.
    Node* area = windmill();
    area->retain();
    EXPECT_EQ(handed->getName(), "nextScenceLayer");
    EXPECT_EQ(handed->getTag(), GameManager::kWindmillTag);
    EXPECT_EQ(windmill()->getParent(), handed);
    EXPECT_EQ(pinPos()->getParent(), handed);
    EXPECT_EQ(stickPos()->getParent(), handed);
    EXPECT_EQ(pinPos()->getLocalZOrder(), windmill()->getLocalZOrder() + 1);
    EXPECT_EQ(stickPos()->getLocalZOrder(), windmill()->getLocalZOrder() - 1);
    char name[32];
    for (int i = 1; i <= 4; ++i) {
        std::snprintf(name, sizeof name, "layer_scissors%02d", i);
        EXPECT_EQ(windmill()->getChildByName(name), nullptr) << name;
        for (int t = 0; t < P003_01::kPaperTypes; ++t) {
            std::snprintf(name, sizeof name, "particle_%02d_%02d", t + 1, i);
            Node* m = windmill()->getChildByName(name);
            EXPECT_EQ(m != nullptr, t == paper) << name;
            if (t == paper && m) {
                EXPECT_NE(m->getUserObject(), nullptr) << name;
            }
        }
    }
    EXPECT_FALSE(Common::sound.isPlaying("P003:023"));
    h->advance(1.9);
    EXPECT_FALSE(Loading::isSceneChangeUnderWay()) << "scene 4 waits 2 s";
    h->advance(0.15);
    EXPECT_TRUE(Loading::isSceneChangeUnderWay());
    EXPECT_TRUE(h->runUntil([] { return kqtest::playedSceneLayer<P003_02>() != nullptr; }, 10, "the flight"));
    P003_02* flight = kqtest::playedSceneLayer<P003_02>();
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->getWindmill(), handed) << "the flight flies the handed windmill";
    EXPECT_TRUE(contains(flight, handed));
    EXPECT_EQ(GameManager::getInstance()->getReplaceNode(), nullptr) << "the flight took it from the manager";

    // What the workshop left is what the home scene's small windmill shows.
    ASSERT_TRUE(h->enterScene(PBase::kHomeScene));
    auto file = [&](const char* name) { return dynamic_cast<KQSprite*>(h->node(name))->getSpriteFileName(); };
    EXPECT_EQ(file("windmillSmall01"), path);
    EXPECT_EQ(file("windmillSmall02"), "game/p003_windmill/stick/stick_03.png");
    EXPECT_EQ(file("windmillSmall03"), "game/p003_windmill/pin/pin_05.png");
    // Once the flight is gone, nothing but this test holds the handed work area.
    h->step(2);
    EXPECT_EQ(area->getReferenceCount(), 1u);
    area->release();
}

enum class Gesture { Tap, DropInZone, DropElsewhere };

// Sticks and pins in any order: a tap or a drop in the zone puts the item on the windmill
// and sends the one there before back to the box; a drop elsewhere sends the item back.
// The last stick and the last pin win; next shows once both places show something. The
// drag's "Common:take" has no row and stays silent, and no dragged copy stays behind.
TEST_F(WindmillWorkshopEnd, TheLastStickAndPinPutOnTheWindmillWin) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(toDecorating());
    struct Row {
        bool isStick;
        int index;
        Gesture gesture;
        int chosen;  // -1: nothing placed of its kind yet
        bool next;
    };
    const Row rows[] = {
        {true, 0, Gesture::DropElsewhere, -1, false}, {true, 1, Gesture::Tap, 1, false},
        {true, 3, Gesture::DropInZone, 3, false},     {false, 0, Gesture::DropElsewhere, -1, false},
        {false, 2, Gesture::DropInZone, 2, true},     {false, 5, Gesture::Tap, 5, true},
        {true, 5, Gesture::Tap, 5, true},
    };
    const size_t layoutChildren = layout->getChildrenCount();
    KQSprite* placed[2] = {nullptr, nullptr};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.isStick ? "stick " : "pin ") + std::to_string(row.index) + " gesture " +
                     std::to_string(static_cast<int>(row.gesture)));
        KQSprite* item = row.isStick ? stick(row.index) : pin(row.index);
        ASSERT_NE(item, nullptr);
        KQSprite* before = placed[row.isStick ? 0 : 1];
        const size_t sounds = engine::soundLog().size();
        const Vec2 zone = zoneCentre(row.isStick ? "layer_touch_stick" : "layer_touch_pin");
        if (row.gesture == Gesture::Tap) tapNode(item);
        if (row.gesture == Gesture::DropInZone) dragNode(item, zone);
        if (row.gesture == Gesture::DropElsewhere) dragNode(item, farAway());
        // Long enough for the place's burst to end and leave the layout.
        h->advance(1.5);

        EXPECT_EQ(kqtest::soundsSince(sounds, row.isStick ? "P003:018" : "P003:019").size(), 1u);
        EXPECT_TRUE(kqtest::soundsSince(sounds, "Common:take").empty());
        EXPECT_EQ(row.isStick ? scene->isStickPlaced() : scene->isPinPlaced(), row.chosen >= 0);
        if (row.chosen >= 0) {
            EXPECT_EQ(row.isStick ? scene->getChosenStick() : scene->getChosenPin(), row.chosen);
        }
        const bool putOn = row.gesture != Gesture::DropElsewhere;
        KQSprite* place = row.isStick ? stickPos() : pinPos();
        if (putOn) {
            EXPECT_EQ(place->getSpriteFileName(), item->getSpriteFileName());
            EXPECT_EQ(place->getOpacity(), 255);
            EXPECT_FALSE(item->isEnabled());
            EXPECT_TRUE(!item->isVisible() || item->getOpacity() < 2) << "out of sight in the box";
            placed[row.isStick ? 0 : 1] = item;
        }
        // What went back stands in its place in the box, ready to be taken again.
        KQSprite* back = putOn ? (before != item ? before : nullptr) : item;
        if (back) {
            EXPECT_TRUE(back->isEnabled());
            EXPECT_TRUE(back->isVisible());
            EXPECT_EQ(back->getOpacity(), 255);
            EXPECT_EQ(back->getPosition(), back->getSavedPosition());
        }
        EXPECT_EQ(scene->getNextButton()->isVisible(), row.next);
        EXPECT_EQ(layout->getChildrenCount(), layoutChildren) << "a dragged copy stayed on the layout";
    }
}

// Once next has taken the picture the sticks and pins can no longer be taken: a tap during
// "aniOut3" changes nothing, and a stick still held when next was pressed goes back to the
// box when it is dropped in its zone, leaving the stored choice and the next button alone.
TEST_F(WindmillWorkshopEnd, SticksAndPinsStayOutOnceTheirStepEnds) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(toDecorating());
    tapNode(stick(0));
    tapNode(pin(0));
    h->advance(0.8);
    ASSERT_TRUE(scene->getNextButton()->isVisible());

    const Vec2 from = kqdesktop::touchPoint(stick(2));
    const Vec2 zone = zoneCentre("layer_touch_stick");
    Input::touchBegan(kFinger, from);
    h->step();
    for (int i = 1; i <= 6; ++i) {
        Input::touchMoved(kFinger, from + (zone - from) * (i / 6.0f));
        h->step();
    }
    scene->onNextButtonClick();
    h->step();
    Input::touchEnded(kFinger, zone);
    h->advance(0.5);
    EXPECT_EQ(scene->getChosenStick(), 0);
    EXPECT_EQ(h->storedInt("P003WindMillStickIndex", -1), 0);
    EXPECT_FALSE(scene->getNextButton()->isVisible());
    EXPECT_EQ(stickPos()->getSpriteFileName(), stick(0)->getSpriteFileName());
    EXPECT_TRUE(stick(2)->isVisible());
    EXPECT_FALSE(stick(2)->isEnabled());

    const size_t sounds = engine::soundLog().size();
    tapNode(stick(4));
    tapNode(pin(3));
    h->advance(0.5);
    EXPECT_TRUE(kqtest::soundsSince(sounds, "P003:018").empty());
    EXPECT_TRUE(kqtest::soundsSince(sounds, "P003:019").empty());
    EXPECT_EQ(scene->getChosenStick(), 0);
    EXPECT_EQ(scene->getChosenPin(), 0);
    EXPECT_FALSE(scene->getNextButton()->isVisible());
}

// Where wind lands: within 80 units of a mark on that mark, farther on a calm mark at
// random, on any mark once all blow (replacing that mark's wind); no marks before the
// paper is chosen, and then nothing lands.
TEST_F(WindmillWorkshopEnd, WindLandsNearAMarkOrOnARandomCalmOne) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(scene->randomParticleIndex(), -1);
    scene->showParticlesInNode(scene->getWindItems()[0], -1);
    EXPECT_TRUE(scene->getWindMarks().empty());
    ASSERT_TRUE(toWindWithTheFirstStickAndPin());
    ASSERT_EQ(scene->getWindMarks().size(), 4u);

    // Straight out from the windmill centre, so no other mark is near.
    const Vec2 centre = worldOf(windmill());
    const Vec2 at = worldOf(mark(1));
    const Vec2 out = (at - centre).getNormalized();
    const struct {
        float distance;
        int index;
    } reach[] = {{0, 1}, {79.9f, 1}, {80.1f, -1}, {150, -1}};
    for (const auto& r : reach)
        EXPECT_EQ(scene->getTouchParicleNodeIndex(at + out * r.distance), r.index) << r.distance;

    auto draws = [&] {
        std::set<int> seen;
        for (int i = 0; i < 64; ++i) seen.insert(scene->randomParticleIndex());
        return seen;
    };
    EXPECT_EQ(draws(), (std::set<int>{0, 1, 2, 3})) << "none blowing";
    scene->showParticlesInNode(windItem(1), 0);
    scene->showParticlesInNode(windItem(2), 2);
    EXPECT_EQ(draws(), (std::set<int>{1, 3})) << "some blowing";
    scene->showParticlesInNode(windItem(3), 1);
    dragNode(windItem(4), farAway());
    h->advance(0.5);
    EXPECT_EQ(mark(3)->getTag(), 4) << "the one calm mark";
    EXPECT_TRUE(h->runUntil([&] { return scene->getNextButton()->isVisible(); }, 1, "next once all four blow"));
    EXPECT_EQ(draws(), (std::set<int>{0, 1, 2, 3})) << "all blowing";

    engine::ParticleSystemQuad* old = windOn(1);
    old->retain();
    dragNode(windItem(5), worldOf(mark(1)) + Vec2(0, 40));
    h->advance(0.5);
    EXPECT_EQ(mark(1)->getTag(), 5);
    EXPECT_EQ(old->getParent(), nullptr) << "the wind before is gone";
    EXPECT_NE(windOn(1), old);
    old->release();
}

// The rings of a mark: the first at 0, the second at 0.9 s, the first again at 1.8 s, the
// cycle again after 4.8 s; each fades to 140 in 0.4 s and to 20 by 1.3 s while it shrinks
// to a hundredth of its scale.
TEST_F(WindmillWorkshopEnd, RingsPulseOnTheirClock) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(toWindWithTheFirstStickAndPin());
    for (const P003_01::MarkDrop& drop : scene->getMarkDrops()) scene->stopplayCircleAni(drop.name);
    const P003_01::MarkDrop& drop = scene->getMarkDrops()[0];
    EXPECT_FALSE(drop.ring1->isVisible());
    EXPECT_EQ(drop.ring1->getSavedOpacity(), 200);
    const float scale = drop.ring1->getSavedScale();
    scene->startplayCircleAni(0);
    // One ring's look at local time t of its pulse: hidden before its first start, the
    // 0.1 s wait, the fade to 140 by 0.4 s and to 20 by 1.3 s, the shrink over 0.1..1.3 s.
    struct Look {
        bool visible;
        float opacity, scale;
    };
    auto look = [](float t) {
        if (t < 0) return Look{false, 0, 1};
        const float opacity = t < 0.1f ? 0 : t < 0.4f ? 140 * (t - 0.1f) / 0.3f : t < 1.3f ? 140 - 120 * (t - 0.4f) / 0.9f : 20;
        const float shrink = t < 0.1f ? 1 : t < 1.3f ? 1 - 0.99f * (t - 0.1f) / 1.2f : 0.01f;
        return Look{true, opacity, shrink};
    };
    // The time since the ring's last start, with the cycle's starts at 0 and 1.8 s (first
    // ring) and 0.9 s (second); the pulse starts a frame after the call that asks for it.
    auto since = [](float t, const std::vector<float>& starts) {
        const float cycle = 4.8f;
        float best = -1;
        for (int n = 0; n * cycle <= t; ++n)
            for (float s0 : starts)
                if (n * cycle + s0 <= t) best = t - (n * cycle + s0);
        return best;
    };
    int frame = 0;
    // Frames clear of every start, where a frame either way changes little.
    for (int sample : {3, 24, 40, 78, 115, 150, 295, 320}) {
        h->step(sample - frame);
        frame = sample;
        const float t = (frame - 2) / 60.0f;
        const std::pair<KQSprite*, std::vector<float>> rings[] = {{drop.ring1, {0.0f, 1.8f}}, {drop.ring2, {0.9f}}};
        for (const auto& ring : rings) {
            SCOPED_TRACE("frame " + std::to_string(frame) + (ring.first == drop.ring1 ? " first ring" : " second ring"));
            const Look want = look(since(t, ring.second));
            EXPECT_EQ(ring.first->isVisible(), want.visible);
            if (!want.visible) continue;
            EXPECT_NEAR(ring.first->getOpacity(), want.opacity, 12);
            EXPECT_NEAR(ring.first->getScaleX() / scale, want.scale, 0.03f);
        }
    }
}

// A mark holds its wind system with a reference: one that ends and leaves the windmill
// leaves the mark calm, not pointing at a freed node, and the next wind lands there.
TEST_F(WindmillWorkshopEnd, AMarkWhoseWindEndedIsCalmAgain) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(toWindWithTheFirstStickAndPin());
    for (int i = 0; i < 4; ++i) scene->showParticlesInNode(windItem(i), i);
    windOn(2)->stopSystem();
    ASSERT_TRUE(h->runUntil([&] { return mark(2)->getUserObject()->getReferenceCount() == 1; }, 5,
                            "the ended wind system leaving the windmill"));
    h->step(2);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(scene->randomParticleIndex(), 2);
    scene->showParticlesInNode(windItem(5), -1);
    ASSERT_NE(windOn(2), nullptr);
    EXPECT_EQ(windOn(2)->getParent(), windmill());
    EXPECT_EQ(mark(2)->getTag(), 5);
}

}  // namespace
