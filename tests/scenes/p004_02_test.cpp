// The lost gopher's second stage on the sample pack, played through the harness: the
// intro and its locked touches, keys lifted off the father and dropped on the wrong hole,
// on no hole and on their own, the door and the family, the finish dialog and the road
// home; then the pieces one at a time: hole highlights, key boxes, drags with the layout
// moved, a drop inside the lift, shuffles, return angles, the ending's timing and the
// mask that cuts a fitted key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/state/game_save_data.h"
#include "desktop/script/scene_query.h"
#include "engine/audio/sound_log.h"
#include "engine/event/input.h"
#include "engine/event/touch.h"
#include "engine/image/image.h"
#include "engine/skeleton/animation.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skin.h"
#include "play/base/p_base.h"
#include "play/dialog/pop_finish.h"
#include "play/utils/interaction.h"
#include "play/utils/qd_clipping_node.h"
#include "play/utils/tip_arrow_sprite.h"
#include "scenes/p004_02/p004_02.h"
#include "support/scene_harness.h"
#include "support/scene_probe.h"
#include "support/test_support.h"
#include "toolkit/layout/kq_layer_json.h"
#include "toolkit/skeleton/kq_skeleton_animation.h"
#include "toolkit/sprites/kq_sprite.h"

using namespace engine;
using kqtest::SceneHarness;
using kqtest::soundCount;
using kqtest::worldOf;

namespace {

constexpr int kTouch = 7;

float normalised(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    return a < 0 ? a + 360 : a;
}

class P004_02Test : public ::testing::Test {
protected:
    void SetUp() override { kqtest::registerHomeWhereFree(); }

    // Enters scene 6 with the game state stage 1 leaves.
    bool enter(int hat = 1, bool boxOpened = true, long seed = 1, bool gl = false, const std::string& front = "") {
        kqtest::HarnessOptions options;
        options.seed = seed;
        options.gl = gl;
        harness = std::make_unique<SceneHarness>(options);
        if (!harness->launch() || !harness->runToHome()) return false;
        if (!front.empty()) kqtest::searchFirst(front);
        GameSaveData::getInstance()->setP004HatIndex(hat);
        GameSaveData::getInstance()->setIsP004OpenBox(boxOpened);
        if (!harness->enterScene(P004_02::kSceneNumber)) return false;
        scene = kqtest::playedSceneLayer<P004_02>();
        return scene != nullptr;
    }
    // Steps until the intro is over.
    bool waitIntro() { return harness->runUntil([this] { return scene->isKeyTouchEnabled(); }, 5, "the intro"); }

    Vec2 keyBox(int index) {
        Vec2 at;
        EXPECT_TRUE(kqdesktop::slotTouchPoint(scene->getDady(), "ys" + std::to_string(index + 1) + "_2", at));
        return at;
    }
    KQSkeletonAnimation* key(int index) { return scene->getKeys()[static_cast<size_t>(index)]; }
    KQSprite* holeTagged(int tag) {
        for (KQSprite* hole : scene->getHoles())
            if (hole->getTag() == tag) return hole;
        return nullptr;
    }
    Vec2 tipOf(int index) { return kqdesktop::touchPoint(key(index)->getChildByName("touchlayer")); }

    // Lifts the key and lets the lift end; answers the finger.
    Vec2 lift(int index) {
        finger = keyBox(index);
        Input::touchBegan(kTouch, finger);
        harness->step(15);
        return finger;
    }
    void moveFinger(const Vec2& to, int frames = 10) {
        const Vec2 from = finger;
        for (int i = 1; i <= frames; ++i) {
            finger = from + (to - from) * (static_cast<float>(i) / frames);
            Input::touchMoved(kTouch, finger);
            harness->step();
        }
    }
    // Drags the lifted key so that its tip comes to rest on the world point.
    void bringTipTo(int index, const Vec2& point) {
        moveFinger(finger + Vec2(1, 0), 1);
        moveFinger(finger + (point - tipOf(index)));
    }
    void release() {
        Input::touchEnded(kTouch, finger);
        harness->step();
    }
    // The whole journey of one key onto a point; the finger lets go there.
    void dropKeyOn(int index, const Vec2& point) {
        lift(index);
        bringTipTo(index, point);
        release();
    }
    bool hostSaid(const std::string& text) {
        for (const HostCall& call : harness->hostCalls())
            if (call.text == text) return true;
        return false;
    }
    bool keyOnDady(int index) {
        return scene->getDady()->getSlotOpacity("ys" + std::to_string(index + 1)) == 255 &&
               scene->getDady()->getSlotOpacity("ys" + std::to_string(index + 1) + "_1") == 255;
    }
    // Until the dragged key is home or in its hole.
    bool settle() { return harness->runUntil([this] { return !scene->getDragKey(); }, 5, "the key to come to rest"); }

