// The hint arrow: its two factories, its rest state, the five animations at rotations 0
// and 90 with a rotation correction, the slide distance, the flipped rotate kind, for ever
// with a pause, delayed starts and stopping. Sampled in 1 ms frames of the engine clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/base/ref.h"
#include "engine/io/file_utils.h"
#include "engine/scene/scene.h"
#include "play/utils/tip_arrow_sprite.h"
#include "support/gestures.h"
#include "support/node_probe.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"

using engine::Vec2;
using kqtest::Expect;
using kqtest::FineClock;

namespace {

// The distance test spells out 300, 380 and 420, and the pulse row spells out 1.65, so a change to
// this point or to the scale below means working those numbers out again.
const Vec2 kRest(400, 300);
constexpr float kScale = 1.5f;

// The fixture makes a running scene for each test, and the arrows live in it. A test starts an
// animation, calls clock.start() to make that moment zero, and then advances to times counted from
// there. An arrow must be on the scene for its actions to run, so addArrow puts it there before
// anything is played.
class TipArrowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The search path comes before any sprite is made, since even an arrow created with a null
        // file name loads a default image.
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        scene = kqtest::runScene();
    }

    TipArrowSprite* addArrow(float rotation) {
        TipArrowSprite* arrow = TipArrowSprite::create(nullptr, kRest, rotation, kScale);
        scene->addChild(arrow);
        return arrow;
    }

    void expectAtRest(TipArrowSprite* arrow, float rotation, const std::string& when) {
        // Rest means more than position: the arrow is also invisible and at opacity 0, so an
        // animation has to show it and fade it in itself. The time in Expect(0) plays no part, as
        // the check is made at once.
        Expect(0).at(kRest).rotation(rotation).scale(kScale).shown(false).opacity(0).check(arrow, when);
    }

    engine::Scene* scene = nullptr;
    FineClock clock;
};

// ---- factories ----

TEST_F(TipArrowTest, CreateRestsHiddenWhereItIsPut) {
    TipArrowSprite* arrow = TipArrowSprite::create(nullptr, kRest, 30, kScale);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->getSpriteFileName(), TipArrowSprite::kDefaultFile);
    expectAtRest(arrow, 30, "made");
    EXPECT_EQ(arrow->getSavedPosition(), kRest);
    EXPECT_EQ(arrow->getSavedRotation(), 30);
    EXPECT_EQ(arrow->getSavedScaleX(), kScale);
    EXPECT_EQ(arrow->getmoveDistance(), -50);
    EXPECT_EQ(arrow->getRotationCorrection(), 0);

    // The capture has to exist before the failing call. A missing image gives null and a log line
    // naming the file, not an arrow without a picture.
    kqtest::LogCapture log;
    EXPECT_EQ(TipArrowSprite::create("game/general/none.png", kRest, 0, 1), nullptr);
    EXPECT_TRUE(log.contains("game/general/none.png", "KQUtils"));
}

// The arrow takes over image, position, rotation, both scales, z order and name, while the
// placeholder leaves its parent. With the pool cleared, that parent holds the last reference, so
// the factory must keep the placeholder alive until it has read everything from it.
TEST_F(TipArrowTest, CreateFromAPlaceholderTakesItsPlaceWhenTheParentHeldItAlone) {
    engine::Node* parent = engine::Node::create();
    scene->addChild(parent);
    KQSprite* placeholder = KQSprite::create("game/general/tipItem.png", true);
    placeholder->setPosition(Vec2(120, 80));
    placeholder->setRotation(45);
    placeholder->setScale(0.5f, 0.75f);
    placeholder->setName("arrowHere");
    placeholder->setOnClick([](engine::Node*, KQTouchEvent*) {});
    parent->addChild(placeholder, 7);
    engine::AutoreleasePool::getInstance()->clear();  // the parent is its one holder now

    TipArrowSprite* arrow = TipArrowSprite::create(placeholder);
    ASSERT_NE(arrow, nullptr);
    // The placeholder pointer must not be used from here on; only the parent's child count can
    // still show that it left.
    EXPECT_EQ(parent->getChildrenCount(), 0u) << "the placeholder left (and was freed)";
    // The factory does not put the arrow in the placeholder's old parent. The caller has to add
    // it.
    EXPECT_EQ(arrow->getParent(), nullptr);
    EXPECT_EQ(arrow->getSpriteFileName(), "game/general/tipItem.png");
    EXPECT_EQ(arrow->getLocalZOrder(), 7);
    EXPECT_EQ(arrow->getName(), "arrowHere");
    EXPECT_FALSE(arrow->isClickAble()) << "no callbacks copied";
    Expect(0).at(Vec2(120, 80)).rotation(45).scale(0.5f, 0.75f).shown(false).opacity(0).check(arrow, "made");
    EXPECT_EQ(arrow->getSavedPosition(), Vec2(120, 80));
    // The placeholder's scales differ, 0.5 and 0.75, so saving one value for both axes would show
    // here.
    EXPECT_EQ(arrow->getSavedScaleY(), 0.75f);

    // The cast selects the overload that takes a placeholder; a null placeholder gives a null
    // arrow.
    EXPECT_EQ(TipArrowSprite::create(static_cast<KQSprite*>(nullptr)), nullptr);
}

