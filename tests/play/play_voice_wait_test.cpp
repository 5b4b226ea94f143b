// The voice wait: a step that runs at the first 0.2 s check where none of its keys sounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/common/common.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "play/utils/voice_wait.h"
#include "support/scene_harness.h"

using namespace engine;
using kqtest::SceneHarness;

namespace {

// Each test starts a wait on a node in a launched game, lets the harness advance time and checks
// how often the waiting step has run. SetUp brings the game to its home scene first, because the
// node must hang on a running scene. The node is also the handle by which a wait is replaced,
// stopped or queried, while runs counts the steps. lengthOf does not only measure: on return, game
// time stands where the voice fell silent.
class VoiceWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.launch());
        ASSERT_TRUE(h.runToHome());
        node = Node::create();
        Director::getInstance()->getRunningScene()->addChild(node);
    }
    // Seconds of steps until the key falls silent.
    double lengthOf(const std::string& key) {
        const double start = h.seconds();
        h.runUntil([&] { return !Common::sound.isPlaying(key); }, 30, key + " to end");
        return h.seconds() - start;
    }

    SceneHarness h;
    Node* node = nullptr;
    int runs = 0;
};

}  // namespace

TEST_F(VoiceWaitTest, RunsOnceAtTheFirstCheckAfterTheVoicesEnd) {
    Common::sound.play("Voice:girl_p006_01");
    VoiceWait::start(node, {"P006:011", "Voice:girl_p006_01"}, 0.5f, [&] { ++runs; });
    const double voice = lengthOf("Voice:girl_p006_01");
    // The first check comes at 0.5 s, so a voice longer than 0.6 s has been met sounding at least
    // once; otherwise a zero count would prove little.
    ASSERT_GT(voice, 0.6);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(VoiceWait::isWaiting(node));
    // One whole interval contains a check wherever between two checks the voice ended.
    h.advance(VoiceWait::kInterval + 0.02);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(VoiceWait::isWaiting(node));
    h.advance(2);
    EXPECT_EQ(runs, 1);
}

TEST_F(VoiceWaitTest, WithNothingSoundingTheFirstCheckComesAfterTheDelay) {
    VoiceWait::start(node, {"P006:011"}, 0.5f, [&] { ++runs; });
    h.advance(0.45);
    EXPECT_EQ(runs, 0);
    h.advance(0.1);
    EXPECT_EQ(runs, 1);
}

TEST_F(VoiceWaitTest, AVoiceThatOutlastsTheTwentyOneChecksRunsNothing) {
    Common::sound.play("P006:001");  // a looping row
    VoiceWait::start(node, {"P006:001"}, 0, [&] { ++runs; });
    // 0.2 * 21 + 0.1 = 4.3 s, just past the last check at 4.2 s.
    h.advance(VoiceWait::kInterval * (VoiceWait::kRepeat + 1) + 0.1);
    EXPECT_FALSE(VoiceWait::isWaiting(node));
    Common::sound.stop("P006:001");
    // Silence that comes after the last check must not bring the dropped step back.
    h.advance(1);
    EXPECT_EQ(runs, 0);
}

TEST_F(VoiceWaitTest, StartingAgainReplacesAndStopDrops) {
    int second = 0;
    Common::sound.play("P006:001");
    VoiceWait::start(node, {"P006:001"}, 0, [&] { ++runs; });
    // P006:001 still sounds, but this wait names only a silent key, so its step runs while the
    // replaced one never does.
    VoiceWait::start(node, {"P006:011"}, 0.1f, [&] { ++second; });
    h.advance(0.5);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(second, 1);
    VoiceWait::start(node, {"P006:011"}, 0.3f, [&] { ++second; });
    // Stopped before the 0.3 s delay is over, so second stays at 1.
    VoiceWait::stop(node);
    h.advance(1);
    EXPECT_EQ(second, 1);
    VoiceWait::start(nullptr, {}, 0, [&] { ++runs; });
    EXPECT_FALSE(VoiceWait::isWaiting(nullptr));
}

TEST_F(VoiceWaitTest, AskedToRunAtTheLastCheckAVoiceOutlastingTheChecksStillRunsTheStepThere) {
    Common::sound.play("P006:001");  // a looping row
    VoiceWait::start(node, {"P006:001"}, 0, [&] { ++runs; }, true);
    h.advance(VoiceWait::kInterval * VoiceWait::kRepeat + 0.1);  // twenty checks
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(VoiceWait::isWaiting(node));
    h.advance(0.15);  // the twenty-first
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(VoiceWait::isWaiting(node));
    Common::sound.stop("P006:001");
    h.advance(1);
    EXPECT_EQ(runs, 1);
}