    std::unique_ptr<SceneHarness> harness;
    P004_02* scene = nullptr;
    Vec2 finger;
};

}  // namespace

TEST_F(P004_02Test, PlaythroughFromTheIntroToTheFinishAndHome) {
    ASSERT_TRUE(enter(1, true));
    EXPECT_TRUE(hostSaid("p004_box,box_get"));
    EXPECT_EQ(soundCount("Voice:boy_p004_02"), 1);
    EXPECT_EQ(scene->getDady()->getSkeleton()->getSkin()->getName(), "mz2") << "hat 1 of stage 1";

    // The intro: a touch on a key is refused until "aniHappy" has played once.
    const float happy = scene->getDady()->getAnimation("aniHappy")->getDuration();
    harness->tapAt(keyBox(0));
    EXPECT_FALSE(key(0)->isVisible());
    EXPECT_EQ(scene->getDady()->getPlayingAnimationName(0), "aniHappy");
    harness->advance(happy - 0.2);
    EXPECT_FALSE(scene->isKeyTouchEnabled());
    ASSERT_TRUE(waitIntro());
    EXPECT_FALSE(scene->getArrowTip()->isVisible());
    harness->advance(3.05);
    EXPECT_TRUE(scene->getArrowTip()->isVisible()) << "the hint arrow 3 s after the intro";

    // Key 1 on the wrong hole: the father frowns, the key shakes and flies home, and no
    // touch lifts another key until it is there.
    clearSoundLog();
    lift(0);
    EXPECT_TRUE(key(0)->isVisible());
    EXPECT_FALSE(keyOnDady(0));
    EXPECT_EQ(soundCount("P004:007"), 1);
    EXPECT_FALSE(scene->getArrowTip()->isVisible()) << "the arrow stops while a key travels";
    bringTipTo(0, worldOf(holeTagged(1)));
    EXPECT_EQ(holeTagged(1)->getUserTag(), 1) << "the hole under the key is raised";
    release();
    EXPECT_EQ(soundCount("P004:009"), 1);
    EXPECT_EQ(soundCount("P004:015"), 1);
    EXPECT_EQ(scene->getDady()->getPlayingAnimationName(0), "aniBad");
    EXPECT_NE(key(0)->getActionByTag(Interaction::kTagTipRotate), nullptr) << "the key shakes";
    harness->tapAt(keyBox(1));
    EXPECT_FALSE(key(1)->isVisible()) << "touches are locked while key 1 is out";
    ASSERT_TRUE(settle());
    EXPECT_FALSE(key(0)->isVisible());
    EXPECT_TRUE(keyOnDady(0));
    EXPECT_EQ(key(0)->getUserData(), nullptr);

    // Dropped on no hole after a finger travel of 29 and of 30 units: the flight back
    // sounds only from 30.
    for (float travel : {29.0f, 30.0f}) {
        clearSoundLog();
        lift(0);
        moveFinger(finger + Vec2(0, -travel), 3);
        release();
        ASSERT_TRUE(settle());
        EXPECT_EQ(soundCount("Common:008"), travel >= 30 ? 1 : 0) << travel;
        EXPECT_TRUE(keyOnDady(0));
    }

    // Each key into its own hole; the hint arrow comes back 3 s after each but the last.
    for (int i = 0; i < 3; ++i) {
        clearSoundLog();
        dropKeyOn(i, worldOf(holeTagged(i)));
        EXPECT_EQ(soundCount("P004:010"), 1) << i;
        EXPECT_EQ(scene->getDady()->getPlayingAnimationName(0), "aniGood") << i;
        EXPECT_EQ(key(i)->getUserData(), key(i)) << i;
        harness->advance(0.25);
        EXPECT_EQ(soundCount("P004:008"), 1) << "0.2 s after the drop";
        if (i == 2) break;
        ASSERT_TRUE(settle());
        EXPECT_EQ(key(i)->getParent(), scene->getHoleClip(i)->getContentLayer()) << i;
        EXPECT_EQ(key(i)->getOpacity(), 0) << "the fitted key fades out in its hole";
        EXPECT_FALSE(keyOnDady(i));
        EXPECT_FALSE(scene->getArrowTip()->isVisible());
        harness->advance(3.05);
        EXPECT_TRUE(scene->getArrowTip()->isVisible()) << i;
        EXPECT_GT(scene->getArrowTip()->getNumberOfRunningActions(), 0u) << i;
    }

    // The door opens, the family comes out, and the finish dialog follows.
    auto* door = dynamic_cast<KQSkeletonAnimation*>(harness->node("ani_door"));
    ASSERT_TRUE(harness->runUntil([door] { return door->getPlayingAnimationName(0) == "aniOpen"; }, 3, "the door"));
    EXPECT_FALSE(harness->node("ani_mom")->isVisible());
    ASSERT_TRUE(harness->runUntil([this] { return harness->find("ani_mom")->isVisible(); }, 3, "the family"));
    EXPECT_TRUE(harness->node("ani_baby")->isVisible());
    EXPECT_EQ(scene->getDady()->getPlayingAnimationName(0), "aniHappy");
    ASSERT_TRUE(harness->runUntil([] { return GameSaveData::getInstance()->getScore() >= 2; }, 4, "the finish"));
    EXPECT_LE(GameSaveData::getInstance()->getScore(), 4);
    const int exp = harness->storedInt("npcExp");
    EXPECT_TRUE(exp == 75 || exp == 80) << exp;

    ASSERT_TRUE(harness->runUntil([this] { return harness->find("closeBtn") && harness->find("closeBtn")->isVisible(); },
                                  10, "the finish dialog's close button"));
    harness->advance(2);
    harness->tap("closeBtn");
    // Home: the home scene once it is in the build, else its stand-in.
    ASSERT_TRUE(harness->runUntil(
        [this] { return harness->sceneNumber() == PBase::kHomeScene || harness->find("homeStandIn"); },
        SceneHarness::kSceneBoundSeconds, "home"));
}