TEST_F(TipArrowTest, UpdatesSetTheRestAndEnteringTheStageSavesItAgain) {
    TipArrowSprite* arrow = addArrow(0);
    // The update calls change the saved rest and not just the current state: after the slide is
    // stopped, the arrow is at (10, 20), 60 degrees and scale 2, not at the values it was created
    // with.
    arrow->updatePosition(Vec2(10, 20));
    arrow->updateRotation(60);
    arrow->updateScale(2);
    arrow->playTipAniNotRapeat(RHAniTypeArrowSlide);
    clock.start();
    clock.advanceTo(0.5);
    arrow->stopTipAni();
    Expect(0).at(Vec2(10, 20)).rotation(60).scale(2).shown(false).opacity(0).check(arrow, "stopped");

    // Moved by hand (not saved), then taken off the stage and put back: the new place is the rest.
    engine::RefPtr<TipArrowSprite> hold(arrow);
    arrow->removeFromParent();
    arrow->setPosition(Vec2(50, 60));
    scene->addChild(arrow);
    // The saved place was (10, 20) until the arrow entered the scene again. Code that moves an
    // arrow with plain setPosition while it is on the stage therefore loses that move at the next
    // stop.
    EXPECT_EQ(arrow->getSavedPosition(), Vec2(50, 60));
}

// ---- the five animations ----

struct KindRow {
    const char* name;
    int kind;
    float rotation;  // the rest rotation; every row has a correction of 10
    std::vector<Expect> samples;
    double ends;  // hidden at opacity 0 from here on
};

// Gives a sample's place as an offset from the rest point, so a row shows the movement alone.
Vec2 rest(float dx, float dy) { return kRest + Vec2(dx, dy); }

TEST_F(TipArrowTest, AnimationsFollowTheArrowsRotationAndTheCorrection) {
    // The correction turns the picture but not the path: at rest rotation 0 the arrow shows 10
    // degrees and still slides exactly along x. At 90 the same slide goes up, from (-25, 0) to (0,
    // 25). Pulse, rotate and jump ignore the correction, and pulse ignores the rest rotation too.
    // A slide pass takes 1.5 s, so the sample at 1.75 is 0.25 s into the second pass, a quarter of
    // 50, which is 12.5; three passes end at 4.5.
    const std::vector<KindRow> rows = {
        {"nudge at 0", RHAniTypeArrowNudge, 0,
         {Expect(0).shown(true).rotation(10).opacity(0), Expect(0.15).opacity(255), Expect(0.35).at(rest(-10, 0)),
          Expect(0.55).at(kRest), Expect(1.35).at(kRest).opacity(255)},
         1.5},
        {"nudge at 90", RHAniTypeArrowNudge, 90,
         {Expect(0).shown(true).rotation(100), Expect(0.35).at(rest(0, 10)), Expect(0.55).at(kRest)}, 1.5},
        {"pulse at 90: upright", RHAniTypeArrowPulse, 90,
         {Expect(0).shown(true).rotation(0), Expect(0.35).scale(1.65f).opacity(255), Expect(0.55).scale(kScale),
          Expect(1.35).scale(kScale).at(kRest)},
         1.5},
        {"slide at 0", RHAniTypeArrowSlide, 0,
         {Expect(0).shown(true).rotation(10).opacity(0), Expect(0.15).opacity(255), Expect(0.5).at(rest(-25, 0)),
          Expect(0.925).opacity(128), Expect(1.2).shown(false).at(kRest), Expect(1.75).shown(true).at(rest(-12.5f, 0)),
          Expect(3.5).at(rest(-25, 0))},
         4.5},
        {"slide at 90", RHAniTypeArrowSlide, 90,
         {Expect(0).rotation(100), Expect(0.5).at(rest(0, 25)), Expect(1.2).shown(false).at(kRest)}, 4.5},
        {"rotate at 0: no correction", RHAniTypeArrowRotate, 0,
         {Expect(0).shown(true).rotation(0), Expect(0.5).rotation(22.5f).opacity(255),
          Expect(1.2).rotation(0).shown(false), Expect(2.0).rotation(22.5f).shown(true)},
         4.5},
        {"rotate at 90", RHAniTypeArrowRotate, 90, {Expect(0.5).rotation(112.5f), Expect(1.2).rotation(90)}, 4.5},
        {"jump", RHAniTypeArrowJump, 90,
         {Expect(0.25).shown(true).opacity(255).at(kRest).rotation(90), Expect(1.25).at(rest(150, 100)),
          Expect(2.0).at(rest(300, 0)), Expect(3.25).at(rest(150, 100)), Expect(4.0).at(kRest).opacity(255)},
         4.5},
    };
    for (const KindRow& row : rows) {
        SCOPED_TRACE(row.name);
        TipArrowSprite* arrow = addArrow(row.rotation);
        // The correction is set before playing, because the first sample, at time 0, already
        // expects it in the rotation.
        arrow->correctArrowRotation(10);
        ASSERT_NE(arrow->playTipAniNotRapeat(row.kind), nullptr);
        // Each row counts from its own zero, and its samples must be in rising order, as the clock
        // only goes forward.
        clock.start();
        for (const Expect& sample : row.samples) {
            clock.advanceTo(sample.time());
            sample.check(arrow, row.name);
        }
        // The extra 0.01 s is ten frames of 1 ms, so a last action that finishes a frame late has
        // still ended before the check.
        clock.advanceTo(row.ends + 0.01);
        Expect(row.ends).shown(false).opacity(0).check(arrow, row.name);
        EXPECT_EQ(arrow->getNumberOfRunningActions(), 0u);
        arrow->removeFromParent();
    }
}

