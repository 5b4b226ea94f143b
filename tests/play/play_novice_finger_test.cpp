// The tutorial finger on the engine clock: a drag gesture's path and speed, counted and
// endless runs, the blink, delayed starts, the repeating restart (also with no wait at
// all), stopping, and the user tags that tell shown from hidden.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/base/clock.h"
#include "engine/io/file_utils.h"
#include "engine/scene/scene.h"
#include "play/utils/novice_finger.h"
#include "support/gestures.h"
#include "support/test_support.h"
#include "support/toolkit_support.h"

using engine::Vec2;

namespace {

// Rounds to the nearest frame at 60 a second, so 0.3 s gives 18 frames; a product that lands just
// under a whole number is not cut to one frame less.
int frames(float seconds) { return static_cast<int>(std::lround(seconds * 60)); }
void wait(float seconds) { kqtest::step(frames(seconds)); }

const Vec2 kFrom(100, 100);
const Vec2 kTo(600, 100);  // 500 units: one second

// SetUp gives each test a clock at 0 and a new finger in a running scene. The start calls take
// world points, while the sprite's position is in the finger node's own space, so positions are
// compared through fingerWorld(). A drag shows and hides the sprite by opacity, the blink by
// visibility.
class NoviceFingerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::reset(0);
        // Set before the finger is created, so that relative file names are looked up under the
        // asset folder.
        engine::FileUtils::getInstance()->setSearchPaths({std::string(KQ_ASSETS) + "/"});
        scene = kqtest::runScene();
        finger = NoviceFinger::create();
        ASSERT_NE(finger, nullptr);
        // Off centre, so that a point left unconverted shows.
        finger->setPosition(Vec2(700, 400));
        scene->addChild(finger);
        kqtest::step();
        sprite = finger->getFingerSprite();
    }
    Vec2 fingerWorld() const { return finger->convertToWorldSpace(sprite->getPosition()); }
    // Sees the gesture on the sprite only. Delays and the restart loop run as actions on the
    // finger node, so during a delay this is false although something is still pending.
    bool gestureRuns() const { return sprite->getActionByTag(NoviceFinger::kGestureTag) != nullptr; }

    engine::Scene* scene = nullptr;
    NoviceFinger* finger = nullptr;
    KQSprite* sprite = nullptr;
};

TEST_F(NoviceFingerTest, StartsFullScreenWithTheFingerHidden) {
    EXPECT_EQ(finger->getContentSize(), engine::Size(1363, 768));
    EXPECT_EQ(finger->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(finger->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(sprite->getParent(), finger);
    EXPECT_EQ(sprite->getLocalZOrder(), 10);
    EXPECT_EQ(sprite->getOpacity(), 0);
    EXPECT_FLOAT_EQ(sprite->getUserTag(), 4997);
    EXPECT_EQ(sprite->getSpriteFileName(), NoviceFinger::kFingerFile);
}

TEST_F(NoviceFingerTest, ADragGestureRunsItsCountAtFiveHundredUnitsASecond) {
    finger->startMoveFingerTips(kFrom, kTo, 3, 0.4f);  // 1 s move, 0.1 s fade, 0.4 s pause
    EXPECT_EQ(finger->getFromPointWorld(), kFrom);
    EXPECT_EQ(finger->getToPointWorld(), kTo);
    // The gesture's first step, in the next frame, takes no time.
    const double t0 = engine::Clock::seconds() + 1.0 / 60;
    // One run lasts 1 + 0.1 + 0.4 = 1.5 s, so the runs start at t0, t0 + 1.5 and t0 + 3.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        const double start = t0 + 1.5 * run;
        struct Sample {
            float at;
            float x;
            int opacity;
            float tag;
        };
        // At 0.5 s the finger is at 100 + 500 x 0.5 = 350, at 0.98 s at 590. 1.3 s lies after the
        // fade, which ends at 1.1 s, and inside the pause.
        for (const Sample& s : {Sample{0.5f, 350, 255, 4996}, Sample{0.98f, 590, 255, 4996},
                                Sample{1.3f, 600, 0, 4997}}) {
            while (engine::Clock::seconds() < start + s.at) kqtest::step();
            // One frame moves the finger 500 / 60 = 8.3 units, so 10 allows for a sample taken up
            // to a frame late.
            EXPECT_NEAR(fingerWorld().x, s.x, 10) << "at " << s.at;
            EXPECT_NEAR(fingerWorld().y, 100, 0.01);
            EXPECT_EQ(sprite->getOpacity(), s.opacity) << "at " << s.at;
            EXPECT_FLOAT_EQ(sprite->getUserTag(), s.tag) << "at " << s.at;
        }
    }
    // The last sample was at 3 + 1.3 = 4.3 s; 0.3 s more passes the end of the third run at 4.5 s.
    wait(0.3f);
    EXPECT_FALSE(gestureRuns()) << "three runs, then idle";
    wait(2);
    EXPECT_EQ(sprite->getOpacity(), 0);
    EXPECT_FLOAT_EQ(sprite->getUserTag(), 4997);
}

TEST_F(NoviceFingerTest, ForeverKeepsRunningAndANegativeCountRunsNothing) {
    finger->startMoveFingerTipsForever(kFrom, kTo, 0.4f);
    wait(30);
    EXPECT_TRUE(gestureRuns());
    // Called while the endless gesture still runs, so the call has to stop the old gesture as well
    // as start no new one.
    finger->startMoveFingerTips(kFrom, kTo, -1, 0.4f);
    EXPECT_FALSE(gestureRuns());
    EXPECT_EQ(sprite->getOpacity(), 0);
}

TEST_F(NoviceFingerTest, BlinkHangsTheFingerByItsTipAtThePoint) {
    const Vec2 point(300, 200);
    finger->delayStartBlinkFingerTipsForever(point, 1);
    // Anchored at the middle of its top edge, the sprite's position is its tip, which is why
    // fingerWorld() can be compared with the point itself.
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 1));
    EXPECT_NEAR(fingerWorld().x, 300, 0.01);
    EXPECT_NEAR(fingerWorld().y, 200, 0.01);
    EXPECT_FLOAT_EQ(sprite->getUserTag(), 4996);
    EXPECT_EQ(finger->getFromPointWorld(), point);
    EXPECT_EQ(finger->getToPointWorld(), point);
    int shown = 0, hidden = 0;
    for (int i = 0; i < frames(2); ++i) {
        kqtest::step();
        (sprite->isVisible() ? shown : hidden) += 1;
    }
    EXPECT_GT(shown, 10);
    EXPECT_GT(hidden, 10);
    wait(0.5f);
    EXPECT_FALSE(sprite->isVisible()) << "hidden through the pause";
    wait(10);
    EXPECT_TRUE(gestureRuns());
}