TEST_F(P004_02Test, StageTwoWithoutStageOneReportsNoBoxAndABareHead) {
    ASSERT_TRUE(enter(-1, false));
    EXPECT_TRUE(hostSaid("p004_box,box_none"));
    EXPECT_FALSE(hostSaid("p004_box,box_get"));
    EXPECT_EQ(scene->getDady()->getSkeleton()->getSkin()->getName(), "mz0");
}

// Raised holes carry the user tag 1 and grow to 1.2; a raised hole stays raised when it is
// asked again, every other raised one is lowered, and below 0 lowers them all.
TEST_F(P004_02Test, HoleHighlights) {
    ASSERT_TRUE(enter());
    struct Case {
        std::vector<int> raisedBefore;
        int index;
        std::vector<int> raisedAfter;
    };
    const Case cases[] = {
        {{}, -1, {}},        {{0, 2}, -1, {}},  {{}, 1, {1}},         {{1}, 1, {1}},
        {{0}, 1, {1}},       {{0, 1, 2}, 2, {2}}, {{2}, -5, {}},
    };
    for (const Case& c : cases) {
        scene->changeHoleScale(-1);
        harness->advance(0.3);
        for (int tag : c.raisedBefore) scene->changeHoleScale(tag);
        // Several raised at once, as a fast drag over neighbours could leave them.
        for (int tag : c.raisedBefore) holeTagged(tag)->setUserTag(1);
        harness->advance(0.3);
        scene->changeHoleScale(c.index);
        harness->advance(0.3);
        for (int tag = 0; tag < 3; ++tag) {
            const bool raised = std::count(c.raisedAfter.begin(), c.raisedAfter.end(), tag) > 0;
            EXPECT_EQ(holeTagged(tag)->getUserTag() >= 0, raised) << "index " << c.index << " hole " << tag;
            EXPECT_NEAR(holeTagged(tag)->getScale(), raised ? 1.2f : 1.0f, 0.01f) << "index " << c.index;
        }
    }
}

// A touch picks the key whose box on the father it is in, unless that key is home.
TEST_F(P004_02Test, KeyBoxesOnTheFather) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitIntro());
    struct Case {
        int box;
        Vec2 offset;
        bool home;
        int expected;
    };
    const Case cases[] = {
        {0, Vec2(0, 0), false, 0},    {1, Vec2(0, 0), false, 1},   {2, Vec2(0, 0), false, 2},
        {0, Vec2(0, 50), false, 0},   {2, Vec2(0, -50), false, 2}, {1, Vec2(0, 90), false, -1},
        {1, Vec2(0, -100), false, -1}, {1, Vec2(0, 0), true, -1},   {2, Vec2(0, 0), true, -1},
    };
    for (const Case& c : cases) {
        key(c.box)->setUserData(c.home ? key(c.box) : nullptr);
        Touch touch;
        touch.setTouchInfo(kTouch, keyBox(c.box) + c.offset);
        EXPECT_EQ(scene->getKeyIndex(&touch), c.expected) << "box " << c.box << " offset " << c.offset.y;
        key(c.box)->setUserData(nullptr);
    }
    Touch away;
    away.setTouchInfo(kTouch, Vec2(700, 300));
    EXPECT_EQ(scene->getKeyIndex(&away), -1);
}