// resetMoveDistance takes the size and makes it negative, so 40 and -40 both give -40, while
// setmoveDistance keeps the sign it is given. At 0.5 s half the distance is covered: 400 - 20 =
// 380 and 400 + 20 = 420.
TEST_F(TipArrowTest, ResetMoveDistanceSlidesBackwardsAndSetMoveDistanceAsGiven) {
    struct DistanceRow {
        std::function<void(TipArrowSprite*)> set;
        float distance;
        float x;  // where the slide is after 0.5 s
    };
    const std::vector<DistanceRow> rows = {
        {[](TipArrowSprite* a) { a->resetMoveDistance(40); }, -40, 380},
        {[](TipArrowSprite* a) { a->resetMoveDistance(-40); }, -40, 380},
        {[](TipArrowSprite* a) { a->setmoveDistance(40); }, 40, 420},
    };
    for (const DistanceRow& row : rows) {
        TipArrowSprite* arrow = addArrow(0);
        row.set(arrow);
        EXPECT_EQ(arrow->getmoveDistance(), row.distance);
        arrow->playTipAniNotRapeat(RHAniTypeArrowSlide);
        clock.start();
        clock.advanceTo(0.5);
        Expect(0.5).at(Vec2(row.x, 300)).check(arrow, "distance " + std::to_string(row.distance));
        arrow->removeFromParent();
    }
}

TEST_F(TipArrowTest, RotateKindTurnsTheOtherWayWhenFlipped) {
    TipArrowSprite* arrow = addArrow(0);
    arrow->setFlippedX(true);
    // With these arguments the turn reaches 45 degrees by 0.5 s, twice as far as the table's
    // rotate row at that time. The flip changes only its sign.
    arrow->playTipAni(RHAniTypeArrowRotate, false, 0, 3, 0.5f);
    clock.start();
    clock.advanceTo(0.5);
    Expect(0.5).rotation(-45).check(arrow, "turned");
    clock.advanceTo(1.1);
    Expect(1.1).rotation(0).shown(false).check(arrow, "back");
}

// ---- for ever, delays and stopping ----

TEST_F(TipArrowTest, ForeverRepeatsAfterItsInterval) {
    TipArrowSprite* arrow = addArrow(0);
    // One round is 1.5 + 2 = 3.5 s, so the second run starts at 3.5 and the third at 7.0. The
    // nudge seen at 0.35 s in the first run comes back at 3.85.
    arrow->playTipAni(RHAniTypeArrowNudge, true, 0, 2, 1);  // 1.5 s, then a 2 s pause
    clock.start();
    clock.advanceTo(1.6);
    Expect(1.6).shown(false).at(kRest).check(arrow, "pause");
    clock.advanceTo(3.4);
    Expect(3.4).shown(false).check(arrow, "pause end");
    clock.advanceTo(3.55);
    Expect(3.55).shown(true).check(arrow, "second run");
    clock.advanceTo(3.85);
    Expect(3.85).at(rest(-10, 0)).check(arrow, "second nudge");
    clock.advanceTo(7.05);
    Expect(7.05).shown(true).check(arrow, "third run");
}