TEST_F(NoviceFingerTest, DelayedStartsBeginAfterTheirDelayAndStopEndsEverything) {
    finger->delayStartMoveFingerTips(kFrom, kTo, 1, 0, 1);
    // 0.9 s and then 1.1 s fall on either side of the one-second delay.
    wait(0.9f);
    EXPECT_FALSE(gestureRuns());
    wait(0.2f);
    EXPECT_TRUE(gestureRuns());

    // Turned by hand so that the reset to 0 by the stop can be seen.
    sprite->setRotation(30);
    finger->stopMoveFingerTips();
    EXPECT_FALSE(gestureRuns());
    EXPECT_EQ(finger->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(sprite->getOpacity(), 0);
    EXPECT_FLOAT_EQ(sprite->getRotation(), 0);
    EXPECT_FLOAT_EQ(sprite->getUserTag(), 4997);
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(finger->getFromPointWorld(), Vec2::ZERO);
    EXPECT_EQ(finger->getToPointWorld(), Vec2::ZERO);

    // Stopped before its delay ends, a delayed start never begins.
    finger->delayStartMoveFingerTipsForever(kFrom, kTo, 0.2f, 0.5f);
    wait(0.3f);
    finger->stopMoveFingerTips();
    wait(3);
    EXPECT_FALSE(gestureRuns());
}

TEST_F(NoviceFingerTest, TheForeverRestartRunsTwoGesturesEveryRound) {
    finger->delayStartMoveFingerTipsForever(kFrom, kTo, 0.2f, 0.5f);
    wait(0.6f);
    EXPECT_TRUE(gestureRuns());
    EXPECT_EQ(finger->getNumberOfRunningActions(), 1u) << "the layer's restart loop";
    // Each round waits 0.5 + 2 x 1 s and starts two runs again; the finger never rests long.
    int hiddenFrames = 0;
    for (int i = 0; i < frames(12); ++i) {
        kqtest::step();
        if (sprite->getOpacity() == 0) ++hiddenFrames;
    }
    EXPECT_TRUE(gestureRuns());
    EXPECT_LT(hiddenFrames, frames(12) / 2);
}

TEST_F(NoviceFingerTest, ARestartWithNoWaitRunsAtMostOnceAFrame) {
    // Equal end points, no pause and no delay leave a round nothing to wait for. The restart must
    // still hand control back after each step, with one loop and one gesture alive.
    finger->firstDelayMoveFingerForever(kFrom, kFrom, 1, 0, 0);
    for (int i = 0; i < 30; ++i) {
        kqtest::step();
        ASSERT_TRUE(gestureRuns());
        ASSERT_EQ(finger->getNumberOfRunningActions(), 1u);
    }
    finger->stopMoveFingerTips();
    // One more step would show a restart that had outlived the stop.
    kqtest::step();
    EXPECT_FALSE(gestureRuns());
}

TEST_F(NoviceFingerTest, ShowFingerSpriteShowsIt) {
    finger->showFingerSprite();
    EXPECT_EQ(sprite->getOpacity(), 255);
    EXPECT_TRUE(sprite->isVisible());
    EXPECT_FLOAT_EQ(sprite->getUserTag(), 4996);
    // Hiding this way leaves the opacity at 255, unlike stopMoveFingerTips(), which brings it to
    // 0; opacity alone does not tell whether the finger is hidden.
    finger->hideFingerSprite();
    EXPECT_EQ(sprite->getOpacity(), 255);
}

}  // namespace