// With the layout off the world origin the key still hangs from the finger, in the lift
// and in every drag step.
TEST_F(P004_02Test, DraggedKeyStaysUnderTheFingerWithTheLayoutMoved) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitIntro());
    KQLayerJson* layout = scene->getSceneJson();
    for (const Vec2& shift : {Vec2(0, 0), Vec2(40, -25), Vec2(-120, 60)}) {
        layout->setPosition(layout->getPosition() + shift);
        lift(1);
        const Vec2 hang(P004_02::kFingerOffsetX, P004_02::kFingerOffsetY);
        EXPECT_NEAR(worldOf(key(1)).distance(finger + hang), 0, 0.5f) << "lift, shift " << shift.x;
        moveFinger(finger + Vec2(150, 80));
        EXPECT_NEAR(worldOf(key(1)).distance(finger + hang), 0, 0.5f) << "drag, shift " << shift.x;
        release();
        ASSERT_TRUE(settle());
        layout->setPosition(layout->getPosition() - shift);
    }
}

// A key let go on its own hole before any drag step ends its lift first: it goes straight
// to the hole's stop, turned and grown as after a drag.
TEST_F(P004_02Test, KeyDroppedOnItsHoleInsideTheLift) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitIntro());
    KQSprite* hole = holeTagged(0);
    lift(0);
    // The hole moves under the key's tip where the lift left it, and the next lift starts there.
    release();
    ASSERT_TRUE(settle());
    finger = keyBox(0);
    Input::touchBegan(kTouch, finger);
    harness->step();
    hole->setPosition(hole->getParent()->convertToNodeSpace(tipOf(0)));
    Input::touchEnded(kTouch, finger);
    harness->step();
    ASSERT_EQ(key(0)->getUserData(), key(0)) << "fitted";
    EXPECT_EQ(key(0)->getActionByTag(P004_02::kTagKeyLift), nullptr);
    EXPECT_EQ(key(0)->getActionByTag(P004_02::kTagKeyTurn), nullptr);
    EXPECT_FLOAT_EQ(key(0)->getRotation(), P004_02::kLiftAngle);
    harness->advance(0.2);
    EXPECT_NEAR(worldOf(key(0)).distance(worldOf(hole->getChildByName("ani_key"))), 0, 12)
        << "at the stop (which the hole's lowering still moves a little)";
}

// Every entry shuffles the hole places; whatever the order, hole N keeps tag N - 1 and
// key N fits only it.
TEST_F(P004_02Test, HoleShufflesKeepEachKeyToItsNumber) {
    std::set<std::vector<float>> orders;
    for (long seed : {1, 2, 3, 4, 5, 6}) {
        ASSERT_TRUE(enter(1, true, seed));
        std::vector<float> xs;
        for (int i = 0; i < 3; ++i) {
            KQSprite* hole = scene->getHoles()[static_cast<size_t>(i)];
            EXPECT_EQ(hole->getName(), "hole0" + std::to_string(i + 1));
            EXPECT_EQ(hole->getTag(), i);
            xs.push_back(hole->getPositionX());
        }
        std::vector<float> sorted = xs;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<float>{600, 790, 980})) << "the same three places, seed " << seed;
        orders.insert(xs);
        if (seed == 2) {
            ASSERT_TRUE(waitIntro());
            // Key 3 on the hole standing at the first place, then on hole 3.
            KQSprite* first = scene->getHoles()[0];
            for (KQSprite* h : scene->getHoles())
                if (h->getPositionX() == 600) first = h;
            dropKeyOn(2, worldOf(first));
            EXPECT_EQ(key(2)->getUserData() != nullptr, first->getTag() == 2);
            ASSERT_TRUE(settle());
            if (!key(2)->getUserData()) {
                dropKeyOn(2, worldOf(holeTagged(2)));
                EXPECT_NE(key(2)->getUserData(), nullptr);
            }
        }
        harness.reset();
        scene = nullptr;
    }
    EXPECT_GT(orders.size(), 1u);
}

// A key sent back turns to minus its rest angle on the father.
TEST_F(P004_02Test, ReturnAngles) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitIntro());
    const float expected[] = {-339, -360, -20};
    for (int i = 0; i < 3; ++i) {
        lift(i);
        moveFinger(finger + Vec2(0, -60), 3);
        release();
        harness->advance(0.25);
        EXPECT_NEAR(normalised(key(i)->getRotation()), normalised(expected[i]), 0.01f) << i;
        ASSERT_TRUE(settle());
        EXPECT_NEAR(key(i)->getScale(), key(i)->getSavedScale(), 0.001f);
    }
}