TEST_F(TipArrowTest, DelayedAndDefaultFormsStartWhenTheySay) {
    struct StartRow {
        const char* name;
        std::function<engine::Action*(TipArrowSprite*)> play;
        double startsAt;
        bool forever;
    };
    const std::vector<StartRow> rows = {
        {"delay 1", [](TipArrowSprite* a) { return a->playTipAniDelay(RHAniTypeArrowPulse, 1); }, 1, true},
        {"default", [](TipArrowSprite* a) { return a->playTipAniDefault(RHAniTypeArrowPulse); }, 0, true},
        {"default, delay 1 and once",
         [](TipArrowSprite* a) {
             // The first optional value says whether to repeat and the second gives the delay in
             // seconds. Here they turn the default endless play into a single pulse that starts at
             // 1 s.
             auto once = UnionData::create(false);
             auto delay = UnionData::create(1.0f);
             return a->playTipAniDefault(RHAniTypeArrowPulse, once.get(), delay.get());
         },
         1, false},
        {"default, values of other types",
         [](TipArrowSprite* a) {
             // Integers are not converted: 0 does not count as false nor 1 as 1.0f, so the row
             // expects the defaults, an endless play with no delay.
             auto once = UnionData::create(0);
             auto delay = UnionData::create(1);
             return a->playTipAniDefault(RHAniTypeArrowPulse, once.get(), delay.get());
         },
         0, true},
    };
    for (const StartRow& row : rows) {
        SCOPED_TRACE(row.name);
        TipArrowSprite* arrow = addArrow(0);
        ASSERT_NE(row.play(arrow), nullptr);
        clock.start();
        clock.advanceTo(row.startsAt + 0.05);
        EXPECT_TRUE(arrow->isVisible());
        if (row.startsAt > 0) {
            // The fade in takes 0.15 s, so 0.05 s after the start the opacity is 255 / 3 = 85. A 1
            // ms frame is worth 1.7, which lets the margin of 6 cover about three late frames.
            EXPECT_NEAR(arrow->getOpacity(), 85, 6) << "fading in since its start (a delayed start begins a frame or two late)";
        }
        // One pulse lasts 1.5 s; the interval is 3 s.
        clock.advanceTo(row.startsAt + 4.55);
        EXPECT_EQ(arrow->isVisible(), row.forever);
        arrow->removeFromParent();
    }
}

TEST_F(TipArrowTest, StopTipAniPutsTheArrowBackToRestAndDropsADelayedStart) {
    TipArrowSprite* arrow = addArrow(20);
    arrow->playTipAniNotRapeat(RHAniTypeArrowJump);
    clock.start();
    clock.advanceTo(1.25);
    // At 1.25 s the arrow is at the top of its jump, 150 to the side and 100 up, so stopping has
    // to undo position, opacity and visibility together.
    arrow->stopTipAni();
    expectAtRest(arrow, 20, "stopped mid-jump");
    EXPECT_EQ(arrow->getNumberOfRunningActions(), 0u);

    // A frame and a pool clear let go of actions that are finished but not yet freed. Without them
    // the count taken next could be too high and hide a leak.
    kqtest::step(1);
    engine::AutoreleasePool::getInstance()->clear();
    const int before = engine::Action::aliveCount();
    arrow->playTipAniDelay(RHAniTypeArrowSlide, 1);
    clock.start();
    clock.advanceTo(0.5);
    arrow->stopTipAni();
    // This goes well past the 1 s delay, so a start that had survived the stop would have shown
    // the arrow by now.
    clock.advanceTo(3);
    expectAtRest(arrow, 20, "never started");
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(engine::Action::aliveCount(), before);

    // An arrow that goes away before its delayed start lets the animation go with it.
    arrow->playTipAniDelay(RHAniTypeArrowSlide, 1);
    // Nothing here holds the arrow, unlike the test that puts it back on the stage, so its pointer
    // is not used after this; the count of live actions is the evidence.
    arrow->removeFromParent();
    kqtest::step(2);
    EXPECT_EQ(engine::Action::aliveCount(), before);
}

TEST_F(TipArrowTest, UnknownKindsPlayNothing) {
    TipArrowSprite* arrow = addArrow(0);
    // An unknown kind has to be refused before anything is run, even when asked to play for ever:
    // the result is null and no action is left on the arrow.
    for (int kind : {-1, 5}) EXPECT_EQ(arrow->playTipAni(kind, true, 0, 3, 1), nullptr);
    EXPECT_EQ(arrow->getNumberOfRunningActions(), 0u);
}

}  // namespace