// The ending: the door opens at once; the family comes out when "aniOpen" is over; the
// finish dialog follows "aniHappy" plus 0.5 s later.
TEST_F(P004_02Test, EndingTiming) {
    ASSERT_TRUE(enter());
    ASSERT_TRUE(waitIntro());
    auto* door = dynamic_cast<KQSkeletonAnimation*>(harness->node("ani_door"));
    const float open = door->getAnimation("aniOpen")->getDuration();
    const float happy = scene->getDady()->getAnimation("aniHappy")->getDuration();
    clearSoundLog();
    scene->gameOver();
    harness->step();
    EXPECT_EQ(door->getPlayingAnimationName(0), "aniOpen");
    EXPECT_EQ(soundCount("P004:011"), 1);
    EXPECT_FALSE(harness->node("ani_mom")->isVisible());
    harness->advance(open - 0.05);
    EXPECT_FALSE(harness->node("ani_baby")->isVisible());
    harness->advance(0.1);
    EXPECT_TRUE(harness->node("ani_mom")->isVisible());
    EXPECT_TRUE(harness->node("ani_baby")->isVisible());
    EXPECT_EQ(soundCount("Common:move"), 1);
    EXPECT_EQ(soundCount("P004:012"), 1);
    EXPECT_EQ(soundCount("P004:013"), 1);
    harness->advance(happy + 0.5 - 0.1);
    EXPECT_FALSE(scene->isGameFinished());
    harness->advance(0.1);
    EXPECT_TRUE(scene->isGameFinished());
    EXPECT_EQ(soundCount("P004:018"), 1) << "0.5 s after the family came out";
}

// A fitted key sits in its hole's clipping content: the mask cuts the tip pushed into the
// lock, while the rest of the shaft shows.
TEST_F(P004_02Test, FittedKeyIsCutByItsHolesMask) {
    ASSERT_TRUE(enter(1, true, 1, true));
    ASSERT_TRUE(waitIntro());
    dropKeyOn(0, worldOf(holeTagged(0)));
    // The stop, the pause and the slide: the key turns in the lock now, before its fade.
    harness->advance(0.62);
    KQSkeletonAnimation* k = key(0);
    ASSERT_EQ(k->getParent(), scene->getHoleClip(0)->getContentLayer());
    const std::string file = ::testing::TempDir() + "p004_02_mask.png";
    ASSERT_TRUE(harness->screenshot(file));
    Image shot;
    ASSERT_TRUE(shot.initWithImageFile(file, false));
    auto pixel = [&](const Vec2& at) {
        const int x = static_cast<int>(at.x), y = shot.getHeight() - 1 - static_cast<int>(at.y);
        const unsigned char* p = shot.getData() + (static_cast<size_t>(y) * shot.getWidth() + x) * 4;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const Vec2 hole = worldOf(holeTagged(0));
    // The tip lies left of the keyhole, the shaft's root right of it, both on the key's axis.
    const float axis = worldOf(k).y;
    const std::vector<int> cut = pixel(Vec2(hole.x - 30, axis));
    const std::vector<int> shown = pixel(Vec2(hole.x + 10, axis));
    const std::vector<int> red = {225, 70, 60};
    EXPECT_NE(cut, red) << "the tip in the lock is cut";
    EXPECT_EQ(shown, red) << "the shaft outside the lock shows";
}

// A pack whose layout lacks the keys: a log line names what is missing, and the scene
// stands still (no intro, no touches) without a crash.
TEST_F(P004_02Test, ALayoutWithoutKeysLeavesTheSceneStill) {
    kqtest::LogCapture log;
    ASSERT_TRUE(enter(1, true, 1, false, std::string(KQ_FIXTURES) + "/scenes/p004_02_nokeys/"));
    EXPECT_TRUE(log.contains("no node layer_key", "KQUtils"));
    EXPECT_TRUE(hostSaid("p004_box,box_get")) << "the entry is still reported";
    harness->advance(3);
    EXPECT_FALSE(scene->isKeyTouchEnabled());
    Touch touch;
    touch.setTouchInfo(kTouch, keyBox(0));
    EXPECT_EQ(scene->getKeyIndex(&touch), -1);
    harness->tapAt(keyBox(0));
    harness->advance(1);
    EXPECT_FALSE(scene->isGameFinished());
}
